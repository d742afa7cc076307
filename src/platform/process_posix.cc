#include "platform/process_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/file_system.h"
#include "platform/file_system_posix.h"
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

void note_stop(int signal) { request_stop(signal); }

// While a child runs, Ctrl-C ends the child and not the program, as with
// system(3): SIGQUIT is ignored, and SIGINT only noted, so that the
// program lives on to restore the archive and then stops.
class ChildSignals {
 public:
  ChildSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction note {};
    note.sa_handler = note_stop;
    sigemptyset(&note.sa_mask);
    ::sigaction(SIGINT, &note, &saved_int_);
    ::sigaction(SIGQUIT, &ignore, &saved_quit_);
  }
  ~ChildSignals() {
    ::sigaction(SIGINT, &saved_int_, nullptr);
    ::sigaction(SIGQUIT, &saved_quit_, nullptr);
  }
  ChildSignals(const ChildSignals&) = delete;
  ChildSignals& operator=(const ChildSignals&) = delete;

 private:
  struct sigaction saved_int_ {};
  struct sigaction saved_quit_ {};
};

// In the child between fork and exec: only async-signal-safe calls. The
// child starts with default dispositions (SIGPIPE too, which the program
// itself ignores).
[[noreturn]] void exec_child(const char* path, char* const* argv, char* const* envp, int report_fd) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE}) ::sigaction(sig, &dfl, nullptr);
  ::execve(path, argv, envp);
  const int e = errno;
  ssize_t ignored = ::write(report_fd, &e, sizeof e);
  (void)ignored;
  ::_exit(127);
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

ChildResult PosixProcess::run_child(std::string_view program, std::string_view tail) {
  const std::string path = resolve_dos_path(program).path();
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
  const std::string tables = share_alias_tables();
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
  if (pid == 0) exec_child(path.c_str(), argv.data(), envp.data(), report[1]);
  const int fork_error = errno;
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    return not_started(dos_error(fork_error));
  }
  int exec_error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return not_started(dos_error(errno));
  }
  // The child may have made, renamed or removed any entry.
  forget_directory_listings();
  if (got == static_cast<ssize_t>(sizeof exec_error)) return not_started(dos_error(exec_error));
  ChildResult r;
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
