#include "platform/process_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "platform/file_system_posix.h"
#include "platform/interruption.h"
#include "scratch.h"

namespace plix {
namespace {

using testing::ScopedEnv;
using testing::Scratch;

class PosixProcessTest : public ::testing::Test {
 protected:
  // A shell script the child runs; the tail reaches it as arguments.
  std::string script(const std::string& name, const std::string& body, mode_t mode = 0755) {
    dir.write(name, "#!/bin/sh\n" + body + "\n", mode);
    return dir.path(name);
  }

  Scratch dir;
  HostNames names;
  PosixProcess process{names};
};

struct ExitCase {
  const char* body;
  uint16_t exit_word;
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.body; }

class PosixChildExitWord : public PosixProcessTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(PosixChildExitWord, TellsHowTheChildEnded) {
  const ChildResult r = process.run_child(script("child.sh", GetParam().body), "", 0);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_word, GetParam().exit_word) << GetParam().body;
}

INSTANTIATE_TEST_SUITE_P(Children, PosixChildExitWord,
                         ::testing::Values(ExitCase{"exit 0", 0}, ExitCase{"exit 3", 3}, ExitCase{"exit 255", 255},
                                           // The child gets SIGINT's default action back.
                                           ExitCase{"kill -INT $$", 256}, ExitCase{"kill -TERM $$", 512},
                                           ExitCase{"kill -KILL $$", 512}));

TEST_F(PosixProcessTest, ProgramsThatCannotStartGiveNoPosixChildExitWord) {
  dir.mkdir("SUB");
  script("noexec.sh", "exit 0", 0644);
  // The last two pass every check before the start; exec itself refuses them.
  dir.write("nointerp.sh", "#!/nonexistent/sh\nexit 0\n", 0755);
  dir.write("garbage.exe", "\x7f" "ELF garbage", 0755);
  const std::pair<const char*, int> table[] = {
      {"NONE.EXE", kDosFileNotFound},     {"SUB", kDosAccessDenied},
      {"NOEXEC.SH", kDosAccessDenied},    {"NOEXEC.SH\\X", kDosPathNotFound},
      {"NOINTERP.SH", kDosFileNotFound},  {"GARBAGE.EXE", kDosAccessDenied},
  };
  for (const auto& [program, error] : table) {
    const ChildResult r = process.run_child(dir.dos(program), "", 0);
    EXPECT_FALSE(r.started) << program;
    EXPECT_EQ(r.error, error) << program;
  }
}

struct TailCase {
  std::string tail;
  std::string args;
};

void PrintTo(const TailCase& c, std::ostream* os) { *os << c.tail.size() << " characters"; }

class PosixChildTail : public PosixProcessTest, public ::testing::WithParamInterface<TailCase> {};

TEST_P(PosixChildTail, IsSplitAtBlanksWithForwardSlashes) {
  const std::string program = script("args.sh", "for a in \"$@\"; do echo \"$a\"; done > '" + dir.path("args") + "'");
  const ChildResult r = process.run_child(dir.dos("ARGS.SH"), GetParam().tail, 0);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_word, 0);
  EXPECT_EQ(dir.read("args"), GetParam().args) << program;
}

INSTANTIATE_TEST_SUITE_P(
    Tails, PosixChildTail,
    ::testing::Values(TailCase{"", ""}, TailCase{" e -y ", "e\n-y\n"},
                      TailCase{" e  PLIXARC.$$$   PLIXTMP.$$$\\ *.*", "e\nPLIXARC.$$$\nPLIXTMP.$$$/\n*.*\n"},
                      TailCase{"C:\\MUSIC\\SONG.MOD", "C:/MUSIC/SONG.MOD\n"},
                      // Nothing of a long tail is cut.
                      TailCase{" " + std::string(124, 'x') + "y" + "zzz " + std::string(300, 'w'),
                               std::string(124, 'x') + "yzzz\n" + std::string(300, 'w') + "\n"}));

TEST_F(PosixProcessTest, ALongProgramPathIsNotCut) {
  std::string sub;
  for (int i = 0; i < 6; ++i) {
    sub += "/" + std::string(40, static_cast<char>('a' + i));
    ASSERT_EQ(::mkdir(dir.path(sub.substr(1)).c_str(), 0755), 0);
  }
  const std::string name = sub.substr(1) + "/run.sh";
  script(name, "exit 7");
  const ChildResult r = process.run_child(dir.path(name), "", 0);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_word, 7);
}

