// The file-system service on a POSIX host. The names it finds, and what
// it knows of them, are those of the HostNames it is given.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/file_system.h"
#include "platform/host_names_posix.h"

namespace plix {

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(HostNames& names) : names_(names) {}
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

  HostNames& names_;

  // The exact modification time behind each packed value read in this run
  // (the latest read wins), so that setting a value read back restores it.
  std::unordered_map<uint32_t, timespec> times_read_;
  // Bytes written to each open handle since its data was last sent on its
  // way to the disk (see write()).
  std::unordered_map<Handle, uint64_t> unsent_;
};

}  // namespace plix
