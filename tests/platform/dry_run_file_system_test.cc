// The file system of a dry run, over the host's: every change is seen by
// the run and none reaches the disk, but for the archive work names.
#include "platform/dry_run_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "platform/file_system_posix.h"
#include "platform/scratch.h"

namespace plix::testing {
namespace {

// Every name in the directory tree with its bytes, mode and modification
// time: what must not change.
std::map<std::string, std::string> snapshot(const Scratch& dir, const std::string& sub = "") {
  std::map<std::string, std::string> out;
  for (const std::string& name : dir.list(sub)) {
    const std::string rel = sub.empty() ? name : sub + "/" + name;
    const struct stat st = dir.stat(rel);
    std::string state = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec);
    if (S_ISDIR(st.st_mode)) {
      for (const auto& [inner, s] : snapshot(dir, rel)) out[inner] = s;
    } else {
      state.append(" ").append(dir.read(rel));
    }
    out[rel] = state;
  }
  return out;
}

class DryRunFs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("song.mod", "old module");
    dir.write("SONG.BAK", "an old backup");
    dir.write("locked.mod", "read-only", 0444);
    before = snapshot(dir);
  }
  std::string at(const std::string& name) const { return dir.root() + "/" + name; }
  std::vector<std::string> found(const std::string& pattern) {
    std::vector<std::string> names;
    for (const DirEntry& e : fs.find(at(pattern), kMaskEverything)) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
  }

  Scratch dir;
  HostNames names;
  PosixFileSystem real{names};
  DryRunFileSystem fs{real};
  std::map<std::string, std::string> before;
};

// A module stamped with a backup, as the replacement step does it: the
// work file, a second name, the work file over the module, dated.
TEST_F(DryRunFs, AStampWithABackupIsSeenButNeverWritten) {
  Handle h = kNoHandle;
  ASSERT_EQ(fs.create(at("PLIX$$$.TMP"), &h), kDosOk);
  size_t put = 0;
  ASSERT_EQ(fs.write(h, "stamped module", 14, &put), kDosOk);
  EXPECT_EQ(put, 14u);
  uint64_t size = 0;
  EXPECT_EQ(fs.size(h, &size), kDosOk);
  EXPECT_EQ(size, 14u);
  EXPECT_EQ(fs.set_time(h, 0x12345678), kDosOk);
  EXPECT_EQ(fs.flush(h), kDosOk);
  EXPECT_EQ(fs.close(h), kDosOk);
  // The work name is taken now; the backup's first name is taken on disk.
  EXPECT_EQ(fs.create(at("PLIX$$$.TMP"), &h), kDosFileExists);
  EXPECT_EQ(fs.link(at("SONG.MOD"), at("SONG.BAK")), kDosAccessDenied);
  ASSERT_EQ(fs.link(at("SONG.MOD"), at("SONG.BA1")), kDosOk);
  ASSERT_EQ(fs.take_place(at("PLIX$$$.TMP"), at("SONG.XM"), at("SONG.MOD")), kDosOk);
  ASSERT_EQ(fs.remove(at("SONG.MOD")), kDosOk);
  EXPECT_EQ(found("SONG.*"), (std::vector<std::string>{"SONG.BA1", "SONG.BAK", "SONG.XM"}));
  // The stamped module: its size, date, identity of its own and the
  // spelling of the module it was made from.
  const std::vector<DirEntry> xm = fs.find(at("SONG.XM"), kMaskFiles);
  ASSERT_EQ(xm.size(), 1u);
  EXPECT_EQ(xm[0].size, 14u);
  EXPECT_EQ(xm[0].time, 0x12345678u);
  EXPECT_EQ(fs.host_spelling(at("SONG.XM")), "song.xm");
  FileId stamped, backup, original;
  ASSERT_EQ(fs.identify(at("SONG.XM"), &stamped), kDosOk);
  ASSERT_EQ(fs.identify(at("SONG.BA1"), &backup), kDosOk);
  ASSERT_EQ(real.identify(at("SONG.MOD"), &original), kDosOk);
  EXPECT_EQ(backup, original);
  EXPECT_NE(stamped, original);
  EXPECT_EQ(fs.identify(at("SONG.MOD"), &original), kDosFileNotFound);
  // The backup reads as the old module; what was only counted cannot be read.
  ASSERT_EQ(fs.open_read(at("SONG.BA1"), &h), kDosOk);
  char text[16] = {};
  size_t got = 0;
  EXPECT_EQ(fs.read(h, text, sizeof text, &got), kDosOk);
  EXPECT_EQ(std::string(text, got), "old module");
  fs.close(h);
  EXPECT_EQ(fs.open_read(at("SONG.XM"), &h), kDosAccessDenied);
  // A backup takes the module's letter case.
  EXPECT_EQ(fs.respell(at("SONG.BA1"), "song.xm"), kDosOk);
  EXPECT_EQ(fs.host_spelling(at("SONG.BA1")), "song.ba1");
  EXPECT_EQ(snapshot(dir), before);
}

