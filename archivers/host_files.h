// Host file work of the archiver programs: private directories, moving
// unpacked members out flat, and renames that never replace. Every
// function returns 0 or an errno value; none follows a symbolic link it
// did not get from the user.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace plix::archivers {

// `path` as an absolute host path, so that it still names the same place
// from a tool's working directory.
std::string absolute(const std::string& path);

// A directory made fresh inside `parent` (mode 0700), removed with all it
// holds when the object goes.
class PrivateDir {
 public:
  PrivateDir() = default;
  ~PrivateDir();
  PrivateDir(const PrivateDir&) = delete;
  PrivateDir& operator=(const PrivateDir&) = delete;

  int make_in(const std::string& parent);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Removes a file, or a directory with everything below it, never through
// a link.
int remove_tree(const std::string& path);

// What flattening did.
struct Placed {
  std::vector<std::string> names;  // host names given in the target (paths in a tree), in the order placed
  std::vector<std::string> folders;  // folders made in the target, with place_tree()
  int dropped = 0;                 // links, devices, FIFOs, sockets, files of several names
  int renamed = 0;                 // placed under a numbered name, theirs being taken
  int unselected = 0;              // regular files no mask took
};

// Moves every regular file of one name found below `from` into `target`
// under its base name, with mode `mode`: in each directory its files in
// byte order, then its subdirectories, so that a member nearer the top
// keeps its name. A name already taken in the target gets the first free "-2",
// "-3", ... before its extension: nothing is ever replaced. `masks` (DOS
// wildcards, matched against the name in upper case) select; empty takes
// all. On failure the files placed so far are taken out of the target
// again.
int flatten(const std::string& from, const std::string& target, const std::vector<std::string>& masks,
            mode_t mode, Placed* placed);

// Moves every regular file of one name found below `from` into `target`
// at the same path, folders and all, never replacing anything: the tree
// comes back as the archive holds it. `exact` gives, for a path as the tool
// made it, the path the archive names (a tool that changed the letter case
// of a name); a path not in it stays as made. With `exact_folders` the
// folders made are those the files need and those of `folders` (the
// archive's folder entries); without, every folder the tool made, empty
// ones too. Files keep the tool's mode, readable and writable by the
// owner, without set-id bits; `placed->folders` are the folders made.
struct TreeNames {
  std::map<std::string, std::string> exact;
  bool exact_folders = false;
  std::vector<std::string> folders;
};
int place_tree(const std::string& from, const std::string& target, const std::vector<std::string>& masks,
               const TreeNames& names, Placed* placed);

// Takes what place_tree() or flatten() placed out of `target` again.
void take_back(const std::string& target, Placed* placed);

// How many entries other than directories lie below `dir`.
int count_files(const std::string& dir, size_t* count);

// rename(2) that fails with EEXIST instead of replacing.
int rename_no_replace(const std::string& from, const std::string& to);

// A copy of the regular file `from`, with its time, at the new name `to`.
int copy_file(const std::string& from, const std::string& to);

// A second name for a file (a hard link, or a copy where the file system
// has none); `to` must not exist.
int link_or_copy(const std::string& from, const std::string& to);

// Whether the file system of `dir` has run out of room, or a tool's output
// says it did: the sign that a tool without codes of its own failed for a
// full disk.
bool out_of_space(const std::string& dir, const std::string& tool_output);

// The mode a new file gets under the current umask (0666 masked).
mode_t new_file_mode();

}  // namespace plix::archivers
