// The file system of a dry run: every file is read as it is on the real
// one, but every change (a file made or written, a rename, a second name, a
// removal, a date or attribute set) is kept here and never reaches it, so
// that the steps of a run, the stampers among them, run as they do for real
// and see their own changes, while the disk stays as it was.
//
// The archive work names are the exception: the work directory PLIXTMP.$$$
// and everything in it, the archive copy PLIXARC.$$$ and the archive's
// record PLIXINF.$$$ are real, as the archiver programs that run as children
// see the real disk. Archive processing keeps its dry run to them.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/forwarding_file_system.h"

namespace plix {

class DryRunFileSystem : public ForwardingFileSystem {
 public:
  explicit DryRunFileSystem(FileSystem& real) : ForwardingFileSystem(real) {}

  // Whether a path is one of the archive work names, which are real.
  static bool is_work_name(std::string_view path);

  std::vector<DirEntry> find(std::string_view pattern, uint8_t mask) override;
  int get_attributes(std::string_view path, uint8_t* attr) override;
  int set_attributes(std::string_view path, uint8_t attr) override;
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
  int take_owner_of(Handle work, Handle model) override;
  int remove(std::string_view path) override;
  int rename(std::string_view from, std::string_view to) override;
  int link(std::string_view existing, std::string_view new_name) override;
  int take_place(std::string_view work, std::string_view target, std::string_view model) override;
  int make_dir(std::string_view path) override;
  int remove_dir(std::string_view path) override;
  int own_directory(std::string_view path) override;
  int remove_tree(std::string_view path) override;
  int identify(std::string_view path, FileId* id) override;
  std::string host_spelling(std::string_view path) override;
  int respell(std::string_view path, std::string_view spelling) override;

 private:
  // A name's place: its directory's identity and the name in upper case.
  using Key = std::pair<std::pair<uint64_t, uint64_t>, std::string>;

  // What a name holds here, where it differs from the real disk: nothing,
  // a real file (as it was), or a file this run wrote, whose bytes are
  // counted, not kept.
  struct Node {
    bool gone = false;
    std::string source;  // the real file's path; "" for a file written here
    uint64_t size = 0;
    uint8_t attr = 0;
    uint32_t time = 0;
    FileId id;
    std::string spelling;  // the host's spelling of the name; "" for the DOS name
  };

  struct OpenFile {
    Key key;
    uint64_t pos = 0;
  };

  // The key of a path; false when its directory is not there.
  bool key_of(std::string_view path, Key* key);
  // The node of a path, or nullptr where the real disk holds the truth.
  Node* node_of(std::string_view path);
  // The node of an existing file, made from the real one when there is none
  // yet; nullptr when no file has the name.
  Node* file_node(std::string_view path);
  bool exists(std::string_view path);
  OpenFile* open_file(Handle h);
  DirEntry entry_of(const std::string& name, const Node& node) const;

  std::map<Key, Node> nodes_;
  std::map<std::string, std::pair<uint64_t, uint64_t>, std::less<>> dirs_;  // directory identities by path
  std::map<Handle, OpenFile> open_;  // the files written here
  std::map<Handle, Key> reading_;    // real files read by a name of this run's
  Handle next_handle_ = 1 << 24;
  uint64_t next_inode_ = 1;
};

}  // namespace plix
