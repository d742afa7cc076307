// Every input a fuzzing harness failed on, kept in regressions/<format>/,
// and every seed module, through the harness's own check in the normal
// test build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fixtures/module_builders.h"
#include "fuzz_check.h"
#include "fuzz_seeds.h"

namespace plix::fuzz {
namespace {

// Puts stored module bytes through check_module, one parameterised test for each input, where an
// empty string means a pass. Files from the regression folders and the built-in seeds both become
// Input values, so a single test body serves the two suites. The input's name carries the format
// name in front and later becomes the test's name.
struct Input {
  std::string name;
  Format format;
  Bytes bytes;
};

void PrintTo(const Input& input, std::ostream* os) { *os << input.name << " (" << input.bytes.size() << " bytes)"; }

std::vector<Input> kept_inputs() {
  namespace fs = std::filesystem;
  std::vector<Input> out;
  for (const FuzzedFormat& f : kFuzzedFormats) {
    const fs::path dir = fs::path(PLIX_TESTS_DIR) / "fuzz" / "regressions" / f.name;
    // A format without a folder adds no inputs; iterating over a missing directory would throw.
    if (!fs::is_directory(dir)) continue;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
    // Directory iteration has no fixed order, so sorting keeps the order of the tests stable.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      out.push_back({std::string(f.name) + "_" + file.filename().string(), f.format, fixtures::read_file(file)});
    }
  }
  return out;
}

std::vector<Input> seed_inputs() {
  std::vector<Input> out;
  for (const FuzzedFormat& f : kFuzzedFormats) {
    for (Seed& seed : seeds_for(f.format)) out.push_back({std::string(f.name) + "_" + seed.name, f.format, seed.bytes});
  }
  return out;
}

class HarnessCheck : public ::testing::TestWithParam<Input> {};

TEST_P(HarnessCheck, Passes) {
  const Input& input = GetParam();
  EXPECT_EQ(check_module(input.format, module_of(input.format, input.bytes.data(), input.bytes.size())), "");
}

// GoogleTest takes letters, digits and underscores here, so "a-1.bin" becomes "a_1_bin". Names
// must stay unique within a suite: "a-1" and "a.1" would both turn into "a_1".
std::string name_of(const ::testing::TestParamInfo<Input>& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    // isalnum is undefined for negative values, which a plain char may hold.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Kept, HarnessCheck, ::testing::ValuesIn(kept_inputs()), name_of);
INSTANTIATE_TEST_SUITE_P(Seeds, HarnessCheck, ::testing::ValuesIn(seed_inputs()), name_of);

}  // namespace
}  // namespace plix::fuzz
