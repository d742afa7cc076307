// The file-system service on a POSIX host, and the two pieces of it the
// process service shares: DOS path resolution and DOS error numbers.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/file_system.h"

namespace plix {

// The DOS error number for a host errno.
int dos_error(int host_errno);

// A DOS path as found on the host. Each component is matched without regard
// to the case of a to z: the exact spelling wins, else the entry it is the
// alias of, else the first match in byte order, else the component is used
// as written.
struct HostPath {
  std::string dir;    // "" for the current directory
  std::string name;   // last component; "" for the root or the current directory
  bool found = true;  // the last component matched an existing entry
  // When not found: the host name an entry made under this path takes (the
  // long stem an alias stands for, or the name in upper case); "" when none
  // may be made there.
  std::string new_name;
  std::string path() const;
};

// `for_new` when the path names something about to be made.
HostPath resolve_dos_path(std::string_view dos_path, bool for_new = false);

// Drops what is known of every directory's entries (after a child process,
// which may have changed them).
void forget_directory_listings();

// The aliases given so far, written to a new private file whose path a
// child process finds in the variable named below; "" when there is nothing
// to hand over or the file cannot be written. The caller removes the file.
std::string share_alias_tables();
const char* shared_alias_tables_variable();

class PosixFileSystem : public FileSystem {
 public:
  // A new view of the host trusts nothing an earlier one listed: relative
  // names such as "." may now stand for another directory, one that can
  // even have the old one's inode and times.
  PosixFileSystem() { forget_directory_listings(); }
  std::vector<DirEntry> find(std::string_view pattern, uint8_t mask) override;
  int get_attributes(std::string_view path, uint8_t* attr) override;
  int set_attributes(std::string_view path, uint8_t attr) override;
  // A mode has no such bit.
  bool keeps_archive_attribute() const override { return false; }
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
  std::string dos_path_of(std::string_view typed) override;
  std::string host_spelling(std::string_view path) override;
  int respell(std::string_view path, std::string_view spelling) override;

 private:
  uint32_t remember_time(const timespec& mtime);

  // The exact modification time behind each packed value read in this run
  // (the latest read wins), so that setting a value read back restores it.
  std::unordered_map<uint32_t, timespec> times_read_;
  // Bytes written to each open handle since its data was last sent on its
  // way to the disk (see write()).
  std::unordered_map<Handle, uint64_t> unsent_;
};

}  // namespace plix
