// A run over many modules against copying the same bytes: stamping should
// cost about one pass over every module.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "fixtures/module_builders.h"
#include "platform/file_system_posix.h"
#include "run/main_block.h"
#include "support/test_host.h"

namespace {

using plix::fixtures::Bytes;

// Folder of `count` modules of about 130 KB, half MOD and half S3M, named
// in lower case as on most Linux collections.
void fill(const plix::testing::TempDir& dir, int count) {
  plix::fixtures::ModSpec mod;
  mod.default_sample_length = 4000;
  plix::fixtures::S3mSpec s3m;
  s3m.instrument_names = std::vector<std::string>(20, "named");
  s3m.sample_length = 6000;
  const Bytes a = plix::fixtures::build_mod(mod);
  const Bytes b = plix::fixtures::build_s3m(s3m);
  for (int i = 0; i < count; ++i) {
    plix::fixtures::write_file(dir / ("m" + std::to_string(i) + (i % 2 ? ".mod" : ".s3m")), i % 2 ? a : b);
  }
}

void BM_StampFolder(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    plix::testing::TempDir dir;
    fill(dir, count);
    plix::testing::write_text(dir / "PLIX.CFG", "MOD  benchmark\nS3M  benchmark\n");
    plix::testing::CurrentDir cwd(dir.path());
    plix::PosixFileSystem fs;
    plix::testing::RecordingConsole con;
    plix::testing::FakeProcess process;
    plix::Host host{fs, process, con};
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(plix::run_plix(host, {"*.*"}));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_StampFolder)->Arg(200)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The baseline: the same files copied with one read and one write each.
void BM_CopyFolder(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<char> buf(1 << 20);
  for (auto _ : state) {
    plix::testing::TempDir dir;
    fill(dir, count);
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& name : dir.names()) {
      const int in = open((dir / name).c_str(), O_RDONLY);
      const int out = open((dir / (name + ".copy")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ssize_t n;
      while ((n = read(in, buf.data(), buf.size())) > 0) benchmark::DoNotOptimize(write(out, buf.data(), n));
      fsync(out);
      close(in);
      close(out);
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CopyFolder)->Arg(200)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
