#include "platform/process_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/alias_handover_posix.h"
#include "platform/dos_errors_posix.h"
#include "platform/file_system.h"
#include "platform/interruption.h"

extern char** environ;

namespace plix {

namespace {

constexpr uint16_t kEndedByCtrlC = 0x100;
constexpr uint16_t kEndedOtherwise = 0x200;

ChildResult not_started(int dos_error_number) {
  ChildResult r;
  r.error = dos_error_number;
  return r;
}

// The tail as the child's arguments: `\` becomes `/`, and a run of blanks
// separates two arguments.
std::vector<std::string> split_tail(std::string_view tail) {
  std::vector<std::string> args;
  std::string arg;
  for (char c : tail) {
    if (c == ' ') {
      if (!arg.empty()) args.push_back(std::move(arg));
      arg.clear();
    } else {
      arg += c == '\\' ? '/' : c;
    }
  }
  if (!arg.empty()) args.push_back(std::move(arg));
  return args;
}

// The signals that ask the program to stop; while a child runs, each is
// passed on to the child's process group.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// How long a child ended at its time limit has to clean up before it is
// killed.
constexpr int kGraceSeconds = 5;

bool is_stop_signal(int signal) {
  for (int s : kStopSignals) {
    if (s == signal) return true;
  }
  return false;
}

// While a child runs, the program does nothing but wait for it: the stop
// signals and the child's end are held and taken one by one, so that none
// is missed between two looks, and SIGQUIT is ignored, as with system(3).
class ChildSignals {
 public:
  ChildSignals() {
    sigset_t held = waited();
    ::sigprocmask(SIG_BLOCK, &held, &saved_mask_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGQUIT, &ignore, &saved_quit_);
  }
  // A stop signal still held now reaches the program's own handler.
  ~ChildSignals() {
    ::sigaction(SIGQUIT, &saved_quit_, nullptr);
    ::sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
  }
  ChildSignals(const ChildSignals&) = delete;
  ChildSignals& operator=(const ChildSignals&) = delete;

  static sigset_t waited() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kStopSignals) sigaddset(&set, s);
    sigaddset(&set, SIGCHLD);
    return set;
  }
  const sigset_t* saved_mask() const { return &saved_mask_; }

 private:
  sigset_t saved_mask_{};
  struct sigaction saved_quit_ {};
};

// In the child between fork and exec: only async-signal-safe calls. The
// child starts with default dispositions (SIGPIPE too, which the program
// itself ignores) and the program's signal mask, in a process group of its
// own, so that a signal meant for it and whatever it starts reaches them
// all and never the program's callers. That group is in the background of
// a terminal: writing its lines there must not stop it (SIGTTOU), and a
// read from the terminal fails instead (SIGTTIN).
[[noreturn]] void exec_child(const char* path, char* const* argv, char* const* envp, int report_fd,
                             const sigset_t* mask) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP}) ::sigaction(sig, &dfl, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int sig : {SIGTTOU, SIGTTIN}) ::sigaction(sig, &ignore, nullptr);
  ::setpgid(0, 0);
  ::sigprocmask(SIG_SETMASK, mask, nullptr);
  ::execve(path, argv, envp);
  const int e = errno;
  ssize_t ignored = ::write(report_fd, &e, sizeof e);
  (void)ignored;
  ::_exit(127);
}

timespec now() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return t;
}

timespec after(timespec t, long seconds) {
  t.tv_sec += seconds;
  return t;
}

// The time from now to `until`, never negative.
timespec until_then(const timespec& until) {
  const timespec t = now();
  timespec left{until.tv_sec - t.tv_sec, until.tv_nsec - t.tv_nsec};
  if (left.tv_nsec < 0) {
    left.tv_nsec += 1000000000L;
    --left.tv_sec;
  }
  if (left.tv_sec < 0) left = timespec{0, 0};
  return left;
}

