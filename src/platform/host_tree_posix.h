// Host directory trees walked and removed without following a link: what
// the file system's removal of a leftover tree and the archiver programs'
// private directories share. Every function returns 0 or an errno value.
#pragma once

#include <string>
#include <vector>

namespace plix {

// The names in the open directory `dir_fd`, "." and ".." left out, in
// byte order.
int host_names_in(int dir_fd, std::vector<std::string>* names);

// Opens the directory `name` in `parent_fd` for reading its entries, never
// through a link; made readable first, since archive members may carry any
// mode. The descriptor, or -1 with errno set.
int open_host_subdir(int parent_fd, const std::string& name);

// Removes `name` in the directory `parent_fd` (AT_FDCWD for a path): a
// file, or a directory with everything below it. A name that is gone
// already counts as removed.
int remove_host_tree(int parent_fd, const std::string& name);

}  // namespace plix
