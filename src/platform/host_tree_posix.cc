/*
 * Lists, opens, removes and renames entries relative to open directory descriptors.
 * remove_host_tree goes depth first: it opens a directory with open_host_subdir, lists it with
 * host_names_in, calls itself on the names and then removes the emptied directory. The first error
 * ends the walk, so part of the tree may be gone by then.
 */
#include "platform/host_tree_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace plix {

int host_names_in(int dir_fd, std::vector<std::string>* names) {
  // closedir closes the descriptor under the stream, so a duplicate keeps dir_fd open for the
  // caller; the two share one read position, hence the rewind.
  const int own = ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return errno;
  DIR* d = ::fdopendir(own);
  if (d == nullptr) {
    const int e = errno;
    ::close(own);
    return e;
  }
  ::rewinddir(d);
  // readdir returns null both at the end and on an error; only errno tells them apart.
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names->emplace_back(name);
  }
  const int e = errno;
  ::closedir(d);
  std::sort(names->begin(), names->end());
  return e;
}

int open_host_subdir(int parent_fd, const std::string& name) {
  ::fchmodat(parent_fd, name.c_str(), 0700, 0);
  return ::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int remove_host_tree(int parent_fd, const std::string& name) {
  struct stat st;
  if (::fstatat(parent_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(parent_fd, name.c_str(), 0) == 0 ? 0 : errno;
  const int dir = open_host_subdir(parent_fd, name);
  if (dir < 0) return errno;
  std::vector<std::string> names;
  int e = host_names_in(dir, &names);
  for (size_t i = 0; e == 0 && i < names.size(); ++i) e = remove_host_tree(dir, names[i]);
  ::close(dir);
  if (e != 0) return e;
  return ::unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

int rename_no_replace_at(int from_dir, const std::string& from, int to_dir, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(from_dir, from.c_str(), to_dir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // These two can mean that the flag or the call is unsupported, so the link is tried; other
  // errors, EEXIST included, are final.
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // A file system without the flag: a hard link cannot replace anything.
  if (::linkat(from_dir, from.c_str(), to_dir, to.c_str(), 0) != 0) return errno;
  if (::unlinkat(from_dir, from.c_str(), 0) != 0) {
    const int e = errno;
    ::unlinkat(to_dir, to.c_str(), 0);
    return e;
  }
  return 0;
}

}  // namespace plix