// Waits for the child in the process group `pid`. A stop signal meanwhile
// is noted as a request to stop and passed on; at the time limit the group
// is asked to end (SIGTERM), and killed when it has not after the grace.
// False when the child cannot be waited for.
bool wait_for_child(pid_t pid, unsigned time_limit, int* status, bool* timed_out) {
  const sigset_t waited = ChildSignals::waited();
  timespec deadline = after(now(), static_cast<long>(time_limit));
  bool ending = false;
  for (;;) {
    const pid_t r = ::waitpid(pid, status, WNOHANG);
    if (r == pid) return true;
    if (r < 0 && errno != EINTR) return false;
    timespec left{};
    if (time_limit != 0) left = until_then(deadline);
    siginfo_t info;
    const int signal = ::sigtimedwait(&waited, &info, time_limit != 0 ? &left : nullptr);
    if (is_stop_signal(signal)) {
      request_stop(signal);
      ::kill(-pid, signal);
    } else if (signal < 0 && errno == EAGAIN) {
      if (!ending) {
        *timed_out = true;
        ending = true;
        ::kill(-pid, SIGTERM);
        ::kill(-pid, SIGCONT);  // a stopped child must run to end
        deadline = after(now(), kGraceSeconds);
      } else {
        ::kill(-pid, SIGKILL);
        deadline = after(now(), kGraceSeconds);
      }
    }
  }
}

uint16_t exit_word(int status) {
  if (WIFEXITED(status)) return static_cast<uint16_t>(WEXITSTATUS(status) & 0xFF);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) return kEndedByCtrlC;
  return kEndedOtherwise;
}

}  // namespace

std::string PosixProcess::path_variable() {
  const char* path = std::getenv("PATH");
  std::string dos = path ? path : "";
  for (char& c : dos) {
    if (c == ':') c = ';';
  }
  return dos;
}

// $XDG_CONFIG_HOME/plix/, or ~/.config/plix/ when it is unset; a relative
// XDG_CONFIG_HOME is not used, as the XDG rules say.
std::string PosixProcess::user_config_dir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/plix/";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.config/plix/";
  return std::string();
}

ChildResult PosixProcess::run_child(std::string_view program, std::string_view tail, unsigned time_limit) {
  const std::string path = names_.resolve(program).path();
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return not_started(dos_error(errno));
  if (!S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0) return not_started(kDosAccessDenied);

  std::vector<std::string> args = split_tail(tail);
  args.insert(args.begin(), path);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The child sees the program's environment, and the aliases shown so far
  // so that it reaches every file by the name the program gave it.
  const std::string tables = names_.share_aliases();
  struct RemoveTables {
    const std::string& path;
    ~RemoveTables() {
      if (!path.empty()) ::unlink(path.c_str());
    }
  } remove_tables{tables};
  const std::string variable = shared_alias_tables_variable();
  std::string setting = variable + "=" + tables;
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).substr(0, variable.size() + 1) != setting.substr(0, variable.size() + 1)) envp.push_back(*e);
  }
  if (!tables.empty()) envp.push_back(setting.data());
  envp.push_back(nullptr);

  // The exec error comes back through a pipe that closes on a good exec, so
  // a child that could not start is told apart from every exit word.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return not_started(dos_error(errno));
  ChildSignals signals;
  const pid_t pid = ::fork();
  if (pid == 0) exec_child(path.c_str(), argv.data(), envp.data(), report[1], signals.saved_mask());
  const int fork_error = errno;
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    return not_started(dos_error(fork_error));
  }
  // Here too, so that the group exists before either side signals it.
  ::setpgid(pid, pid);
  // A request to stop that came just before is the child's as well.
  if (const int signal = stop_requested()) ::kill(-pid, signal);
  int exec_error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);

  int status = 0;
  ChildResult r;
  if (!wait_for_child(pid, time_limit, &status, &r.timed_out)) return not_started(dos_error(errno));
  // The child may have made, renamed or removed any entry.
  names_.forget_listings();
  if (got == static_cast<ssize_t>(sizeof exec_error)) return not_started(dos_error(exec_error));
  r.started = true;
  r.exit_word = exit_word(status);
  return r;
}

int PosixProcess::close_handle(int handle) {
  return (::close(handle) != 0 && errno != EINTR) ? dos_error(errno) : kDosOk;
}

int PosixProcess::duplicate_handle(int handle) { return ::dup(handle); }

int PosixProcess::force_duplicate(int handle, int target) {
  return ::dup2(handle, target) < 0 ? dos_error(errno) : kDosOk;
}

}  // namespace plix
