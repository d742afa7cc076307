// Signals at many points of a run over modules of every format and a few
// archives: afterwards every name holds its original or its stamped bytes,
// backups are whole, and no work name is left (but after SIGKILL, which
// cannot be caught).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "fixtures/module_builders.h"
#include "support/test_host.h"

extern char** environ;

namespace plix::testing {
namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;

std::map<std::string, std::string> contents(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file()) out[e.path().filename()] = read_text(e.path());
  }
  return out;
}

// The folder every run starts from: modules of all seven formats, some of
// them large enough that a signal finds the program inside a copy, and two
// ZIP archives when the archiver programs can handle them.
void make_folder(const std::string& dir, bool with_archives) {
  fixtures::XmSpec xm;
  xm.sample_length = 600000;
  fixtures::write_file(dir + "/big.xm", fixtures::build_xm(xm));
  fixtures::S3mSpec s3m;
  s3m.sample_length = 300000;
  fixtures::write_file(dir + "/big.s3m", fixtures::build_s3m(s3m));
  for (int i = 0; i < 4; ++i) {
    fixtures::ModSpec mod;
    mod.title = "mod " + std::to_string(i);
    mod.sample_names = {"kick", "snare"};
    mod.default_sample_length = 40000;
    fixtures::write_file(dir + "/song" + std::to_string(i) + ".mod", fixtures::build_mod(mod));
  }
  fixtures::MtmSpec mtm;
  mtm.samples = 8;
  mtm.sample_length = 20000;
  fixtures::write_file(dir + "/tune.mtm", fixtures::build_mtm(mtm));
  fixtures::S669Spec six;
  six.sample_length = 20000;
  fixtures::write_file(dir + "/tune.669", fixtures::build_669(six));
  fixtures::UltSpec ult;
  ult.sample_length = 20000;
  fixtures::write_file(dir + "/tune.ult", fixtures::build_ult(ult));
  fixtures::DmfSpec dmf;
  dmf.sample_length = 20000;
  fixtures::write_file(dir + "/tune.dmf", fixtures::build_dmf(dmf));
  std::string config;
  for (const char* keyword : {"MOD", "S3M", "XM", "MTM", "669", "ULT", "DMF"}) {
    config += std::string(keyword) + " stamped\n" + keyword + " by the signal test\n";
  }
  if (with_archives) {
    config += std::string("UTILS " PLIX_ARCHIVERS_DIR "\nPACK SAME\n");
    for (const char* name : {"one", "two"}) {
      const std::string src = dir + "/src-" + name;
      fs::create_directory(src);
      fixtures::write_file(src + "/INSIDE.MOD", fixtures::build_mod({}));
      std::string noise(20000, '\0');
      for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
      write_text(src + "/NOISE.BIN", noise);
      run_in_shell(src, std::string("zip -q ../") + name + ".zip INSIDE.MOD NOISE.BIN", {{"PATH", "/usr/bin:/bin"}});
      fs::remove_all(src);
    }
  }
  write_text(dir + "/PLIX.CFG", config);
}

struct Started {
  pid_t pid;
};

