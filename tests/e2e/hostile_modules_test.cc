// Hostile modules of every format: counts, pointers, sizes and lengths
// smashed to point past the end, at the header or at each other, files cut
// at every structure boundary, files of 8,193 bytes and one of several
// gigabytes (sparse). Never a crash or an access out of bounds (the sanitizer build
// runs these too); a module that is not stamped stays byte for byte as it
// was, and one that is stamped is reported so.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "fixtures/module_builders.h"
#include "support/test_host.h"

namespace plix::testing {
namespace {

using fixtures::Bytes;

struct Hostile {
  const char* file;
  const char* keyword;
  Bytes module;
  size_t header;  // the bytes worth smashing: headers and tables
};

std::vector<Hostile> modules() {
  fixtures::XmSpec xm;
  xm.sample_length = 3000;
  xm.instrument_names = {"a", "", "c"};
  fixtures::XmLayout xm_layout;
  Bytes xm_bytes = fixtures::build_xm(xm, &xm_layout);
  fixtures::S3mSpec s3m;
  s3m.sample_length = 5000;
  s3m.default_panning = true;
  fixtures::S3mLayout s3m_layout;
  Bytes s3m_bytes = fixtures::build_s3m(s3m, &s3m_layout);
  fixtures::ModSpec mod;
  mod.sample_names = {"kick"};
  fixtures::MtmSpec mtm;
  mtm.samples = 6;
  mtm.sample_length = 2000;
  fixtures::S669Spec six;
  six.sample_length = 2000;
  fixtures::UltSpec ult;
  ult.message = {"a message line"};
  fixtures::DmfSpec dmf;
  dmf.info = true;
  return {
      {"SONG.MOD", "MOD", fixtures::build_mod(mod), 1084},
      {"SONG.S3M", "S3M", s3m_bytes, s3m_layout.tables_end + 2 * 80 + 16},
      {"SONG.XM", "XM", xm_bytes, xm_layout.instrument_offsets.empty() ? 400 : xm_layout.instrument_offsets.back() + 300},
      {"SONG.MTM", "MTM", fixtures::build_mtm(mtm), 66 + 37 * 6 + 128 + 64},
      {"SONG.669", "669", fixtures::build_669(six), 497 + 25 * 8 + 64},
      {"SONG.ULT", "ULT", fixtures::build_ult(ult), 48 + 32 + 64 * 4 + 64},
      {"SONG.DMF", "DMF", fixtures::build_dmf(dmf), 66 + 8 + 24 + 8 + 64},
  };
}

// The module's name holds its old bytes unless the run says it stamped it.
void run_one(const Hostile& h, const Bytes& bytes, const std::string& what) {
  if (bytes.size() <= 8192) return;  // never looked at
  Sandbox box;
  write_text(box.path("PLIX.CFG"), std::string(h.keyword) + " hostile\n" + h.keyword + " input\n");
  fixtures::write_file(box.path(h.file), bytes);
  const int level = box.run({h.file, "/NO_MOD_SIG"});
  const Bytes now = fixtures::read_file(box.path(h.file));
  EXPECT_TRUE(level == 0 || level == 1) << what << " level " << level;
  if (now != bytes) {
    EXPECT_EQ(level, 0) << what << ": changed, but not reported stamped";
    EXPECT_GE(now.size(), bytes.size()) << what << ": the stamped module lost bytes";
  }
  if (level == 1) {
    EXPECT_EQ(now, bytes) << what;
  }
  EXPECT_FALSE(exists(box.path("PLIX$$$.TMP"))) << what;
}

TEST(HostileModules, FieldsSmashed) {
  std::mt19937 random(20261222);
  int runs = 0;
  for (const Hostile& h : modules()) {
    ASSERT_GT(h.module.size(), 8192u) << h.file;
    const size_t header = std::min(h.header, h.module.size());
    const uint8_t values[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
    for (int i = 0; i < 400; ++i) {
      Bytes bytes = h.module;
      const size_t at = random() % header;
      const uint8_t value = values[random() % sizeof values];
      bytes[at] = value;
      // Two bytes, for the 16-bit counts and parapointers.
      if (i % 2 == 0 && at + 1 < bytes.size()) bytes[at + 1] = value;
      run_one(h, bytes, std::string(h.file) + " byte " + std::to_string(at) + " = " + std::to_string(value));
      ++runs;
    }
  }
  std::cout << "[ note ] " << runs << " smashed modules\n";
}

TEST(HostileModules, CutAtEveryBoundary) {
  int runs = 0;
  for (const Hostile& h : modules()) {
    std::vector<size_t> cuts = {8193, h.module.size() - 1, h.module.size() - 2};
    for (size_t at = 8193; at < h.module.size(); at += 97) cuts.push_back(at);
    for (size_t at : cuts) {
      run_one(h, Bytes(h.module.begin(), h.module.begin() + static_cast<long>(at)), std::string(h.file) + " cut at " + std::to_string(at));
      ++runs;
    }
    // Longer than it says, too.
    Bytes longer = h.module;
    longer.resize(h.module.size() + 4096, 0xEE);
    run_one(h, longer, std::string(h.file) + " with 4096 bytes behind");
    ++runs;
  }
  std::cout << "[ note ] " << runs << " cut modules\n";
}

TEST(HostileModules, ASignatureAloneIn8193Bytes) {
  for (const Hostile& h : modules()) {
    Bytes bytes(8193, 0);
    std::copy(h.module.begin(), h.module.begin() + 64, bytes.begin());
    std::copy(h.module.begin() + 1080, h.module.begin() + 1084, bytes.begin() + 1080);
    run_one(h, bytes, std::string(h.file) + " signature alone");
    Bytes full(8193, 0xFF);
    std::copy(h.module.begin(), h.module.begin() + 64, full.begin());
    run_one(h, full, std::string(h.file) + " signature and 0xFF");
  }
}

// Several gigabytes, sparse, behind a real XM header: what lies behind
// the last sample is seen without reading it, and the module is refused
// untouched.
TEST(HostileModules, AFileOfSeveralGigabytes) {
  TempDir dir;
  write_text(dir / "PLIX.CFG", "XM hostile\n");
  for (const Hostile& h : modules()) {
    if (std::string(h.keyword) == "XM") fixtures::write_file(dir / h.file, h.module);
  }
  ASSERT_EQ(truncate((dir / "SONG.XM").c_str(), 3LL << 30), 0);
  const BinaryRun run = run_binary(dir.path(), {"SONG.XM"}, {{"PATH", "/nonexistent"}});
  EXPECT_EQ(run.status, 1) << run.out;
  struct stat st {};
  ASSERT_EQ(stat((dir / "SONG.XM").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 3LL << 30);
  EXPECT_FALSE(exists(dir / "PLIX$$$.TMP"));
}

}  // namespace
}  // namespace plix::testing
