// plix_bench_safe_copy [--no-sync] [--as-plix] [--] FILE...: rewrites every
// file the least a crash-safe rewrite costs, the yardstick for stamping: its
// bytes are copied into a new file in the same directory, which is put on
// stable storage and renamed over the old one. With --no-sync the new file is
// not synced, to tell what the syncing costs. With --as-plix it also makes
// the calls that plix's own guarantees add to each file, and nothing else:
// a look at each name before the first file (the folder's listing), a look
// at the folder before each file (another program's change is seen), the
// new file made private and given the old one's mode once written, its old
// date and its owner checked, and a line of log written out per file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kBlock = 128 * 1024;  // what cp reads and writes at a time

bool write_all(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

struct Calls {
  bool sync = true;
  bool as_plix = false;
};

bool rewrite(const std::string& path, const Calls& calls, std::vector<char>& buffer) {
  const bool sync = calls.sync;
  const size_t slash = path.rfind('/');
  const std::string temp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".safe-copy.tmp";
  struct stat folder;
  if (calls.as_plix && ::stat(slash == std::string::npos ? "." : path.substr(0, slash + 1).c_str(), &folder) != 0) {
    return false;
  }
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  if (::fstat(in, &st) != 0) {
    ::close(in);
    return false;
  }
  const int out =
      ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, calls.as_plix ? 0600 : st.st_mode & 07777);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  // plix knows the size from the open and asks for no end beyond it.
  off_t left = st.st_size;
  for (; !calls.as_plix || left > 0;) {
    const ssize_t r = ::read(in, buffer.data(), buffer.size());
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      ok = r == 0;
      break;
    }
    if (!write_all(out, buffer.data(), static_cast<size_t>(r))) {
      ok = false;
      break;
    }
    left -= r;
  }
  if (ok && calls.as_plix) {
    const timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    struct stat made;
    ok = ::futimens(out, times) == 0 && ::fstat(out, &made) == 0 && ::fchmod(out, st.st_mode & 07777) == 0;
  }
  ::close(in);
  if (ok && sync) ok = ::fsync(out) == 0;
  ok = ::close(out) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  if (ok && calls.as_plix) {
    const std::string line = "Processing: " + path + " ... OK !!\n";
    ok = write_all(STDOUT_FILENO, line.data(), line.size());
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Calls calls;
  int first = 1;
  for (; first < argc && argv[first][0] == '-'; ++first) {
    if (std::strcmp(argv[first], "--no-sync") == 0) {
      calls.sync = false;
    } else if (std::strcmp(argv[first], "--as-plix") == 0) {
      calls.as_plix = true;
    } else if (std::strcmp(argv[first], "--") == 0) {
      ++first;
      break;
    } else {
      std::fprintf(stderr, "usage: plix_bench_safe_copy [--no-sync] [--as-plix] [--] FILE...\n");
      return 2;
    }
  }
  std::vector<char> buffer(kBlock);
  int failed = 0;
  if (calls.as_plix) {
    struct stat st;
    for (int i = first; i < argc; ++i) ::lstat(argv[i], &st);
  }
  for (int i = first; i < argc; ++i) {
    if (!rewrite(argv[i], calls, buffer)) {
      std::fprintf(stderr, "plix_bench_safe_copy: %s: %s\n", argv[i], std::strerror(errno));
      failed = 1;
    }
  }
  return failed;
}