TEST_F(DryRunFs, RenamesRemovalsAndAttributesFollowTheRulesOfTheDisk) {
  // A rename never replaces; a read-only file is not deleted.
  EXPECT_EQ(fs.rename(at("SONG.MOD"), at("SONG.BAK")), kDosAccessDenied);
  EXPECT_EQ(fs.remove(at("LOCKED.MOD")), kDosAccessDenied);
  EXPECT_EQ(fs.remove(at("NONE.MOD")), kDosFileNotFound);
  uint8_t attr = 0;
  ASSERT_EQ(fs.get_attributes(at("LOCKED.MOD"), &attr), kDosOk);
  EXPECT_NE(attr & kAttrReadOnly, 0);
  ASSERT_EQ(fs.set_attributes(at("LOCKED.MOD"), 0), kDosOk);
  ASSERT_EQ(fs.get_attributes(at("LOCKED.MOD"), &attr), kDosOk);
  EXPECT_EQ(attr & kAttrReadOnly, 0);
  EXPECT_EQ(fs.remove(at("LOCKED.MOD")), kDosOk);
  ASSERT_EQ(fs.rename(at("SONG.BAK"), at("OLD.BAK")), kDosOk);
  ASSERT_EQ(fs.rename(at("SONG.MOD"), at("SONG.BAK")), kDosOk);
  EXPECT_EQ(fs.get_attributes(at("SONG.MOD"), &attr), kDosFileNotFound);
  EXPECT_EQ(found("*.*"), (std::vector<std::string>{".", "..", "OLD.BAK", "SONG.BAK"}));
  // Nothing outside the work names is made or removed as a directory.
  EXPECT_EQ(fs.make_dir(at("NEW")), kDosAccessDenied);
  EXPECT_EQ(snapshot(dir), before);
}

// The archive work directory and the archive copy are real: the archiver
// programs see the real disk.
TEST_F(DryRunFs, TheArchiveWorkNamesAreReal) {
  EXPECT_TRUE(DryRunFileSystem::is_work_name("PLIXTMP.$$$"));
  EXPECT_TRUE(DryRunFileSystem::is_work_name("mods\\plixtmp.$$$\\SONG.MOD"));
  EXPECT_TRUE(DryRunFileSystem::is_work_name("/x/PLIXARC.$$$"));
  EXPECT_FALSE(DryRunFileSystem::is_work_name("PLIXARC.$$$/SONG.MOD"));
  EXPECT_FALSE(DryRunFileSystem::is_work_name("SONG.MOD"));
  ASSERT_EQ(fs.make_dir(at("PLIXTMP.$$$")), kDosOk);
  Handle h = kNoHandle;
  ASSERT_EQ(fs.create(at("PLIXTMP.$$$/MEMBER.MOD"), &h), kDosOk);
  size_t put = 0;
  ASSERT_EQ(fs.write(h, "member", 6, &put), kDosOk);
  fs.close(h);
  ASSERT_EQ(fs.create(at("PLIXARC.$$$"), &h), kDosOk);
  fs.close(h);
  EXPECT_EQ(dir.read("PLIXTMP.$$$/MEMBER.MOD"), "member");
  EXPECT_TRUE(dir.exists("PLIXARC.$$$"));
  // Nothing moves between them and the rest.
  EXPECT_EQ(fs.rename(at("SONG.MOD"), at("PLIXARC.$$$")), kDosAccessDenied);
  EXPECT_EQ(fs.remove(at("PLIXARC.$$$")), kDosOk);
  EXPECT_EQ(fs.remove(at("PLIXTMP.$$$/MEMBER.MOD")), kDosOk);
  EXPECT_EQ(fs.remove_dir(at("PLIXTMP.$$$")), kDosOk);
  EXPECT_EQ(snapshot(dir), before);
}

}  // namespace
}  // namespace plix::testing
