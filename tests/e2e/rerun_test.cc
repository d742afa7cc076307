// The binary run again over what it stamped: a module that already carries
// the run's lines is left as it was, so a second run changes no byte and
// keeps the backups of the first, an XM does not grow, a run after an
// interrupted one keeps every original, and an archive whose modules are all
// stamped comes back as it was. Other lines stamp again.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "archivers/archiver_support.h"
#include "fixtures/module_builders.h"
#include "support/test_host.h"

namespace plix::testing {
namespace {

using fixtures::Bytes;

const std::map<std::string, std::string> kNoPath = {{"PATH", "/nonexistent-plix-path"}};
const std::string kAlreadyStamped = "Module is already stamped with these lines !";

const char* const kKeywords[] = {"MOD", "S3M", "XM", "MTM", "669", "ULT", "DMF"};

// Two lines for every format, and a third where `more` is given.
std::string config(const std::string& more = "") {
  std::string text;
  for (const char* keyword : kKeywords) {
    text += std::string(keyword) + " stamped by plix\n" + keyword + " on every rerun\n";
    if (!more.empty()) text += std::string(keyword) + " " + more + "\n";
  }
  return text;
}

// One module of every format, each over 8,192 bytes, with a backup name of
// its own.
std::map<std::string, Bytes> modules() {
  fixtures::ModSpec mod;
  mod.sample_names = {"kick", "snare"};
  fixtures::S3mSpec s3m;
  s3m.sample_length = 5000;
  fixtures::S3mSpec early = s3m;  // an early Scream Tracker 3 panning table
  early.default_panning = true;
  early.panning_in_block = true;
  fixtures::XmSpec xm;
  xm.sample_length = 5000;
  fixtures::MtmSpec mtm;
  mtm.sample_names = {"lead"};
  fixtures::S669Spec six69;
  six69.sample_length = 2000;
  six69.sample_names = {"one", "two"};
  fixtures::UltSpec ult;
  ult.message = {"an old message line"};
  ult.sample_length = 3000;
  fixtures::DmfSpec dmf;
  dmf.info = true;
  return {
      {"SONG.MOD", fixtures::build_mod(mod)},    {"SCREAM.S3M", fixtures::build_s3m(s3m)},
      {"EARLY.S3M", fixtures::build_s3m(early)}, {"FAST.XM", fixtures::build_xm(xm)},
      {"MULTI.MTM", fixtures::build_mtm(mtm)},   {"COMPOSER.669", fixtures::build_669(six69)},
      {"ULTRA.ULT", fixtures::build_ult(ult)},   {"XTRACK.DMF", fixtures::build_dmf(dmf)},
  };
}

std::string backup_of(const std::string& module) { return module.substr(0, module.find('.')) + ".BAK"; }

// The names of one module and its backup, distinct for all of them.
std::vector<std::string> names_with_backups(const std::map<std::string, Bytes>& all) {
  std::vector<std::string> names = {"PLIX.CFG"};
  for (const auto& [name, bytes] : all) {
    names.push_back(name);
    names.push_back(backup_of(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

class Rerun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [name, bytes] : all) ASSERT_GT(bytes.size(), 8192u) << name;
  }
  void write_modules() {
    for (const auto& [name, bytes] : all) fixtures::write_file(dir / name, bytes);
  }
  std::map<std::string, Bytes> contents() const {
    std::map<std::string, Bytes> now;
    for (const std::string& name : dir.names()) now[name] = fixtures::read_file(dir / name);
    return now;
  }

  TempDir dir;
  std::map<std::string, Bytes> all = modules();
};

TEST_F(Rerun, AFolderStampedTwiceWithBackups) {
  write_text(dir / "PLIX.CFG", config());
  write_modules();
  BinaryRun run = run_binary(dir.path(), {"*.*", "/B"}, kNoPath);
  ASSERT_EQ(run.status, 0) << run.out;
  ASSERT_EQ(count_of(run.out, "OK !!"), all.size()) << run.out;
  ASSERT_EQ(dir.names(), names_with_backups(all));
  const std::map<std::string, Bytes> once = contents();
  for (const auto& [name, bytes] : all) {
    EXPECT_NE(once.at(name), bytes) << name;
    EXPECT_EQ(once.at(backup_of(name)), bytes) << name;
  }

  // Again: nothing is written, every backup still holds the original.
  run = run_binary(dir.path(), {"*.*", "/B"}, kNoPath);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(count_of(run.out, kAlreadyStamped), all.size()) << run.out;
  EXPECT_EQ(run.out.find("OK !!"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("COULD NOT BE STAMPED"), std::string::npos) << run.out;
  EXPECT_TRUE(contents() == once) << "a second run changed a file";

  // Other lines: stamped again behind the first ones. The first backups
  // keep the originals, and the next name of each holds the module as this
  // run found it; the XM grows by the one line.
  write_text(dir / "PLIX.CFG", config("and once more"));
  run = run_binary(dir.path(), {"*.*", "/B"}, kNoPath);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(count_of(run.out, "OK !!"), all.size()) << run.out;
  for (const auto& [name, bytes] : all) {
    const std::string next = backup_of(name).substr(0, name.find('.')) + ".BA1";
    EXPECT_EQ(fixtures::read_file(dir / backup_of(name)), bytes) << name;
    EXPECT_EQ(fixtures::read_file(dir / next), once.at(name)) << name;
    EXPECT_NE(run.out.find("Backup kept as " + next + "\n"), std::string::npos) << next;
  }
  const Bytes xm = fixtures::read_file(dir / "FAST.XM");
  EXPECT_EQ(fixtures::get16(xm, 72), fixtures::get16(once.at("FAST.XM"), 72) + 3);
}

TEST_F(Rerun, AnXmDoesNotGrow) {
  write_text(dir / "PLIX.CFG", config());
  fixtures::write_file(dir / "FAST.XM", all.at("FAST.XM"));
  const uint16_t instruments = fixtures::get16(all.at("FAST.XM"), 72);
  std::vector<size_t> sizes;
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_EQ(run_binary(dir.path(), {"FAST.XM"}, kNoPath).status, 0);
    const Bytes now = fixtures::read_file(dir / "FAST.XM");
    sizes.push_back(now.size());
    EXPECT_EQ(fixtures::get16(now, 72), instruments + 2) << "pass " << pass + 1;
  }
  EXPECT_EQ(sizes, std::vector<size_t>(3, sizes[0]));
}

// A run with backups cut short after some modules, then the whole folder
// again: the modules stamped before keep their backups of the originals,
// and the others get theirs.
TEST_F(Rerun, AfterAnInterruptedRunEveryOriginalSurvives) {
  write_text(dir / "PLIX.CFG", config());
  write_modules();
  const BinaryRun first = run_binary(dir.path(), {"SONG.MOD", "SCREAM.S3M", "FAST.XM", "/B"}, kNoPath);
  ASSERT_EQ(first.status, 0) << first.out;
  const BinaryRun rerun = run_binary(dir.path(), {"*.*", "/B"}, kNoPath);
  EXPECT_EQ(rerun.status, 0) << rerun.out;
  EXPECT_EQ(count_of(rerun.out, kAlreadyStamped), 3u) << rerun.out;
  EXPECT_EQ(count_of(rerun.out, "OK !!"), all.size() - 3) << rerun.out;
  EXPECT_EQ(dir.names(), names_with_backups(all));
  for (const auto& [name, bytes] : all) {
    EXPECT_EQ(fixtures::read_file(dir / backup_of(name)), bytes) << name;
    EXPECT_NE(fixtures::read_file(dir / name), bytes) << name;
  }
}

// A ZIP made by zip: repacked the first time with its old self as the
// backup, restored the second time with that backup kept.
TEST_F(Rerun, AZipStampedTwiceComesBackTheSecondTime) {
  if (!archivers::have_tool("zip") || !archivers::have_tool("unzip") ||
      access(PLIX_ARCHIVERS_DIR "PKZIP.EXE", X_OK) != 0) {
    GTEST_SKIP() << "zip, unzip or the archiver programs are missing";
  }
  const auto text = [](const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); };
  ASSERT_TRUE(archivers::make_zip(dir / "SONGS.ZIP", {{"SONG.MOD", text(all.at("SONG.MOD"))},
                                                       {"FAST.XM", text(all.at("FAST.XM"))},
                                                       {"README.TXT", archivers::noise(12000)}}));
  const Bytes original = fixtures::read_file(dir / "SONGS.ZIP");
  write_text(dir / "PLIX.CFG", config() + "UTILS " PLIX_ARCHIVERS_DIR "\nPACK SAME\n");
  const std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin"}};
  BinaryRun run = run_binary(dir.path(), {"SONGS.ZIP", "/B"}, env);
  ASSERT_EQ(run.status, 0) << run.out;
  ASSERT_NE(run.out.find("Stamping of Archive done...OK !!"), std::string::npos) << run.out;
  const Bytes repacked = fixtures::read_file(dir / "SONGS.ZIP");
  ASSERT_NE(repacked, original);
  ASSERT_EQ(fixtures::read_file(dir / "SONGS.BAK"), original);
  struct stat before {};
  stat((dir / "SONGS.ZIP").c_str(), &before);

  run = run_binary(dir.path(), {"SONGS.ZIP", "/B"}, env);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(count_of(run.out, kAlreadyStamped), 2u) << run.out;
  EXPECT_EQ(run.out.find("RePacking"), std::string::npos) << run.out;
  EXPECT_EQ(fixtures::read_file(dir / "SONGS.ZIP"), repacked);
  EXPECT_EQ(fixtures::read_file(dir / "SONGS.BAK"), original);
  struct stat after {};
  stat((dir / "SONGS.ZIP").c_str(), &after);
  EXPECT_EQ(after.st_mtime, before.st_mtime);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the archive was written anew";
  EXPECT_FALSE(exists(dir / "PLIXARC.$$$"));
  EXPECT_FALSE(exists(dir / "PLIXTMP.$$$"));
}

}  // namespace
}  // namespace plix::testing
