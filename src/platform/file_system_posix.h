// The file-system service on a POSIX host. The names it finds, and what
// it knows of them, are those of the HostNames it is given.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"
#include "platform/host_names_posix.h"

namespace plix {

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(HostNames& names) : names_(names) {}
  std::vector<DirEntry> find(std::string_view pattern, uint8_t mask) override;
  void find_each(std::string_view pattern, uint8_t mask, const std::function<void(size_t count)>& expect,
                 const std::function<void(DirEntry& entry)>& take) override;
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
  void begin_file() override { names_.begin_file(); }
  void end_file() override { names_.end_file(); }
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
  // What is known of a handle this file system opened: the host is asked
  // for its position never, and for what the file is like once.
  struct OpenFile {
    std::string path;         // the host path it was opened by
    std::optional<struct stat> st;
    uint64_t pos = 0;
    uint64_t file = 0;        // the file's work it was opened in; 0 for none
    uint64_t end_at = ~uint64_t{0};  // where a read met the end, in that work
    std::vector<uint8_t> first;      // the first block read, read again from here in that work
    uint64_t unsent = 0;      // bytes written since the data was last sent on its way to the disk
    // A file this file system made: its size, and the small writes kept
    // back to go to the host in one (see write()).
    bool made = false;
    uint64_t extent = 0;
    uint64_t gathered_at = 0;
    std::vector<uint8_t> gathered;
    int failed = 0;  // the error that sending them met, told at every later write, flush and close
  };

  uint32_t remember_time(const timespec& mtime);
  OpenFile* open_file(Handle h);
  // A file opened or made, with the buffers a closed one left.
  OpenFile& track(Handle fd);
  // Bytes at `at` to the file, all of them; 0 or a DOS error number.
  int write_at(Handle h, OpenFile* f, const void* buf, size_t n, uint64_t at, size_t* put);
  int send_gathered(Handle h, OpenFile& f);
  // Whether what `f` holds still stands: in the file's work it was opened in.
  bool stands(const OpenFile& f) const { return f.file != 0 && f.file == names_.file_serial(); }
  // The host's look at `path` (a stat, or an lstat with `no_follow`), or
  // what this file's work knows of it.
  int look(const std::string& path, bool no_follow, struct stat* st);

  HostNames& names_;

  // The exact modification time behind each packed value read lately (the
  // latest read wins), so that setting a value read back restores it. A
  // value stands for at least kTimesKept later reads: far more than an
  // archive's members between its own read and its repacking, yet a run
  // over a large collection holds no entry per module.
  static constexpr size_t kTimesKept = 4096;
  std::unordered_map<uint32_t, timespec> times_read_;
  std::unordered_map<uint32_t, timespec> times_read_before_;
  // The time read with `packed`, or nullptr.
  const timespec* time_read(uint32_t packed) const;
  std::unordered_map<Handle, OpenFile> open_;
  // The buffers of the last file closed: a run over small modules keeps
  // using the same two blocks instead of asking the heap for them per file.
  std::vector<uint8_t> spare_first_;
  std::vector<uint8_t> spare_gathered_;
  uid_t euid_ = 0;
  uint64_t euid_file_ = 0;  // the file's work euid_ was asked in
};

}  // namespace plix
