// A full disk under the real binary: on a small tmpfs of its own, and with
// every write of the run failing in turn with ENOSPC through strace. The
// module stays whole under its name, no work file is left, and the run
// says the module was not stamped. Skipped where neither can be had.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "fixtures/module_builders.h"
#include "support/test_host.h"

namespace plix::testing {
namespace {

using fixtures::Bytes;

Bytes big_xm() {
  fixtures::XmSpec xm;
  xm.sample_length = 200000;
  return fixtures::build_xm(xm);
}

TEST(DiskFull, OnASmallTmpfs) {
  TempDir dir;
  const Bytes module = big_xm();
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    // Room for the module, and a little, but not for its stamped copy.
    const std::string size = "size=" + std::to_string(module.size() + 64 * 1024);
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", dir.path().c_str(), "tmpfs", 0, size.c_str()) != 0) {
      _exit(77);
    }
    fixtures::write_file(dir / "SONG.XM", module);
    write_text(dir / "PLIX.CFG", "XM stamped\n");
    const BinaryRun run = run_binary(dir.path(), {"SONG.XM"}, {{"PATH", "/nonexistent"}});
    std::ostringstream out;
    out << run.status << "\n"
        << (fixtures::read_file(dir / "SONG.XM") == module ? "whole" : "changed") << "\n"
        << (exists(dir / "PLIX$$$.TMP") ? "work file left" : "no work file") << "\n"
        << run.out;
    const std::string text = out.str();
    const ssize_t put = write(report[1], text.data(), text.size());
    (void)put;
    _exit(0);
  }
  close(report[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(report[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(report[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no tmpfs of a test's own here";
  std::istringstream lines(text);
  std::string level, module_state, work_state;
  std::getline(lines, level);
  std::getline(lines, module_state);
  std::getline(lines, work_state);
  EXPECT_EQ(level, "1") << text;
  EXPECT_EQ(module_state, "whole");
  EXPECT_EQ(work_state, "no work file");
  EXPECT_NE(text.find("COULD NOT BE STAMPED CORRECTLY"), std::string::npos) << text;
}

TEST(DiskFull, EveryWriteFailingInTurnThroughStrace) {
#ifdef __SANITIZE_ADDRESS__
  // The sanitizers write too, and do not run under ptrace: the tmpfs case
  // stands for this build.
  GTEST_SKIP() << "a sanitizer build cannot run under strace";
#endif
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  TempDir dir;
  const Bytes module = big_xm();
  write_text(dir / "PLIX.CFG", "XM stamped\n");
  // Every third write of the run up to the 40th; the output to the pipe
  // goes through the same call, so some faults hit the console, which ends
  // the run as a closed output does.
  int tried = 0;
  for (int nth = 1; nth <= 40; nth += 3) {
    fixtures::write_file(dir / "SONG.XM", module);
    const std::string command = "strace -f -qq -o /dev/null -e trace=write -e inject=write:error=ENOSPC:when=" +
                                std::to_string(nth) + " \"$PLIX\" SONG.XM";
    const BinaryRun run = run_in_shell(dir.path(), command, {{"PATH", "/usr/bin:/bin"}});
    if (run.status == 1 && tried == 0 && run.out.find("Plixomat") == std::string::npos) {
      GTEST_SKIP() << "strace cannot trace here: " << run.out;
    }
    ++tried;
    const Bytes now = fixtures::read_file(dir / "SONG.XM");
    // Whole, and the run says so; or stamped, when the fault missed the
    // work file (a fault in the output may still end the run afterwards).
    if (now == module) {
      EXPECT_NE(run.status, 0) << "write " << nth << "\n" << run.out;
    } else {
      EXPECT_TRUE(run.status == 0 || run.status == 101) << "write " << nth << ", level " << run.status << "\n" << run.out;
    }
    EXPECT_FALSE(exists(dir / "PLIX$$$.TMP")) << "write " << nth;
  }
  EXPECT_GT(tried, 0);
}

}  // namespace
}  // namespace plix::testing