TEST_F(PosixProcessTest, TheChildInheritsEnvironmentDirectoryAndStandardInput) {
  ScopedEnv env("PLIX_CHILD_VALUE", "inherited");
  dir.write("input", "comment text");
  script("child.sh", "{ echo \"$PLIX_CHILD_VALUE\"; pwd; cat; } > '" + dir.path("seen") + "'");

  const int saved = process.duplicate_handle(0);
  ASSERT_GE(saved, 0);
  const int input = ::open(dir.path("input").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(process.force_duplicate(input, 0), kDosOk);
  process.close_handle(input);
  testing::CurrentDir in(dir.root());
  const ChildResult r = process.run_child("CHILD.SH", "", 0);
  EXPECT_EQ(process.force_duplicate(saved, 0), kDosOk);
  EXPECT_EQ(process.close_handle(saved), kDosOk);

  EXPECT_TRUE(r.started);
  EXPECT_EQ(dir.read("seen"), "inherited\n" + dir.root() + "\ncomment text");
}

// A stop signal that reaches the program while a child runs goes on to the
// child's process group, whatever the child started; the program lives on
// to bring its files back, and keeps the request to stop.
TEST_F(PosixProcessTest, AStopSignalGoesOnToTheChildsGroup) {
  struct sigaction before {};
  ::sigaction(SIGTERM, nullptr, &before);
  const std::pair<int, uint16_t> table[] = {{SIGINT, 0x100}, {SIGTERM, 0x200}, {SIGHUP, 0x200}};
  for (const auto& [signal, word] : table) {
    // The grandchild would outlive its parent but for the group's signal.
    const std::string body = "sleep 30 & echo $! > '" + dir.path("grandchild") + "'; kill -" + std::to_string(signal) +
                             " $PPID; wait; exit 4";
    const ChildResult r = process.run_child(script("child.sh", body), "", 0);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exit_word, word) << signal;
    EXPECT_EQ(stop_requested(), signal);
    clear_stop_request();
    // sh starts a job in the background with SIGINT ignored: only the others
    // can end it.
    const pid_t grandchild = std::stoi(dir.read("grandchild"));
    if (signal != SIGINT) {
      for (int i = 0; i < 100 && ::kill(grandchild, 0) == 0; ++i) ::usleep(20000);
      EXPECT_NE(::kill(grandchild, 0), 0) << "the grandchild still runs after signal " << signal;
    }
    ::kill(grandchild, SIGKILL);
  }
  struct sigaction after {};
  ::sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// SIGQUIT, as with system(3), is no request to stop and goes nowhere.
TEST_F(PosixProcessTest, QuitDuringAChildIsIgnored) {
  const ChildResult r = process.run_child(script("child.sh", "kill -QUIT $PPID; exit 4"), "", 0);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_word, 4);
  EXPECT_EQ(stop_requested(), 0);
}

// A child still running at the time limit is asked to end, and killed
// when it does not; one that ends in time is no time-out.
TEST_F(PosixProcessTest, AChildStillRunningAtTheTimeLimitIsEnded) {
  const struct {
    const char* body;
    uint16_t word;
    bool timed_out;
  } table[] = {
      {"exit 3", 3, false},
      {"sleep 30", 0x200, true},
      // It holds off SIGTERM: killed after the grace.
      {"trap '' TERM; exec sleep 30", 0x200, true},
  };
  for (const auto& row : table) {
    const ChildResult r = process.run_child(script("child.sh", row.body), "", 1);
    EXPECT_TRUE(r.started) << row.body;
    EXPECT_EQ(r.exit_word, row.word) << row.body;
    EXPECT_EQ(r.timed_out, row.timed_out) << row.body;
  }
  EXPECT_EQ(stop_requested(), 0);
}

TEST_F(PosixProcessTest, HandleErrors) {
  EXPECT_EQ(process.close_handle(-1), kDosInvalidHandle);
  EXPECT_EQ(process.duplicate_handle(-1), -1);
  EXPECT_EQ(process.force_duplicate(-1, 0), kDosInvalidHandle);
}

TEST(PosixPathVariable, IsInDosForm) {
  HostNames names;
  const std::pair<const char*, const char*> table[] = {
      {"/usr/bin:/bin", "/usr/bin;/bin"}, {"/opt/arc/", "/opt/arc/"}, {"", ""}, {nullptr, ""}};
  for (const auto& [host, dos] : table) {
    ScopedEnv env("PATH", host);
    EXPECT_EQ(PosixProcess(names).path_variable(), dos);
  }
}

TEST(PosixUserConfigDir, FollowsXdgConfigHome) {
  HostNames names;
  ScopedEnv home("HOME", "/home/someone");
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/etc/xdg-here");
    EXPECT_EQ(PosixProcess(names).user_config_dir(), "/etc/xdg-here/plix/");
  }
  for (const char* unused : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
    ScopedEnv xdg("XDG_CONFIG_HOME", unused);
    EXPECT_EQ(PosixProcess(names).user_config_dir(), "/home/someone/.config/plix/") << (unused ? unused : "unset");
  }
  ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
  ScopedEnv no_home("HOME", nullptr);
  EXPECT_EQ(PosixProcess(names).user_config_dir(), "");
}

TEST_F(PosixProcessTest, TheChildSeesTheAliasesShownSoFar) {
  dir.write("Ballz Song.zip", "zip");
  PosixFileSystem fs{names};
  ASSERT_EQ(fs.find(dir.dos("*.*"), kMaskFiles).size(), 1u);  // gives the stem its alias
  const ChildResult r = process.run_child(
      script("child.sh", "cat \"$PLIX_ALIAS_TABLES\" > '" + dir.path("seen") + "'; echo \"$PLIX_ALIAS_TABLES\" > '" +
                             dir.path("where") + "'"),
      "", 0);
  EXPECT_TRUE(r.started);
  EXPECT_NE(dir.read("seen").find("S\tBallz Song\tBALLZS~1\n"), std::string::npos) << dir.read("seen");
  // The file is the child's to read during its run only.
  std::string where = dir.read("where");
  ASSERT_FALSE(where.empty());
  where.pop_back();
  EXPECT_FALSE(testing::exists(where));
}

}  // namespace
}  // namespace plix