/*
 * Moves what a tool unpacked into a target directory, flat or as a tree, and does the copying,
 * linking and counting around it. flatten() and place_tree() open both directories and then work
 * by descriptor and relative name, recursing through the source and noting in Placed what they
 * made, skipped or renamed. That record is also what undoes a failed run, so each name goes into
 * it as soon as the file or folder is in the target.
 */
#include "archivers/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "dos/dos_names.h"
#include "dos/short_names.h"
#include "platform/host_tree_posix.h"

namespace plix::archivers {

namespace {

// Below this much free room a failed tool is taken to have filled the disk.
constexpr unsigned long long kNearlyFull = 1ULL << 20;
constexpr int kMostNumbers = 9999;

// Owns one descriptor and closes it on every way out. A failed open may be handed in as -1;
// callers then read errno before another call can change it.
class DirFd {
 public:
  explicit DirFd(int fd) : fd_(fd) {}
  ~DirFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  DirFd(const DirFd&) = delete;
  DirFd& operator=(const DirFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// For "README.TXT" and 2 the result is "README-2.TXT"; a name without an extension just gets "-2"
// at its end.
std::string numbered(const std::string& name, int n) {
  const HostNameParts parts = split_host_name(name);
  std::string out = std::string(parts.stem) + "-" + std::to_string(n);
  if (!parts.ext.empty()) out.append(".").append(parts.ext);
  return out;
}

bool selected(const std::vector<std::string>& masks, const std::string& name) {
  if (masks.empty()) return true;
  const std::string upper = dos_upper(name);
  return std::any_of(masks.begin(), masks.end(), [&](const std::string& m) { return dos_wildcard_match(m, upper); });
}

struct Flattening {
  int target_fd;
  const std::vector<std::string>& masks;
  mode_t mode;
  Placed* placed;
};

// Tries the plain name first, then "-2" up to "-9999". The rename itself reports a taken name, so
// there is no gap between a test and the move. When all are taken the file is counted as dropped
// and stays in the source, without an error.
int place(Flattening& f, int dir_fd, const std::string& name) {
  for (int n = 1; n <= kMostNumbers; ++n) {
    const std::string candidate = n == 1 ? name : numbered(name, n);
    const int e = rename_no_replace_at(dir_fd, name, f.target_fd, candidate);
    if (e == EEXIST) continue;
    if (e != 0) return e;
    f.placed->names.push_back(candidate);
    if (n > 1) ++f.placed->renamed;
    return 0;
  }
  ++f.placed->dropped;
  return 0;
}

// Files of a directory before its subdirectories, so that a member nearer
// the top keeps its name.
int flatten_dir(Flattening& f, int dir_fd) {
  std::vector<std::string> names;
  if (int e = host_names_in(dir_fd, &names)) return e;
  std::vector<std::string> subdirs;
  for (const std::string& name : names) {
    struct stat st;
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (S_ISDIR(st.st_mode)) {
      subdirs.push_back(name);
    } else if (!S_ISREG(st.st_mode) || st.st_nlink != 1) {
      // A second name of a file may be one the tool made to anything.
      ++f.placed->dropped;
    } else if (!selected(f.masks, name)) {
      ++f.placed->unselected;
    } else {
      // The mode is set before the move, so the file does not show up in the target with the
      // tool's mode.
      if (::fchmodat(dir_fd, name.c_str(), f.mode, 0) != 0) return errno;
      if (int e = place(f, dir_fd, name)) return e;
    }
  }
  for (const std::string& name : subdirs) {
    DirFd sub(open_host_subdir(dir_fd, name));
    if (sub.get() < 0) return errno;
    if (int e = flatten_dir(f, sub.get())) return e;
  }
  return 0;
}

struct TreePlacing {
  int target_fd;
  const std::vector<std::string>& masks;
  const TreeNames& names;
  Placed* placed;
};

std::string exact_path(const TreeNames& names, const std::string& made) {
  const auto it = names.exact.find(made);
  return it == names.exact.end() ? made : it->second;
}

// The folder `path` (with '/') in the target, and each one above it.
int make_folders(TreePlacing& t, const std::string& path) {
  // `at` walks the separators: "A/B" gives "A", then "A/B" when find() returns npos and the loop
  // ends. Folders that were there already are not recorded, so that undoing leaves them alone.
  for (size_t at = 0; at != std::string::npos;) {
    at = path.find('/', at + 1);
    const std::string part = path.substr(0, at);
    if (::mkdirat(t.target_fd, part.c_str(), 0755) == 0) {
      t.placed->folders.push_back(part);
      continue;
    }
    struct stat st;
    if (errno != EEXIST) return errno;
    // The name is taken. Only a real directory will do here, and a link to one gives ENOTDIR.
    if (::fstatat(t.target_fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  }
  return 0;
}

int place_file(TreePlacing& t, int dir_fd, const std::string& name, const std::string& path, const struct stat& st) {
  const size_t cut = path.rfind('/');
  if (cut != std::string::npos) {
    if (int e = make_folders(t, path.substr(0, cut))) return e;
  }
  // Masking with 0777 drops the set-id and sticky bits; the owner's read and write bits are added
  // even if the tool left them off.
  if (::fchmodat(dir_fd, name.c_str(), (st.st_mode & 0777) | S_IRUSR | S_IWUSR, 0) != 0) return errno;
  const int e = rename_no_replace_at(dir_fd, name, t.target_fd, path);
  // Two members of one path (as the archive names them): the one made stays.
  if (e == EEXIST) {
    ++t.placed->dropped;
    return 0;
  }
  if (e != 0) return e;
  t.placed->names.push_back(path);
  return 0;
}

// `made` is the path as the tool wrote it, empty at the top. The recursion goes on with that
// spelling, as the keys of `exact` use it, and only the path in the target is translated.
int place_dir(TreePlacing& t, int dir_fd, const std::string& made) {
  std::vector<std::string> names;
  if (int e = host_names_in(dir_fd, &names)) return e;
  for (const std::string& name : names) {
    const std::string path = made.empty() ? name : made + "/" + name;
    struct stat st;
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (S_ISDIR(st.st_mode)) {
      // With exact folders an empty folder leaves no trace here: files make the folders they need,
      // and place_tree() adds the listed ones afterwards.
      if (!t.names.exact_folders) {
        if (int e = make_folders(t, exact_path(t.names, path))) return e;
      }
      DirFd sub(open_host_subdir(dir_fd, name));
      if (sub.get() < 0) return errno;
      if (int e = place_dir(t, sub.get(), path)) return e;
    } else if (!S_ISREG(st.st_mode) || st.st_nlink != 1) {
      ++t.placed->dropped;
    } else if (!selected(t.masks, name)) {
      ++t.placed->unselected;
    } else if (int e = place_file(t, dir_fd, name, exact_path(t.names, path), st)) {
      return e;
    }
  }
  return 0;
}

int count_at(int dir_fd, size_t* count) {
  std::vector<std::string> names;
  if (int e = host_names_in(dir_fd, &names)) return e;
  for (const std::string& name : names) {
    struct stat st;
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) {
      ++*count;
      continue;
    }
    DirFd sub(open_host_subdir(dir_fd, name));
    if (sub.get() < 0) return errno;
    if (int e = count_at(sub.get(), count)) return e;
  }
  return 0;
}

}  // namespace

int copy_file(const std::string& from, const std::string& to) {
  DirFd in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (in.get() < 0) return errno;
  struct stat st;
  if (::fstat(in.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  DirFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (out.get() < 0) return errno;
  char buf[65536];
  int e = 0;
  for (;;) {
    const ssize_t got = ::read(in.get(), buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      e = got < 0 ? errno : 0;
      break;
    }
    for (ssize_t done = 0; done < got && e == 0;) {
      const ssize_t put = ::write(out.get(), buf + done, static_cast<size_t>(got - done));
      if (put < 0 && errno != EINTR) e = errno;
      if (put > 0) done += put;
    }
    if (e != 0) break;
  }
  // The archive gets the member's own time, as with a hard link.
  const timespec times[2] = {st.st_atim, st.st_mtim};
  // The times are set after the last write, which would otherwise change them.
  if (e == 0 && ::futimens(out.get(), times) != 0) e = errno;
  if (e == 0 && ::fsync(out.get()) != 0) e = errno;
  if (e != 0) ::unlink(to.c_str());
  return e;
}

std::string absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  // Never a path a tool could take for an option.
  if (::getcwd(cwd, sizeof cwd) == nullptr) return path.starts_with('-') ? "./" + path : path;
  if (path.empty() || path == ".") return cwd;
  return std::string(cwd) + "/" + path;
}

PrivateDir::~PrivateDir() {
  if (!path_.empty()) remove_tree(path_);
}

// mkdtemp() fills in the X's in place. `path_` is set only on success, so the destructor removes
// nothing after a failure. Use an object once: a second call would forget the first directory.
int PrivateDir::make_in(const std::string& parent) {
  std::string pattern = absolute(parent) + "/.plix-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return errno;
  path_ = pattern;
  return 0;
}

int remove_tree(const std::string& path) { return remove_host_tree(AT_FDCWD, path); }

int flatten(const std::string& from, const std::string& target, const std::vector<std::string>& masks,
            mode_t mode, Placed* placed) {
  // The target may be reached through a link, as the user named it; the source may not itself be
  // one.
  DirFd target_fd(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (target_fd.get() < 0) return errno;
  DirFd from_fd(::open(from.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (from_fd.get() < 0) return errno;
  Flattening f{target_fd.get(), masks, mode, placed};
  const int e = flatten_dir(f, from_fd.get());
  // Undoing deletes the files, it does not move them back to `from`. The counters keep their
  // values.
  if (e != 0) {
    for (const std::string& name : placed->names) ::unlinkat(target_fd.get(), name.c_str(), 0);
    placed->names.clear();
  }
  return e;
}

int place_tree(const std::string& from, const std::string& target, const std::vector<std::string>& masks,
               const TreeNames& names, Placed* placed) {
  DirFd target_fd(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (target_fd.get() < 0) return errno;
  DirFd from_fd(::open(from.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (from_fd.get() < 0) return errno;
  TreePlacing t{target_fd.get(), masks, names, placed};
  int e = place_dir(t, from_fd.get(), "");
  // Folder entries come last; those the files already needed are found present and passed over.
  for (size_t i = 0; e == 0 && i < names.folders.size(); ++i) e = make_folders(t, names.folders[i]);
  if (e != 0) take_back(target, placed);
  return e;
}

void take_back(const std::string& target, Placed* placed) {
  DirFd target_fd(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (target_fd.get() < 0) return;
  // The files, then the folders, the deepest first.
  for (const std::string& name : placed->names) ::unlinkat(target_fd.get(), name.c_str(), 0);
  // A parent was recorded before its children, so going backwards empties it first. AT_REMOVEDIR
  // fails on a folder that holds anything else, which therefore stays.
  for (auto it = placed->folders.rbegin(); it != placed->folders.rend(); ++it) {
    ::unlinkat(target_fd.get(), it->c_str(), AT_REMOVEDIR);
  }
  placed->names.clear();
  placed->folders.clear();
}

int count_files(const std::string& dir, size_t* count) {
  *count = 0;
  DirFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return errno;
  return count_at(fd.get(), count);
}

int rename_no_replace(const std::string& from, const std::string& to) {
  return rename_no_replace_at(AT_FDCWD, from, AT_FDCWD, to);
}

int link_or_copy(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) return 0;
  // For these errors a copy would not help; others, such as EXDEV between file systems, lead to
  // one.
  if (errno == EEXIST || errno == ENOENT || errno == ENOSPC || errno == EDQUOT) return errno;
  return copy_file(from, to);
}

bool out_of_space(const std::string& dir, const std::string& tool_output) {
  struct statvfs vfs;
  // With 4096-byte blocks, 255 free ones (1,044,480 bytes) count as full and 256 do not.
  if (::statvfs(dir.c_str(), &vfs) == 0 &&
      static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize < kNearlyFull) {
    return true;
  }
  for (int e : {ENOSPC, EDQUOT}) {
    if (tool_output.find(std::strerror(e)) != std::string::npos) return true;
  }
  return false;
}

mode_t new_file_mode() {
  // The umask can be read with this call only by setting it, so it is put back at once. A mask of
  // 022 gives 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace plix::archivers
