// Host directory trees walked and removed without following a link, and
// renames that never replace: what the file system and the archiver
// programs share. Every function returns 0 or an errno value.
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

// rename(2) from `from` in the directory `from_dir` to `to` in `to_dir`
// (AT_FDCWD for paths) that fails with EEXIST instead of replacing
// anything. A file system without RENAME_NOREPLACE gets a hard link and
// the old name's removal; where that removal fails the new name goes
// again, so that the file keeps one name.
int rename_no_replace_at(int from_dir, const std::string& from, int to_dir, const std::string& to);

}  // namespace plix
