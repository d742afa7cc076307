// plix_bench_measure [-C DIR] [-o FILE] COMMAND ARGS...: runs the command
// (in DIR, its output into FILE, else /dev/null) and prints one line:
//
//   wall_s user_s sys_s maxrss_kib rchar wchar syscr syscw exit
//
// The byte and call counts are the child's /proc/<pid>/io, read while it is
// a zombie (after it ended, before it is reaped); the times and the peak
// resident memory are from wait4(), so nothing of this program is counted.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

namespace {

std::map<std::string, unsigned long long> read_io(pid_t pid) {
  std::map<std::string, unsigned long long> io;
  const std::string path = "/proc/" + std::to_string(pid) + "/io";
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return io;
  char key[64];
  unsigned long long value = 0;
  while (std::fscanf(f, "%63[^:]: %llu\n", key, &value) == 2) io[key] = value;
  std::fclose(f);
  return io;
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

int usage() {
  std::fprintf(stderr, "usage: plix_bench_measure [-C DIR] [-o FILE] COMMAND ARGS...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* dir = nullptr;
  const char* out = "/dev/null";
  int first = 1;
  for (; first + 1 < argc && argv[first][0] == '-'; first += 2) {
    if (std::strcmp(argv[first], "-C") == 0) {
      dir = argv[first + 1];
    } else if (std::strcmp(argv[first], "-o") == 0) {
      out = argv[first + 1];
    } else {
      return usage();
    }
  }
  if (first >= argc) return usage();

  const int out_fd = ::open(out, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out_fd < 0) {
    std::perror(out);
    return 2;
  }
  timespec start{};
  timespec end{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("fork");
    return 2;
  }
  if (pid == 0) {
    if (dir != nullptr && ::chdir(dir) != 0) _exit(126);
    ::dup2(out_fd, 1);
    ::execvp(argv[first], argv + first);
    _exit(127);
  }
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  ::clock_gettime(CLOCK_MONOTONIC, &end);
  std::map<std::string, unsigned long long> io = read_io(pid);
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  const double wall = static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
  const int exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.6f %.6f %.6f %ld %llu %llu %llu %llu %d\n", wall, seconds(usage.ru_utime), seconds(usage.ru_stime),
              usage.ru_maxrss, io["rchar"], io["wchar"], io["syscr"], io["syscw"], exit_code);
  return 0;
}