// The binary in `dir`, its output into the file `log`.
Started start(const std::string& dir, const std::vector<std::string>& params, const std::string& log) {
  std::vector<std::string> args{PLIX_BINARY};
  args.insert(args.end(), params.begin(), params.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("PATH", "/usr/bin:/bin", 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return {pid};
}

int wait_for(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

bool is_work_name(const std::string& name) {
  return name == "PLIX$$$.TMP" || name == "PLIXARC.$$$" || name == "PLIXTMP.$$$";
}

class Interruption : public ::testing::Test {
 protected:
  void SetUp() override {
    archives_ = access(PLIX_ARCHIVERS_DIR "PKZIP.EXE", X_OK) == 0 && access("/usr/bin/zip", X_OK) == 0 &&
                access("/usr/bin/unzip", X_OK) == 0;
    make_folder(original_.path(), archives_);
    before_ = contents(original_.path());
  }

  // A run to its end, for the stamped bytes and how long a run takes.
  std::map<std::string, std::string> stamped(const std::vector<std::string>& params, std::chrono::microseconds* took) {
    TempDir dir;
    fs::copy(original_.path(), dir.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const auto t0 = std::chrono::steady_clock::now();
    const int level = wait_for(start(dir.path(), params, logs_ / "reference").pid);
    *took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
    EXPECT_EQ(level, 0) << read_text(logs_ / "reference");
    return contents(dir.path());
  }

  // What a run cut short by `signal` after `delay` left behind.
  void check(int signal, const std::vector<std::string>& params, std::chrono::microseconds delay,
             const std::map<std::string, std::string>& after) {
    TempDir dir;
    fs::copy(original_.path(), dir.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const std::string log = logs_ / "run";
    const Started run = start(dir.path(), params, log);
    std::this_thread::sleep_for(delay);
    kill(run.pid, signal);
    const int level = wait_for(run.pid);
    ++signals_sent;
    const std::string what = std::string(strsignal(signal)) + " after " + std::to_string(delay.count()) + " us, " +
                             (params.size() > 1 ? params[1] : "no backups");
    const std::map<std::string, std::string> now = contents(dir.path());
    for (const auto& [name, bytes] : before_) {
      if (name == "PLIX.CFG") continue;
      const auto it = now.find(name);
      ASSERT_NE(it, now.end()) << name << " is gone, " << what;
      const bool whole = it->second == bytes || it->second == after.at(name);
      // A repacked archive need not be the reference's byte for byte.
      const bool repacked = name.ends_with(".zip") && it->second != bytes &&
                            run_in_shell(dir.path(), "unzip -tqq " + name + " >/dev/null 2>&1", {{"PATH", "/usr/bin:/bin"}}).status == 0;
      EXPECT_TRUE(whole || repacked) << name << " holds neither its old nor its stamped bytes, " << what;
    }
    for (const auto& [name, bytes] : now) {
      if (before_.count(name) != 0) continue;
      if (is_work_name(name)) {
        if (signal != SIGKILL) ADD_FAILURE() << name << " left, " << what << "\n" << read_text(log);
        continue;
      }
      // A backup is a whole old module or archive.
      bool any_original = false;
      for (const auto& [original, old] : before_) any_original = any_original || bytes == old;
      EXPECT_TRUE(any_original) << name << " is no whole old file, " << what;
    }
    if (fs::exists(dir / "PLIXTMP.$$$") && signal != SIGKILL) ADD_FAILURE() << "PLIXTMP.$$$ left, " << what;
    // Done before the signal came, stopped by it, or ended by it before the
    // program had begun to listen (nothing was touched yet).
    if (signal != SIGKILL) {
      EXPECT_TRUE(level == 0 || level == 128 + signal || level == -signal)
          << "exit level " << level << ", " << what << "\n" << read_text(log);
    }
  }

  TempDir original_;
  TempDir logs_;
  bool archives_ = false;
  std::map<std::string, std::string> before_;
  int signals_sent = 0;
};

TEST_F(Interruption, EverySignalAtManyPointsLeavesEveryFileWhole) {
  if (!archives_) std::cout << "[ note ] no archiver programs or zip here: modules only\n";
  for (const std::vector<std::string>& params :
       {std::vector<std::string>{"*.*"}, std::vector<std::string>{"*.*", "/B"}, std::vector<std::string>{"*.*", "/S"}}) {
    std::chrono::microseconds took{};
    const std::map<std::string, std::string> after = stamped(params, &took);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
      for (int step = 0; step < 10; ++step) check(signal, params, took * step / 10, after);
    }
  }
  std::cout << "[ note ] " << signals_sent << " signals sent\n";
}

// The log shows what was done: each file's lines reach a pipe or a file
// before the next file is begun.
TEST_F(Interruption, TheLogOfAStoppedRunShowsEveryFileDone) {
  std::chrono::microseconds took{};
  stamped({"*.*"}, &took);
  TempDir dir;
  fs::copy(original_.path(), dir.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const std::string log = logs_ / "killed";
  const Started run = start(dir.path(), {"*.*"}, log);
  std::this_thread::sleep_for(took * 3 / 4);
  kill(run.pid, SIGKILL);
  wait_for(run.pid);
  const std::map<std::string, std::string> now = contents(dir.path());
  size_t changed = 0;
  for (const auto& [name, bytes] : before_) changed += now.count(name) != 0 && now.at(name) != bytes ? 1 : 0;
  // Every module changed was reported done before the kill, but the one
  // whose report the kill may have cut off.
  EXPECT_GT(changed, 0u);
  EXPECT_GE(count_of(read_text(log), "OK !!") + 1, changed) << read_text(log);
}

}  // namespace
}  // namespace plix::testing
