// Finishing and replacement: backups, dates, permissions, and that a module
// stays whole under its own name whatever call fails on the way.
#include "modules/replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "dos/dos_names.h"
#include "fixtures/module_builders.h"
#include "support/other_user.h"
#include "support/test_host.h"

namespace plix::testing {
namespace {

using fixtures::Bytes;
using fixtures::read_file;
using fixtures::write_file;

// Larger than the transfer buffer, so the rest is copied in blocks.
Bytes big_module() {
  fixtures::ModSpec recipe;
  recipe.default_sample_length = 4000;
  return fixtures::build_mod(recipe);
}

std::optional<Bytes> content(const Sandbox& box, const std::string& name) {
  if (!exists(box.path(name))) return std::nullopt;
  return read_file(box.path(name));
}

void configure(const Sandbox& box) { write_text(box.path("PLIX.CFG"), "MOD  stamped by plix\n"); }

// A second run with other lines finds the backup of the first: it keeps
// the original, and the module as the second run found it takes the next
// name. A per-file backup takes the module's letter case.
TEST(Backups, EachModeTwiceInARow) {
  const Bytes original = big_module();
  struct Case {
    std::vector<std::string> switches;
    std::string backup;  // "" for none
    std::string next;
  };
  for (const Case& c : std::vector<Case>{
           {{}, "", ""}, {{"/B"}, "song.bak", "song.ba1"}, {{"/S"}, "PLIXMOD.BAK", "PLIXMOD.BA1"}}) {
    Sandbox box;
    configure(box);
    write_file(box.path("song.mod"), original);
    std::vector<std::string> params{"SONG.MOD"};
    params.insert(params.end(), c.switches.begin(), c.switches.end());
    ASSERT_EQ(box.run(params), 0);
    const Bytes first = read_file(box.path("song.mod"));
    EXPECT_NE(first, original);
    EXPECT_EQ(box.con.text().find("Backup kept as"), std::string::npos);
    // Other lines: stamped again.
    write_text(box.path("PLIX.CFG"), "MOD  stamped by plix\nMOD  once more\n");
    ASSERT_EQ(box.run(params), 0);
    const Bytes second = read_file(box.path("song.mod"));
    EXPECT_NE(second, first);  // the lines went behind the first stamp
    std::vector<std::string> expected{"PLIX.CFG", "song.mod"};
    if (!c.backup.empty()) {
      EXPECT_EQ(content(box, c.backup), original) << c.backup;
      EXPECT_EQ(content(box, c.next), first) << c.next;
      EXPECT_NE(box.con.text().find("Backup kept as " + dos_upper(c.next)), std::string::npos) << box.con.text();
      expected = {"PLIX.CFG", c.next, c.backup, "song.mod"};
      std::sort(expected.begin(), expected.end());
    }
    EXPECT_EQ(box.dir.names(), expected);
    // The same lines once more: the module already carries them, and no
    // backup is made.
    ASSERT_EQ(box.run(params), 0);
    EXPECT_EQ(read_file(box.path("song.mod")), second);
    if (!c.backup.empty()) {
      EXPECT_EQ(content(box, c.backup), original) << c.backup;
      EXPECT_EQ(content(box, c.next), first) << c.next;
    }
    EXPECT_EQ(box.dir.names(), expected);
  }
}

// The single backup holds the last module stamped in its folder, over the
// backups this run made, given as one pattern or as operands one by one;
// one that an earlier run or the user left is never replaced.
TEST(Backups, SingleBackupHoldsTheLastModuleStamped) {
  struct Case {
    const char* what;
    std::vector<std::string> params;
    bool left_before;  // a PLIXMOD.BAK is there before the run
    const char* last;  // the module stamped last
  };
  const Case cases[] = {
      {"one pattern", {"*.MOD", "/S"}, false, "A.MOD"},
      {"operands one by one", {"/S", "B.MOD", "A.MOD", "C.MOD"}, false, "C.MOD"},
      {"one left before", {"*.MOD", "/S"}, true, "A.MOD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    configure(box);
    fixtures::ModSpec recipe;
    for (const char* name : {"A.MOD", "B.MOD", "C.MOD"}) {
      recipe.title = name;
      write_file(box.path(name), fixtures::build_mod(recipe));
    }
    std::vector<std::string> names{"A.MOD", "B.MOD", "C.MOD", "PLIX.CFG", "PLIXMOD.BAK"};
    if (c.left_before) {
      write_text(box.path("PLIXMOD.BAK"), "the user's");
      names.insert(names.begin() + 4, "PLIXMOD.BA1");
    }
    ASSERT_EQ(box.run(c.params), 0);
    recipe.title = c.last;
    EXPECT_EQ(content(box, c.left_before ? "PLIXMOD.BA1" : "PLIXMOD.BAK"), fixtures::build_mod(recipe));
    if (c.left_before) {
      EXPECT_EQ(read_text(box.path("PLIXMOD.BAK")), "the user's");
      EXPECT_EQ(count_of(box.con.text(), "Backup kept as PLIXMOD.BA1\n"), 3u) << box.con.text();
    } else {
      EXPECT_EQ(box.con.text().find("Backup kept as"), std::string::npos) << box.con.text();
    }
    EXPECT_EQ(box.dir.names(), names);
  }
}

// A name of the sequence that is taken, by a folder or by a file of the
// user's (read-only or not), is passed over and stays as it is; the backup
// takes the next free name and says so.
TEST(Backups, TakenNamesArePassedOver) {
  const Bytes original = big_module();
  struct Case {
    const char* what;
    std::vector<std::string> taken;  // "name/" for a folder
    bool read_only;
    const char* backup;
  };
  const Case cases[] = {
      {"a folder", {"SONG.BAK/"}, false, "SONG.BA1"},
      {"a file of the user's", {"SONG.BAK"}, false, "SONG.BA1"},
      {"a read-only file", {"SONG.BAK"}, true, "SONG.BA1"},
      {"the first nine", {"SONG.BAK", "SONG.BA1", "SONG.BA2", "SONG.BA3", "SONG.BA4", "SONG.BA5", "SONG.BA6",
                          "SONG.BA7", "SONG.BA8", "SONG.BA9"}, false, "SONG.B10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    configure(box);
    write_file(box.path("SONG.MOD"), original);
    std::vector<std::string> names{"PLIX.CFG", c.backup, "SONG.MOD"};
    for (const std::string& name : c.taken) {
      if (name.back() == '/') {
        ASSERT_EQ(mkdir(box.path(name).c_str(), 0755), 0);
        write_text(box.path(name + "INSIDE"), "kept");
      } else {
        write_text(box.path(name), name);
        if (c.read_only) chmod(box.path(name).c_str(), 0444);
      }
      names.push_back(name.substr(0, name.find('/')));
    }
    std::sort(names.begin(), names.end());
    ASSERT_EQ(box.run({"SONG.MOD", "/B"}), 0);
    EXPECT_NE(box.con.text().find("Working... \n          Backup kept as " + std::string(c.backup) + "\nOK !!\n"),
              std::string::npos)
        << box.con.text();
    EXPECT_NE(read_file(box.path("SONG.MOD")), original);
    EXPECT_EQ(content(box, c.backup), original);
    for (const std::string& name : c.taken) {
      if (name.back() == '/') {
        EXPECT_EQ(read_text(box.path(name + "INSIDE")), "kept");
      } else {
        EXPECT_EQ(read_text(box.path(name)), name);
      }
    }
    EXPECT_EQ(box.dir.names(), names);
  }
}

// Every name from SONG.BAK to SONG.B99 taken: the module is not stamped,
// and the run says why.
TEST(Backups, NoFreeNameLeavesTheModuleAsItWas) {
  const Bytes original = big_module();
  for (const char* option : {"/B", "/S"}) {
    SCOPED_TRACE(option);
    Sandbox box;
    configure(box);
    write_file(box.path("SONG.MOD"), original);
    const std::string stem = std::string(option) == "/B" ? "SONG" : "PLIXMOD";
    for (unsigned n = 0; n < kBackupNames; ++n) write_text(box.path(backup_name(stem, n)), "taken");
    EXPECT_EQ(box.run({"SONG.MOD", option}), 1);
    EXPECT_NE(box.con.text().find("Working... \a                    Backup-File could not be created !!!\n"
                                  "                  ( " + stem + ".BAK to " + stem + ".B99 are all taken )\n\n"
                                  "\n\a                   SONG.MOD COULD NOT BE STAMPED CORRECTLY !!!\n"),
              std::string::npos)
        << box.con.text();
    EXPECT_EQ(read_file(box.path("SONG.MOD")), original);
    EXPECT_EQ(read_text(box.path(stem + ".B99")), "taken");
    EXPECT_EQ(box.dir.names().size(), 2 + kBackupNames);
  }
}

TEST(Backups, TheSequenceOfNames) {
  EXPECT_EQ(backup_name("SONG", 0), "SONG.BAK");
  EXPECT_EQ(backup_name("SONG", 1), "SONG.BA1");
  EXPECT_EQ(backup_name("SONG", 9), "SONG.BA9");
  EXPECT_EQ(backup_name("SONG", 10), "SONG.B10");
  EXPECT_EQ(backup_name("PLIXMOD", kBackupNames - 1), "PLIXMOD.B99");
}

TEST(Backups, CorrectedExtensionWithBackup) {
  Sandbox box;
  configure(box);
  const Bytes original = big_module();
  write_file(box.path("SONG.S3M"), original);
  ASSERT_EQ(box.run({"SONG.S3M", "/B"}), 0);
  EXPECT_EQ(content(box, "SONG.BAK"), original);
  EXPECT_EQ(box.dir.names(), (std::vector<std::string>{"PLIX.CFG", "SONG.BAK", "SONG.MOD"}));
}

struct stat stat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st;
}

// The permissions are given to the open work file before its flush, and
// once more at the rename where that failed.
TEST(Replacement, OldTimeExactlyAndPermissionsOwnerWritable) {
  for (bool given_before_flush : {true, false}) {
    Sandbox box;
    configure(box);
    write_file(box.path("SONG.MOD"), big_module());
    chmod(box.path("SONG.MOD").c_str(), 0640);
    const timespec when[2] = {{1000000000, 0}, {1234567890, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, box.path("SONG.MOD").c_str(), when, 0), 0);
    if (!given_before_flush) box.fs.fail_call(FsOp::kTakeOwnerOf, 1);
    ASSERT_EQ(box.run({"SONG.MOD"}), 0);
    EXPECT_EQ(box.fs.calls(FsOp::kTakeOwnerOf), 1);
    const struct stat st = stat_of(box.path("SONG.MOD"));
    EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << given_before_flush;
  }
}

// A read-only module cannot be deleted: without a backup it stays as it was
// and is reported; with one it moves to the backup name.
TEST(Replacement, ReadOnlyModule) {
  const Bytes original = big_module();
  for (bool backup : {false, true}) {
    Sandbox box;
    configure(box);
    write_file(box.path("SONG.MOD"), original);
    chmod(box.path("SONG.MOD").c_str(), 0444);
    const int level = box.run(backup ? std::vector<std::string>{"SONG.MOD", "/B"} : std::vector<std::string>{"SONG.MOD"});
    if (backup) {
      EXPECT_EQ(level, 0);
      EXPECT_NE(read_file(box.path("SONG.MOD")), original);
      EXPECT_EQ(stat_of(box.path("SONG.MOD")).st_mode & 0777, 0644u);
      EXPECT_EQ(content(box, "SONG.BAK"), original);
    } else {
      EXPECT_EQ(level, 1);
      EXPECT_NE(box.con.text().find("(The module remains untouched !!!)"), std::string::npos);
      EXPECT_EQ(read_file(box.path("SONG.MOD")), original);
      EXPECT_EQ(box.dir.names(), (std::vector<std::string>{"PLIX.CFG", "SONG.MOD"}));
    }
  }
}

// Modules of other owners, met by root and by a user (the runner, who
// belongs to the shared group and owns the folder): a module the runner may
// not write stays as it was, with or without backups, and no old backup
// goes for it; a stamped one keeps its owner and group as far as the host
// lets the runner give them.
TEST(Replacement, ModulesOfOtherOwners) {
  if (!may_become_other_users()) GTEST_SKIP() << "only root can make files of other owners";
  struct Case {
    const char* what;
    bool as_root;
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool stamped_without_backup;
    bool stamped_with_backup;
    uid_t owner_after;  // when stamped
    gid_t group_after;
    mode_t mode_after;
  };
  const Case cases[] = {
      {"root, another's", true, kOtherUid, kSharedGid, 0644, true, true, kOtherUid, kSharedGid, 0644},
      {"root, another's read-only", true, kOtherUid, kOtherGid, 0444, false, true, kOtherUid, kOtherGid, 0644},
      {"group may write", false, kOtherUid, kSharedGid, 0664, true, true, kRunnerUid, kSharedGid, 0664},
      {"everybody may write", false, kOtherUid, kOtherGid, 0666, true, true, kRunnerUid, kRunnerGid, 0666},
      {"others may read", false, kOtherUid, kOtherGid, 0644, false, false, 0, 0, 0},
      {"group may read", false, kOtherUid, kSharedGid, 0640, false, false, 0, 0, 0},
      {"another's read-only", false, kOtherUid, kOtherGid, 0444, false, false, 0, 0, 0},
      {"own, shared group", false, kRunnerUid, kSharedGid, 0644, true, true, kRunnerUid, kSharedGid, 0644},
      {"own read-only", false, kRunnerUid, kRunnerGid, 0444, false, true, kRunnerUid, kRunnerGid, 0644},
  };
  const Bytes original = big_module();
  for (const Case& c : cases) {
    for (const char* backup : {"", "SONG.BAK", "PLIXMOD.BAK"}) {
      const std::string what = std::string(c.what) + " " + backup;
      Sandbox box;
      configure(box);
      ASSERT_EQ(chown(box.dir.path().c_str(), kRunnerUid, kRunnerGid), 0);
      write_file(box.path("SONG.MOD"), original);
      ASSERT_EQ(chown(box.path("SONG.MOD").c_str(), c.owner, c.group), 0);
      ASSERT_EQ(chmod(box.path("SONG.MOD").c_str(), c.mode), 0);
      std::vector<std::string> params{"SONG.MOD"};
      std::vector<std::string> names{"PLIX.CFG", "SONG.MOD"};
      // An old backup is in the way: a stamped module's backup takes the
      // next name.
      const std::string next = *backup == '\0' ? "" : std::string(backup).substr(0, std::strlen(backup) - 1) + "1";
      const bool stamped = *backup != '\0' ? c.stamped_with_backup : c.stamped_without_backup;
      if (*backup != '\0') {
        params.push_back(std::string(backup) == "SONG.BAK" ? "/B" : "/S");
        write_text(box.path(backup), "old backup");
        ASSERT_EQ(chown(box.path(backup).c_str(), kRunnerUid, kRunnerGid), 0);
        names.push_back(backup);
        if (stamped) names.push_back(next);
        std::sort(names.begin(), names.end());
      }
      ChildRun run;
      if (c.as_root) {
        run.status = box.run(params);
        run.out = box.con.text();
      } else {
        run = run_as(UserIds{}, [&](std::string* out) {
          const int level = box.run(params);
          *out = box.con.text();
          return level;
        });
      }
      const struct stat st = stat_of(box.path("SONG.MOD"));
      EXPECT_EQ(box.dir.names(), names) << what;
      if (stamped) {
        EXPECT_EQ(run.status, 0) << what << "\n" << run.out;
        EXPECT_NE(read_file(box.path("SONG.MOD")), original) << what;
        EXPECT_EQ(st.st_uid, c.owner_after) << what;
        EXPECT_EQ(st.st_gid, c.group_after) << what;
        EXPECT_EQ(st.st_mode & 07777, c.mode_after) << what;
        if (*backup != '\0') {
          EXPECT_EQ(content(box, next), original) << what;
          EXPECT_EQ(read_text(box.path(backup)), "old backup") << what;
        }
      } else {
        EXPECT_EQ(run.status, 1) << what << "\n" << run.out;
        EXPECT_NE(run.out.find("SONG.MOD COULD NOT BE STAMPED CORRECTLY !!!"), std::string::npos) << what << run.out;
        EXPECT_NE(run.out.find("(The module remains untouched !!!)"), std::string::npos) << what << run.out;
        EXPECT_EQ(read_file(box.path("SONG.MOD")), original) << what;
        EXPECT_EQ(st.st_uid, c.owner) << what;
        EXPECT_EQ(st.st_gid, c.group) << what;
        EXPECT_EQ(st.st_mode & 07777, c.mode) << what;
        if (*backup != '\0') {
          EXPECT_EQ(read_text(box.path(backup)), "old backup") << what;
        }
      }
    }
  }
}

// Every call of every kind that the file system can fail or cut short, one
// at a time: the module's name holds its whole old or whole stamped bytes,
// a backup that exists is whole, no work file is left, and the run says
// "stamped" exactly when it is.
TEST(Replacement, EveryFailingCallLeavesTheModuleWhole) {
  const Bytes original = big_module();
  struct Setup {
    std::string disk_name;  // the module's name on disk
    std::vector<std::string> switches;
    std::string backup;
  };
  const std::vector<Setup> setups = {
      {"SONG.MOD", {}, ""},          {"SONG.MOD", {"/B"}, "SONG.BAK"}, {"SONG.MOD", {"/S"}, "PLIXMOD.BAK"},
      {"SONG.NST", {}, ""},          {"SONG.NST", {"/B"}, "SONG.BAK"},
  };
  const std::vector<FsOp> ops = {FsOp::kCreate, FsOp::kRead,  FsOp::kWrite,  FsOp::kSeek,   FsOp::kFlush,
                                 FsOp::kClose,  FsOp::kSetTime, FsOp::kTakeOwnerOf, FsOp::kTakePlace, FsOp::kLink, FsOp::kRename,
                                 FsOp::kRemove, FsOp::kFind,  FsOp::kGetAttributes, FsOp::kSize,
                                 FsOp::kMayWrite};
  for (const Setup& setup : setups) {
    std::vector<std::string> params{setup.disk_name};
    params.insert(params.end(), setup.switches.begin(), setup.switches.end());
    Bytes stamped;
    std::array<int, static_cast<size_t>(FsOp::kCount)> clean_calls{};
    {
      Sandbox box;
      configure(box);
      write_file(box.path(setup.disk_name), original);
      ASSERT_EQ(box.run(params), 0);
      stamped = read_file(box.path("SONG.MOD"));
      for (FsOp op : ops) clean_calls[static_cast<size_t>(op)] = box.fs.calls(op);
    }
    for (FsOp op : ops) {
      for (int n = 1; n <= clean_calls[static_cast<size_t>(op)]; ++n) {
        for (bool short_transfer : {false, true}) {
          if (short_transfer && op != FsOp::kRead && op != FsOp::kWrite) continue;
          Sandbox box;
          configure(box);
          write_file(box.path(setup.disk_name), original);
          if (short_transfer) {
            box.fs.cut_short(op, n, 100);
          } else {
            box.fs.fail_call(op, n);
          }
          const int level = box.run(params);
          const std::string what = setup.disk_name + " " + (setup.switches.empty() ? "" : setup.switches[0]) +
                                   " op " + std::to_string(static_cast<int>(op)) + " call " + std::to_string(n) +
                                   (short_transfer ? " short" : " fails");
          const auto under_old = content(box, setup.disk_name);
          const auto under_new = content(box, "SONG.MOD");
          const bool is_stamped = under_new == stamped;
          if (setup.disk_name == "SONG.MOD") {
            EXPECT_TRUE(under_new == original || is_stamped) << what;
          } else {
            EXPECT_TRUE(is_stamped ? !under_old.has_value() : (under_old == original && !under_new)) << what;
          }
          // A first read cut short leaves too few bytes for a signature: the
          // file is then no module at all, which is no failure either.
          const bool not_a_module = box.con.text().find("File-Type unknown") != std::string::npos;
          EXPECT_EQ(level == 0, is_stamped || not_a_module) << what << " level " << level;
          EXPECT_FALSE(exists(box.path("PLIX$$$.TMP"))) << what;
          if (!setup.backup.empty()) {
            const auto backup = content(box, setup.backup);
            EXPECT_TRUE(!backup || backup == original) << what;
          }
        }
      }
    }
  }
}

// A read that delivers nothing before the module's end (a module shrinking
// while it is read) must not leave the module replaced by its first part.
TEST(Replacement, CopyEndingBeforeTheModulesEndIsAFailure) {
  Sandbox box;
  configure(box);
  const Bytes original = big_module();
  write_file(box.path("SONG.MOD"), original);
  // The module's reads: the first block, then the copy.
  box.fs.cut_short(FsOp::kRead, 2, 0, "SONG.MOD");
  EXPECT_EQ(box.run({"SONG.MOD"}), 1);
  EXPECT_EQ(read_file(box.path("SONG.MOD")), original);
  EXPECT_EQ(box.dir.names(), (std::vector<std::string>{"PLIX.CFG", "SONG.MOD"}));
}

}  // namespace
}  // namespace plix::testing
