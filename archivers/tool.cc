/*
 * Runs an external archiver to its end and reports how it ended and what it wrote. run_tool spawns
 * the child with prepared descriptors, environment and signal state, wait_for collects its status,
 * and read_back fetches its output from a memory file. Termination signals are taken synchronously
 * while blocked, and the first one is remembered in `requested`, which end_program later uses to
 * end the program. hold_termination_signals has to run before any tool starts, because both the
 * waiting and the polling rely on those signals being blocked.
 */
#include "archivers/tool.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace plix::archivers {

namespace {

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr size_t kOutputKept = 8192;

// Variables through which a user's settings would add options of their own
// to the tools.
constexpr const char* kToolOptionVariables[] = {"ARJ_SW", "UNZIP", "UNZIPOPT", "ZIP", "ZIPOPT"};

// The first termination signal taken, 0 until then; later ones do not replace it. No handler
// writes it, only ordinary code that has fetched a blocked signal, so a plain int is enough.
int requested = 0;

sigset_t termination_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kTerminationSignals) sigaddset(&set, sig);
  return set;
}

void note_request(int sig) {
  if (requested == 0) requested = sig;
}

// A descriptor kept clear of 0 to 3, so that handing it to the tool as one
// of them is a real dup2 (which also clears close-on-exec).
class Fd {
 public:
  Fd() = default;
  // A failed open (-1) is kept as it is, so callers test get() < 0; a descriptor from 0 to 3 is
  // replaced by a duplicate numbered 10 or higher.
  explicit Fd(int fd) : fd_(fd < 0 || fd > 3 ? fd : move_up(fd)) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  static int move_up(int fd) {
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return high;
  }
  int fd_ = -1;
};

std::string variable_name(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// An entry in `extra` displaces the inherited one of the same name: with LC_ALL=C.UTF-8 given, the
// user's LC_ALL is dropped, so the tool never sees two.
std::vector<std::string> tool_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = variable_name(entry);
    bool dropped = false;
    for (const char* v : kToolOptionVariables) dropped = dropped || name == v;
    for (const std::string& x : extra) dropped = dropped || name == variable_name(x);
    if (!dropped) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// The result points into `strings`, which must outlive it and stay unchanged until the spawn; the
// closing null ends the vector as exec requires.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

std::string read_back(int fd, bool whole) {
  std::string out;
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size <= 0) return out;
  // Only the tail is kept unless all is wanted: of 10000 bytes, reading starts at 1808 and returns
  // the last 8192.
  const off_t from = !whole && size > static_cast<off_t>(kOutputKept) ? size - static_cast<off_t>(kOutputKept) : 0;
  out.resize(static_cast<size_t>(size - from));
  size_t got = 0;
  while (got < out.size()) {
    const ssize_t r = ::pread(fd, out.data() + got, out.size() - got, from + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  out.resize(got);
  return out;
}

// Waits for the tool; a termination signal meanwhile goes on to it, since
// in its own session it does not get the terminal's.
int wait_for(pid_t pid) {
  sigset_t waited = termination_set();
  sigaddset(&waited, SIGCHLD);
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0 && errno != EINTR) return 0xFF00;  // read as exit code 255, never success
    siginfo_t info;
    // SIGCHLD is blocked as well, so a child that ends between waitpid and this call leaves it
    // pending and the wait returns at once instead of hanging.
    const int sig = ::sigwaitinfo(&waited, &info);
    if (sig > 0 && sig != SIGCHLD) {
      note_request(sig);
      ::kill(pid, sig);
    }
  }
}

}  // namespace

void hold_termination_signals() {
  sigset_t held = termination_set();
  sigaddset(&held, SIGCHLD);
  ::sigprocmask(SIG_BLOCK, &held, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

int termination_requested() {
  sigset_t set = termination_set();
  // A zero timeout makes this a poll: it takes at most one pending signal and never waits.
  const timespec now{0, 0};
  siginfo_t info;
  const int sig = ::sigtimedwait(&set, &info, &now);
  if (sig > 0) note_request(sig);
  return requested;
}

ToolRun run_tool(const ToolCall& call) {
  ToolRun run;
  // A memory file, unlike a pipe, cannot fill up and stall the tool while wait_for sleeps without
  // reading.
  Fd output(::memfd_create("tool-output", MFD_CLOEXEC));
  Fd null(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (output.get() < 0 || null.get() < 0) {
    run.spawn_error = errno;
    return run;
  }
  // Our own descriptors are close-on-exec, so the tool gets only these.
  Fd input(call.stdin_fd >= 0 ? ::fcntl(call.stdin_fd, F_DUPFD_CLOEXEC, 10) : -1);
  Fd extra(call.fd3 >= 0 ? ::fcntl(call.fd3, F_DUPFD_CLOEXEC, 10) : -1);
  if ((call.stdin_fd >= 0 && input.get() < 0) || (call.fd3 >= 0 && extra.get() < 0)) {
    run.spawn_error = errno;
    return run;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, call.cwd.c_str());
  posix_spawn_file_actions_adddup2(&actions, input.get() >= 0 ? input.get() : null.get(), 0);
  posix_spawn_file_actions_adddup2(&actions, output.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, output.get(), 2);
  if (extra.get() >= 0) posix_spawn_file_actions_adddup2(&actions, extra.get(), 3);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults = termination_set();
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  // Blocked and ignored signals are inherited across exec; without this reset the tool would
  // ignore the termination signals passed on to it.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

  std::vector<std::string> args = call.argv;
  std::vector<std::string> env = tool_environment(call.env);
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);
  pid_t pid = -1;
  const int error = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (error != 0) {
    run.spawn_error = error;
    return run;
  }
  run.started = true;
  const int status = wait_for(pid);
  if (WIFSIGNALED(status)) {
    run.signal = WTERMSIG(status);
  } else {
    run.code = WEXITSTATUS(status);
  }
  run.output = read_back(output.get(), call.whole_output);
  return run;
}

void end_program(int code, int signal) {
  std::fflush(stdout);
  // The call comes first because it may set `requested`; a signal sent to this program outranks
  // the one that ended the tool.
  const int sig = termination_requested() != 0 ? requested : signal;
  if (sig != 0) {
    // Ending as the tool ended, without a core file of our own.
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
  }
  // Reached with no signal to end by, or when the raised one does not terminate the process by
  // default.
  std::exit(code);
}

// Scans backwards, skipping empty pieces, so \r\n counts as one line end: "a\r\n\nb\n" with count
// 2 gives "a", "b", in their original order.
std::vector<std::string> last_lines(std::string_view output, size_t count) {
  std::vector<std::string> lines;
  size_t end = output.size();
  while (end > 0 && lines.size() < count) {
    size_t start = end;
    while (start > 0 && output[start - 1] != '\n' && output[start - 1] != '\r') --start;
    if (start < end) lines.insert(lines.begin(), std::string(output.substr(start, end - start)));
    end = start > 0 ? start - 1 : 0;
  }
  return lines;
}

}  // namespace plix::archivers
