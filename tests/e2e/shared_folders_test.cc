// Folders other people can write to and archives other people made, with
// the real binary, the archiver programs and Debian's tools: nothing
// planted under a work name is followed, cleared or written into, no
// program is run from the folder being stamped, hostile member names and
// hanging archivers neither hang the run nor cost the archive, names that
// look like switches stay names, leftovers do not stop a run, and large
// archives go through.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archivers/archiver_support.h"
#include "archivers/kinds.h"
#include "fixtures/module_builders.h"
#include "support/other_user.h"
#include "support/test_host.h"

namespace plix::testing {
namespace {

using archivers::Files;
using archivers::Member;
using archivers::tree;
using Strings = std::vector<std::string>;

const std::map<std::string, std::string> kPath = {{"PATH", "/usr/bin:/bin"}};
const std::string kSettings = "MOD mark\nUTILS " PLIX_ARCHIVERS_DIR "\nPACK SAME\n";

std::string module_named(const std::string& title) {
  const fixtures::Bytes mod = fixtures::mod_named(title, {"kick", "snare"});
  return std::string(mod.begin(), mod.end());
}

bool stamped(const std::string& mod) { return mod.size() > 100 && mod.compare(20 + 30 * 2, 5, std::string("mark\0", 5)) == 0; }

// An archive over 8,192 bytes, the size plix looks at, holding a module.
Files members_of(const std::string& title) { return {{"SONG.MOD", module_named(title)}, {"NOISE.BIN", archivers::noise(12000)}}; }

// The tools an archive test needs, or why it skips.
std::string needs(const Strings& tools) {
  if (::access(PLIX_ARCHIVERS_DIR "PKZIP.EXE", X_OK) != 0) return "the archiver programs are not built";
  return archivers::missing_tools(tools);
}

void make_dir(const std::string& path, mode_t mode) {
  ASSERT_EQ(::mkdir(path.c_str(), mode), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;  // past the umask
}

UserIds other_user() { return UserIds{kOtherUid, kOtherGid, {}}; }

// The binary run as the unprivileged runner of the tests.
BinaryRun run_as_runner(const std::string& dir, const Strings& params) {
  BinaryRun run;
  const ChildRun child = run_as({}, [&](std::string* out) {
    const BinaryRun r = run_binary(dir, params, kPath);
    *out = r.out;
    return r.status;
  });
  run.out = child.out;
  run.status = child.status;
  return run;
}

void chown_all(const std::string& dir, uid_t uid, gid_t gid) {
  ASSERT_EQ(::lchown(dir.c_str(), uid, gid), 0);
  for (const std::string& name : tree(dir)) {
    const std::string path = dir + "/" + (name.back() == '/' ? name.substr(0, name.size() - 1) : name.substr(0, name.find(" -> ")));
    ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0) << path;
  }
}

// 1: another user plants the archive work directory in a folder all may
// write to (sticky, as /tmp): a link to a folder of the one who stamps, or
// of root; a directory of their own; a file. The archive is refused, and
// nothing there or behind the link is touched.
TEST(SharedFolders, AWorkDirectoryPlantedByAnotherUserIsNeitherFollowedNorCleared) {
  if (!may_become_other_users()) GTEST_SKIP() << "only root can become the users of a shared folder";
  if (const std::string missing = needs({"zip", "unzip"}); !missing.empty()) GTEST_SKIP() << missing;
  enum class Planted { kLink, kTheirDirectory, kFile };
  const struct {
    const char* what;
    Planted planted;
    bool as_root;
  } cases[] = {
      {"a link to the runner's folder", Planted::kLink, false},
      {"a link to a folder of root's, root stamping", Planted::kLink, true},
      {"a directory of the other user's", Planted::kTheirDirectory, false},
      {"a directory of the other user's, root stamping", Planted::kTheirDirectory, true},
      {"a file", Planted::kFile, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir top;
    ASSERT_EQ(::chmod(top.path().c_str(), 0755), 0);
    const std::string shared = top / "shared";
    const std::string victim = top / "victim";
    make_dir(shared, 01777);
    make_dir(victim, 0700);
    write_text(victim + "/a.txt", "a");
    write_text(victim + "/b.txt", "b");
    ASSERT_EQ(::chmod((victim + "/b.txt").c_str(), 0400), 0);
    ASSERT_TRUE(archivers::make_zip(shared + "/SONGS.ZIP", members_of("shared")));
    write_text(shared + "/PLIX.CFG", kSettings);
    const uid_t owner = c.as_root ? 0 : kRunnerUid;
    const gid_t group = c.as_root ? 0 : kRunnerGid;
    chown_all(victim, owner, group);
    ASSERT_EQ(::chown((shared + "/SONGS.ZIP").c_str(), owner, group), 0);
    ASSERT_EQ(::chown((shared + "/PLIX.CFG").c_str(), owner, group), 0);
    const std::string zip = read_text(shared + "/SONGS.ZIP");
    const std::string work = shared + "/PLIXTMP.$$$";
    ASSERT_EQ(run_as(other_user(),
                     [&](std::string*) {
                       if (c.planted == Planted::kLink) return ::symlink(victim.c_str(), work.c_str()) == 0 ? 0 : 1;
                       if (c.planted == Planted::kFile) {
                         write_text(work, "their file");
                         return exists(work) ? 0 : 1;
                       }
                       if (::mkdir(work.c_str(), 0777) != 0 || ::chmod(work.c_str(), 0777) != 0) return 1;
                       write_text(work + "/THEIRS.TXT", "theirs");
                       return 0;
                     })
                  .status,
              0);
    const Strings work_before = c.planted == Planted::kTheirDirectory ? tree(work) : Strings{};

    const BinaryRun run = c.as_root ? run_binary(shared, {"SONGS.ZIP"}, kPath) : run_as_runner(shared, {"SONGS.ZIP"});
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("PLIXTMP.$$$ is not a folder of your own - please look at it !!"), std::string::npos)
        << run.out;
    EXPECT_EQ(read_text(shared + "/SONGS.ZIP"), zip);
    EXPECT_EQ(tree(victim), (Strings{"a.txt", "b.txt"}));
    EXPECT_EQ(read_text(victim + "/a.txt"), "a");
    EXPECT_EQ(read_text(victim + "/b.txt"), "b");
    // What was planted is still there as it was.
    struct stat st {};
    ASSERT_EQ(::lstat(work.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOtherUid);
    if (c.planted == Planted::kLink) {
      EXPECT_TRUE(S_ISLNK(st.st_mode));
    } else if (c.planted == Planted::kFile) {
      EXPECT_EQ(read_text(work), "their file");
    } else {
      EXPECT_EQ(tree(work), work_before);
      EXPECT_EQ(read_text(work + "/THEIRS.TXT"), "theirs");
    }
  }
}

// 2: another user plants the work file where a module is stamped: a file
// (which they could write into once it was the module), a FIFO (which
// blocked the run), a link. The module is not stamped and the name is left
// as it is.
TEST(SharedFolders, AWorkFilePlantedByAnotherUserIsNeverUsed) {
  if (!may_become_other_users()) GTEST_SKIP() << "only root can become the users of a shared folder";
  enum class Planted { kFile, kFifo, kLink };
  for (Planted planted : {Planted::kFile, Planted::kFifo, Planted::kLink}) {
    SCOPED_TRACE(static_cast<int>(planted));
    TempDir top;
    ASSERT_EQ(::chmod(top.path().c_str(), 0755), 0);
    const std::string shared = top / "shared";
    make_dir(shared, 01777);
    write_text(shared + "/SONG.MOD", module_named("shared"));
    write_text(shared + "/mine.txt", "the runner's");
    write_text(shared + "/PLIX.CFG", "MOD mark\n");
    for (const char* name : {"SONG.MOD", "mine.txt", "PLIX.CFG"}) {
      ASSERT_EQ(::chown((shared + "/" + name).c_str(), kRunnerUid, kRunnerGid), 0);
    }
    const std::string work = shared + "/PLIX$$$.TMP";
    ASSERT_EQ(run_as(other_user(),
                     [&](std::string*) {
                       if (planted == Planted::kLink) return ::symlink((shared + "/mine.txt").c_str(), work.c_str());
                       if (planted == Planted::kFifo) return ::mkfifo(work.c_str(), 0666);
                       write_text(work, "planted");
                       return ::chmod(work.c_str(), 0666);
                     })
                  .status,
              0);
    // A reader on the FIFO, so that a write into it would not block but show.
    const int fifo = planted == Planted::kFifo ? ::open(work.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    struct stat before {};
    ::stat((shared + "/SONG.MOD").c_str(), &before);
    const std::string module = read_text(shared + "/SONG.MOD");

    const BinaryRun run = run_as_runner(shared, {"SONG.MOD"});
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("SONG.MOD COULD NOT BE STAMPED CORRECTLY"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("(PLIX$$$.TMP is there already - it is left as it is)"), std::string::npos) << run.out;
    struct stat after {};
    ::stat((shared + "/SONG.MOD").c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(read_text(shared + "/SONG.MOD"), module);
    EXPECT_EQ(read_text(shared + "/mine.txt"), "the runner's");
    struct stat left {};
    ASSERT_EQ(::lstat(work.c_str(), &left), 0);
    EXPECT_EQ(left.st_uid, kOtherUid);
    if (planted == Planted::kFile) {
      EXPECT_EQ(read_text(work), "planted");
    }
    if (planted == Planted::kFifo) {
      char byte;
      EXPECT_LE(::read(fifo, &byte, 1), 0) << "something was written into the FIFO";
      ::close(fifo);
    }
  }
}

// 3: a file of the user's own named like the work file, in any letter
// case, beside a module or inside an archive, is never overwritten,
// truncated, renamed or deleted: the module or the archive is left alone.
TEST(SharedFolders, FilesNamedLikeTheWorkFileAreNeverTaken) {
  for (const char* name : {"PLIX$$$.TMP", "plix$$$.tmp"}) {
    TempDir dir;
    const std::string module = module_named("beside");
    write_text(dir / "SONG.MOD", module);
    write_text(dir / name, "my own notes");
    write_text(dir / "PLIX.CFG", "MOD mark\n");
    const BinaryRun run = run_binary(dir.path(), {"SONG.MOD"}, kPath);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("is there already - it is left as it is"), std::string::npos) << run.out;
    EXPECT_EQ(read_text(dir / "SONG.MOD"), module);
    EXPECT_EQ(read_text(dir / name), "my own notes");
  }
  if (const std::string missing = needs({"zip", "unzip"}); !missing.empty()) GTEST_SKIP() << missing;
  TempDir dir;
  Files members = members_of("inside");
  members.push_back({"plix$$$.tmp", archivers::noise(9000, 7)});
  ASSERT_TRUE(archivers::make_zip(dir / "SONGS.ZIP", members));
  ASSERT_TRUE(archivers::make_zip(dir / "LATER.ZIP", members_of("later")));
  write_text(dir / "PLIX.CFG", kSettings);
  const std::string zip = read_text(dir / "SONGS.ZIP");
  const BinaryRun run = run_binary(dir.path(), {"SONGS.ZIP", "LATER.ZIP"}, kPath);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("A file in the archive is named PLIX$$$.TMP, as the work file !!"), std::string::npos) << run.out;
  EXPECT_EQ(read_text(dir / "SONGS.ZIP"), zip);
  // Archives stay enabled: the next one is stamped.
  EXPECT_EQ(count_of(run.out, "Stamping of Archive done...OK !!"), 1u) << run.out;
  // No work directory is left, not even after PKZIP.
  EXPECT_EQ(dir.names(), (Strings{"LATER.ZIP", "PLIX.CFG", "SONGS.ZIP"}));
}

// The archive copy's name taken by what the directory search does not
// show, a link or a pipe: the archive is left alone with the message of a
// copy in the way (the run ended with exit level 5 and no word).
TEST(SharedFolders, TheArchiveCopysNameTakenByALinkOrAPipe) {
  if (const std::string missing = needs({"zip", "unzip"}); !missing.empty()) GTEST_SKIP() << missing;
  for (bool pipe : {false, true}) {
    TempDir dir;
    ASSERT_TRUE(archivers::make_zip(dir / "SONGS.ZIP", members_of("copy")));
    write_text(dir / "PLIX.CFG", kSettings);
    const std::string copy = dir / "PLIXARC.$$$";
    ASSERT_EQ(pipe ? ::mkfifo(copy.c_str(), 0600) : ::symlink("/nonexistent", copy.c_str()), 0);
    const std::string zip = read_text(dir / "SONGS.ZIP");
    const BinaryRun run = run_binary(dir.path(), {"SONGS.ZIP"}, kPath);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("PLIXARC.$$$ of an earlier run is in the way"), std::string::npos) << run.out;
    EXPECT_EQ(read_text(dir / "SONGS.ZIP"), zip);
    EXPECT_EQ(dir.names(), (Strings{"PLIX.CFG", "PLIXARC.$$$", "SONGS.ZIP"}));
  }
}

// 4: an archiver program in the folder being stamped, or along a PATH
// element relative to it, is never run; one along an absolute PATH
// element is.
TEST(SharedFolders, NoArchiverProgramIsRunFromTheFolderBeingStamped) {
  if (const std::string missing = needs({"zip"}); !missing.empty()) GTEST_SKIP() << missing;
  TempDir marks;
  TempDir dir;
  ASSERT_TRUE(archivers::make_zip(dir / "SONGS.ZIP", members_of("download")));
  write_text(dir / "PLIX.CFG", "MOD mark\nPACK SAME\n");
  const std::string fake = "#!/bin/sh\necho run >> '" + (marks / "ran") + "'\nexit 10\n";
  ASSERT_EQ(::mkdir((dir / "bin").c_str(), 0755), 0);
  for (const char* program : {"pkunzip.exe", "bin/PKUNZIP.EXE", "bin/PKZIP.EXE"}) {
    write_text(dir / program, fake);
    ASSERT_EQ(::chmod((dir / program).c_str(), 0755), 0);
  }
  BinaryRun run = run_binary(dir.path(), {"SONGS.ZIP"}, {{"PATH", ".:bin::/usr/bin:/bin"}});
  EXPECT_FALSE(exists(marks / "ran")) << run.out;
  // The same program along an absolute element is the user's choice.
  run = run_binary(dir.path(), {"SONGS.ZIP"}, {{"PATH", dir / "bin" + ":/usr/bin:/bin"}});
  EXPECT_EQ(read_text(marks / "ran"), "run\n") << run.out;
}

// A stand-in for arj that does not end for a minute, as arj on some
// hostile archives never does: it notes its process id, and notes when it
// was not stopped.
std::string hanging_arj(const TempDir& tools) {
  write_text(tools / "arj", "#!/bin/sh\necho $$ > '" + (tools / "pid") + "'\ntrap 'kill $child; exit 143' TERM\n" +
                                "sleep 60 & child=$!\nwait $child\necho > '" + (tools / "not stopped") + "'\n");
  ::chmod((tools / "arj").c_str(), 0755);
  return tools.path() + ":/usr/bin:/bin";
}

// Whether the stand-in was stopped and is gone.
bool stopped(const TempDir& tools) {
  const std::string text = read_text(tools / "pid");
  if (text.empty()) return false;
  const pid_t pid = std::stoi(text);
  for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return ::kill(pid, 0) != 0 && !exists(tools / "not stopped");
}

// 5a: a member name that climbs out is refused before arj could spin on
// it: a light error for this archive, and the next one is stamped.
TEST(HostileArchives, AMemberNameThatClimbsOutRefusesTheArchiveAtOnce) {
  if (const std::string missing = needs({"arj", "zip", "unzip"}); !missing.empty()) GTEST_SKIP() << missing;
  TempDir dir;
  const std::string arj =
      archivers::build_arj({{"SONG.MOD", module_named("hostile")}, {"..\\BS.MOD", module_named("up")},
                            {"NOISE.BIN", archivers::noise(12000)}});
  write_text(dir / "SONGS.ARJ", arj);
  ASSERT_TRUE(archivers::make_zip(dir / "LATER.ZIP", members_of("later")));
  // Should arj spin all the same, the run ends in time to tell.
  write_text(dir / "PLIX.CFG", kSettings + "CHILD_TIMEOUT 60\n");
  const BinaryRun run = run_binary(dir.path(), {"SONGS.ARJ", "LATER.ZIP"}, kPath);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("a member's name leads out of the target: ..\\BS.MOD"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("LIGHT ERROR OCCURED WHILE UNPACKING !!!!"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("did not end within"), std::string::npos) << run.out;
  EXPECT_EQ(read_text(dir / "SONGS.ARJ"), arj);
  EXPECT_EQ(count_of(run.out, "Stamping of Archive done...OK !!"), 1u) << run.out;
  EXPECT_FALSE(exists(dir.path() + "/../BS.MOD"));
}

// 5b: SIGTERM sent to plix while an archiver hangs goes on to the
// archiver, which ends; the archive comes back and the run stops.
TEST(HostileArchives, AStopWhileAnArchiverHangsEndsItAndBringsTheArchiveBack) {
  if (const std::string missing = needs({"arj"}); !missing.empty()) GTEST_SKIP() << missing;
  TempDir tools;
  TempDir dir;
  ASSERT_TRUE(archivers::make_arj(dir / "SONGS.ARJ", members_of("hang")));
  const std::string arj = read_text(dir / "SONGS.ARJ");
  write_text(dir / "PLIX.CFG", kSettings);
  const std::string pid_file = tools / "pid";
  const std::string path = hanging_arj(tools);
  const std::string log = tools / "log";
  const pid_t plix = ::fork();
  if (plix == 0) {
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    ::setenv("PATH", path.c_str(), 1);
    ::execl(PLIX_BINARY, PLIX_BINARY, "SONGS.ARJ", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  for (int i = 0; i < 500 && read_text(pid_file).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(read_text(pid_file).empty()) << read_text(log);
  ::kill(plix, SIGTERM);
  int status = 0;
  ::waitpid(plix, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << read_text(log);
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM) << read_text(log);
  EXPECT_NE(read_text(log).find("Stopped by a signal"), std::string::npos) << read_text(log);
  EXPECT_TRUE(stopped(tools));
  EXPECT_EQ(read_text(dir / "SONGS.ARJ"), arj);
  EXPECT_EQ(dir.names(), (Strings{"PLIX.CFG", "SONGS.ARJ"}));
}

// 5c: an archiver still running at CHILD_TIMEOUT is stopped: a light error
// of the unpacking, the archive back as it was, and the next one stamped.
TEST(HostileArchives, AnArchiverStillRunningAtTheTimeLimitIsStopped) {
  if (const std::string missing = needs({"zip", "unzip"}); !missing.empty()) GTEST_SKIP() << missing;
  TempDir tools;
  TempDir dir;
  const std::string arj = archivers::build_arj({{"SONG.MOD", module_named("hang")}, {"NOISE.BIN", archivers::noise(12000)}});
  write_text(dir / "SONGS.ARJ", arj);
  ASSERT_TRUE(archivers::make_zip(dir / "LATER.ZIP", members_of("later")));
  write_text(dir / "PLIX.CFG", kSettings + "CHILD_TIMEOUT 2\n");
  const BinaryRun run = run_binary(dir.path(), {"SONGS.ARJ", "LATER.ZIP"}, {{"PATH", hanging_arj(tools)}});
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("The archiver did not end within 2 seconds and was stopped !!!"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("LIGHT ERROR OCCURED WHILE UNPACKING !!!!"), std::string::npos) << run.out;
  EXPECT_TRUE(stopped(tools));
  EXPECT_EQ(read_text(dir / "SONGS.ARJ"), arj);
  EXPECT_EQ(count_of(run.out, "Stamping of Archive done...OK !!"), 1u) << run.out;
}

// 6: archives and folders whose names begin with '-' reach no archiver as
// a switch, with each packer; the archives after them are stamped too.
TEST(HostileArchives, NamesThatLookLikeSwitchesStayNames) {
  if (const std::string missing = needs({"zip", "unzip", "arj", "jlha", "lhasa"}); !missing.empty()) {
    GTEST_SKIP() << missing;
  }
  const struct {
    const char* pack;
    const char* ext;
  } packers[] = {{"SAME", ".zip"}, {"ARJ", ".arj"}, {"LHA", ".lzh"}};
  for (const auto& p : packers) {
    SCOPED_TRACE(p.pack);
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "-").c_str(), 0755), 0);
    for (const char* name : {"-rf.zip", "--help.zip", "-/songs.zip", "later.zip"}) {
      ASSERT_TRUE(archivers::make_zip(dir / name, members_of(name)));
    }
    write_text(dir / "PLIX.CFG", "MOD mark\nUTILS " PLIX_ARCHIVERS_DIR "\nPACK " + std::string(p.pack) + "\n");
    const BinaryRun run = run_binary(dir.path(), {"--", "-rf.zip", "--help.zip", "-/songs.zip", "later.zip"}, kPath);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(count_of(run.out, "Stamping of Archive done...OK !!"), 4u) << run.out;
    for (const char* stem : {"-rf", "--help", "-/songs", "later"}) {
      EXPECT_TRUE(exists(dir / (stem + std::string(p.ext)))) << stem;
    }
  }
}

// 7: private directories that a killed archiver program left in the work
// directory, a link and a closed directory inside, go with the other
// leftovers: the ARJ and LHA repacks that removed the work directory
// ended the run there, and the module after them was never stamped.
TEST(HostileArchives, LeftoversOfAnArchiverProgramDoNotStopTheRun) {
  if (const std::string missing = needs({"arj", "jlha", "lhasa"}); !missing.empty()) GTEST_SKIP() << missing;
  for (const char* archive : {"SONGS.ARJ", "SONGS.LZH"}) {
    SCOPED_TRACE(archive);
    TempDir dir;
    const std::string name(archive);
    ASSERT_TRUE(name.ends_with(".ARJ") ? archivers::make_arj(dir / archive, members_of("left"))
                                       : archivers::make_lzh(dir / archive, members_of("left")));
    write_text(dir / "LOOSE.MOD", module_named("loose"));
    write_text(dir / "outside.txt", "outside");
    write_text(dir / "PLIX.CFG", kSettings);
    const std::string left = dir / "PLIXTMP.$$$/.plix-Ab12Cd";
    ASSERT_EQ(::mkdir((dir / "PLIXTMP.$$$").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(left.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((left + "/closed").c_str(), 0755), 0);
    write_text(left + "/closed/member", "m");
    ASSERT_EQ(::chmod((left + "/closed").c_str(), 0), 0);
    ASSERT_EQ(::symlink((dir / "outside.txt").c_str(), (left + "/link").c_str()), 0);
    const BinaryRun run = run_binary(dir.path(), {archive, "LOOSE.MOD"}, kPath);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(count_of(run.out, "OK !!"), 3u) << run.out;  // the member, the archive, the loose module
    EXPECT_TRUE(stamped(read_text(dir / "LOOSE.MOD")));
    EXPECT_EQ(read_text(dir / "outside.txt"), "outside");
    EXPECT_FALSE(exists(dir / "PLIXTMP.$$$"));
  }
}

// 8: 12,000 members of 200-character names, packed again by each packer:
// no list of them is too long for the tools.
TEST(HostileArchives, AnArchiveOfTwelveThousandLongNames) {
  if (const std::string missing = needs({"zip", "unzip", "arj", "jlha", "lhasa"}); !missing.empty()) {
    GTEST_SKIP() << missing;
  }
  TempDir src;
  Strings names;
  for (int i = 0; i < 12000; ++i) {
    std::string name = "member " + std::to_string(100000 + i) + " ";
    name += std::string(200 - name.size() - 4, 'x') + ".txt";
    names.push_back(name);
    write_text(src / name, std::to_string(i));
  }
  write_text(src / "SONG.MOD", module_named("many"));
  TempDir dir;
  // zip reads the names from its standard input.
  ASSERT_EQ(run_in_shell(src.path(), "ls | zip -q -@ '" + (dir / "MANY.ZIP") + "'", kPath).status, 0);
  const struct {
    const char* pack;
    const char* result;
    ::plix::archivers::ArchiveFormat kind;
  } packers[] = {{"SAME", "MANY.ZIP", ::plix::archivers::ArchiveFormat::kZip},
                 {"ARJ", "MANY.ARJ", ::plix::archivers::ArchiveFormat::kArj},
                 {"LHA", "MANY.LZH", ::plix::archivers::ArchiveFormat::kLzh}};
  for (const auto& p : packers) {
    SCOPED_TRACE(p.pack);
    TempDir work;
    write_text(work / "MANY.ZIP", read_text(dir / "MANY.ZIP"));
    write_text(work / "PLIX.CFG", "MOD mark\nUTILS " PLIX_ARCHIVERS_DIR "\nPACK " + std::string(p.pack) + "\n");
    const BinaryRun run = run_binary(work.path(), {"MANY.ZIP"}, kPath);
    EXPECT_EQ(run.status, 0) << run.out.substr(run.out.size() > 2000 ? run.out.size() - 2000 : 0);
    EXPECT_NE(run.out.find("Stamping of Archive done...OK !!"), std::string::npos);
    const std::optional<Strings> held = ::plix::archivers::member_names(p.kind, work / p.result);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->size(), names.size() + 1);
  }
}

}  // namespace
}  // namespace plix::testing
