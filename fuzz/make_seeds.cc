// Writes the seed modules of every harness into <folder>/<format>/, for
// bench/fuzz; the corpora are never kept in the repository.
#include <cstdio>
#include <filesystem>

#include "fixtures/module_builders.h"
#include "fuzz_check.h"
#include "fuzz_seeds.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  for (const plix::fuzz::FuzzedFormat& f : plix::fuzz::kFuzzedFormats) {
    const fs::path folder = fs::path(argv[1]) / f.name;
    fs::create_directories(folder);
    for (const plix::fuzz::Seed& seed : plix::fuzz::seeds_for(f.format)) {
      plix::fixtures::write_file((folder / seed.name).string(), seed.bytes);
    }
  }
  return 0;
}
