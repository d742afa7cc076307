// A file system held in memory, for tests and fuzzing: DOS names only (8.3,
// compared in upper case), one drive whose root is the current directory,
// files with several names (link), open files that outlive their names, and
// a clock that dates what is written. As on the host, a name that is taken
// is never opened for writing. Hosts spell names as DOS does here, so
// dos_path_of gives the text as typed and respell changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace plix::testing {

class MemoryFileSystem : public FileSystem {
 public:
  using Bytes = std::vector<uint8_t>;

  // 1 June 1994, 12:00:00, packed.
  static constexpr uint32_t kDefaultClock = (uint32_t{(1994 - 1980) << 9 | 6 << 5 | 1} << 16) | (12 << 11);

  MemoryFileSystem();

  // Setting up and looking in, for the test. Paths are DOS paths; the
  // directory must exist. True when it was done.
  bool put_file(std::string_view path, const Bytes& bytes, uint8_t attr = kAttrArchive);
  bool put_file(std::string_view path, std::string_view text, uint8_t attr = kAttrArchive);
  // The bytes of a file, or nothing when no file has that name.
  std::optional<Bytes> file(std::string_view path) const;
  // The names in a directory ("" for the root), sorted, without "." and "..".
  std::vector<std::string> names(std::string_view dir) const;
  // Handles not closed yet.
  size_t open_handles() const { return handles_.size(); }
  // The packed date and time given to files made or written from now on.
  void set_clock(uint32_t packed) { clock_ = packed; }

  std::vector<DirEntry> find(std::string_view pattern, uint8_t mask) override;
  int get_attributes(std::string_view path, uint8_t* attr) override;
  int set_attributes(std::string_view path, uint8_t attr) override;
  // One owner here: every existing file may be written.
  int may_write(std::string_view path, bool* allowed) override;
  int open_read(std::string_view path, Handle* h) override;
  int create(std::string_view path, Handle* h) override;
  int read(Handle h, void* buf, size_t n, size_t* got) override;
  int write(Handle h, const void* buf, size_t n, size_t* put) override;
  int seek(Handle h, uint64_t pos) override;
  int tell(Handle h, uint64_t* pos) override;
  int size(Handle h, uint64_t* size) override;
  int flush(Handle h) override;
  int close(Handle h) override;
  int get_time(Handle h, uint32_t* packed) override;
  int set_time(Handle h, uint32_t packed) override;
  int remove(std::string_view path) override;
  int rename(std::string_view from, std::string_view to) override;
  int link(std::string_view existing, std::string_view new_name) override;
  int take_place(std::string_view work, std::string_view target, std::string_view model) override;
  int make_dir(std::string_view path) override;
  int remove_dir(std::string_view path) override;
  // One owner here: every directory is the process's own.
  int own_directory(std::string_view path) override;
  int remove_tree(std::string_view path) override;
  int identify(std::string_view path, FileId* id) override;
  std::string dos_path_of(std::string_view typed) override;
  std::string host_spelling(std::string_view path) override;
  int respell(std::string_view path, std::string_view spelling) override;

 private:
  // A file or a directory; a file may have several names.
  struct Node {
    bool directory = false;
    uint8_t attr = 0;  // kAttrDirectory is kept for directories
    uint32_t time = 0;
    uint64_t inode = 0;
    Bytes data;
    std::map<std::string, std::shared_ptr<Node>> entries;  // by upper-case name
    std::weak_ptr<Node> parent;  // empty for the root
  };
  struct OpenFile {
    std::shared_ptr<Node> node;
    uint64_t pos = 0;
    bool writing = false;
  };
  // A path as the directory it is in and its last component.
  struct Place {
    int error = kDosOk;  // kDosPathNotFound when a directory on the way is missing
    std::shared_ptr<Node> dir;
    std::string name;  // upper case; "" when the path names a directory itself
    std::shared_ptr<Node> node() const;
  };

  Place locate(std::string_view path) const;
  // The node a path names (directories too), or the DOS error.
  int node_of(std::string_view path, std::shared_ptr<Node>* node) const;
  std::shared_ptr<Node> new_node(bool directory, uint8_t attr);
  OpenFile* open_file(Handle h);
  DirEntry entry_of(const std::string& name, const Node& node) const;

  std::shared_ptr<Node> root_;
  std::map<Handle, OpenFile> handles_;
  Handle next_handle_ = 5;  // 0 to 4 are the standard handles on DOS
  uint64_t next_inode_ = 1;
  uint32_t clock_ = kDefaultClock;
};

}  // namespace plix::testing
