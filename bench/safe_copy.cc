// plix_bench_safe_copy [--no-sync] [--] FILE...: rewrites every file the least
// a crash-safe rewrite costs, the yardstick for stamping: its bytes are
// copied into a new file in the same directory, which is put on stable
// storage and renamed over the old one. With --no-sync the new file is not
// synced, to tell what the syncing costs.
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

bool rewrite(const std::string& path, bool sync, std::vector<char>& buffer) {
  const size_t slash = path.rfind('/');
  const std::string temp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".safe-copy.tmp";
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  if (::fstat(in, &st) != 0) {
    ::close(in);
    return false;
  }
  const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  for (;;) {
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
  }
  ::close(in);
  if (ok && sync) ok = ::fsync(out) == 0;
  ok = ::close(out) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  bool sync = true;
  int first = 1;
  for (; first < argc && argv[first][0] == '-'; ++first) {
    if (std::strcmp(argv[first], "--no-sync") == 0) {
      sync = false;
    } else if (std::strcmp(argv[first], "--") == 0) {
      ++first;
      break;
    } else {
      std::fprintf(stderr, "usage: plix_bench_safe_copy [--no-sync] [--] FILE...\n");
      return 2;
    }
  }
  std::vector<char> buffer(kBlock);
  int failed = 0;
  for (int i = first; i < argc; ++i) {
    if (!rewrite(argv[i], sync, buffer)) {
      std::fprintf(stderr, "plix_bench_safe_copy: %s: %s\n", argv[i], std::strerror(errno));
      failed = 1;
    }
  }
  return failed;
}
