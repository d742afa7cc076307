// The binary stamping a folder leaves every file it does not stamp as it
// was, modes and owners included, and a stamped module keeps its owner.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fixtures/module_builders.h"
#include "support/other_user.h"
#include "support/test_host.h"

namespace plix::testing {
namespace {

const std::map<std::string, std::string> kNoPath = {{"PATH", "/nonexistent-plix-path"}};

struct stat stat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// A pattern with wildcards clears the archive attribute of every file of
// the folder, which writes each file's read-only state back unchanged.
TEST(FilesAroundModules, KeepTheirModesWhenAPatternIsStamped) {
  TempDir dir;
  write_text(dir / "PLIX.CFG", "MOD  stamped by plix\n");
  fixtures::write_file(dir / "song.mod", fixtures::build_mod({}));
  ::chmod((dir / "song.mod").c_str(), 0664);
  const std::pair<const char*, mode_t> others[] = {
      {"NOTES.TXT", 0464}, {"readme", 0640}, {"ro.txt", 0444}, {"group.txt", 0620}, {"run.sh", 0755}};
  for (const auto& [name, mode] : others) {
    write_text(dir / name, name);
    ASSERT_EQ(::chmod((dir / name).c_str(), mode), 0);
  }
  const BinaryRun run = run_binary(dir.path(), {"*.MOD"}, kNoPath);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("OK !!"), std::string::npos) << run.out;
  EXPECT_EQ(stat_of(dir / "song.mod").st_mode & 07777, 0664u);
  for (const auto& [name, mode] : others) {
    EXPECT_EQ(stat_of(dir / name).st_mode & 07777, mode) << name;
    EXPECT_EQ(read_text(dir / name), name);
  }
}

TEST(FilesAroundModules, AModuleStampedByRootKeepsItsOwnerAndGroup) {
  if (!may_become_other_users()) GTEST_SKIP() << "only root can make files of other owners";
  TempDir dir;
  write_text(dir / "PLIX.CFG", "MOD  stamped by plix\n");
  const fixtures::Bytes original = fixtures::build_mod({});
  fixtures::write_file(dir / "song.mod", original);
  ASSERT_EQ(::chown((dir / "song.mod").c_str(), kOtherUid, kSharedGid), 0);
  ASSERT_EQ(::chmod((dir / "song.mod").c_str(), 0640), 0);
  const BinaryRun run = run_binary(dir.path(), {"SONG.MOD", "/B"}, kNoPath);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(fixtures::read_file(dir / "song.mod"), original);
  const struct stat st = stat_of(dir / "song.mod");
  EXPECT_EQ(st.st_uid, kOtherUid);
  EXPECT_EQ(st.st_gid, kSharedGid);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // The backup is the old module itself, in its letter case.
  EXPECT_EQ(fixtures::read_file(dir / "song.bak"), original);
  EXPECT_EQ(stat_of(dir / "song.bak").st_uid, kOtherUid);
}

}  // namespace
}  // namespace plix::testing
