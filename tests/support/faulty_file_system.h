// A file system that passes every call on to another one and can make a
// chosen call of a chosen kind fail, or move fewer bytes than asked, so that
// tests reach the failure paths of the real logic.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace plix::testing {

enum class FsOp {
  kFind,
  kGetAttributes,
  kSetAttributes,
  kOpen,  // open_read
  kCreate,
  kRead,
  kWrite,
  kSeek,
  kTell,
  kSize,
  kFlush,
  kClose,
  kGetTime,
  kSetTime,
  kTakeOwnerOf,
  kRemove,
  kRename,
  kLink,
  kTakePlace,
  kMakeDir,
  kRemoveDir,
  kOwnDirectory,
  kRemoveTree,
  kIdentify,
  kDosPathOf,
  kHostSpelling,
  kRespell,
  kMayWrite,
  kCount
};

class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& real) : real_(real) {}

  // The nth call of `op` from now on (1 is the next one) fails with
  // `dos_error` and is not passed on, but for close, which closes the handle
  // all the same. A failing find gives an empty list. With a `file` name,
  // only the calls concerning a file of that name count (the last
  // component of a path, in any letter case; a handle's calls concern the
  // file it was opened or created as; a rename both its names).
  void fail_call(FsOp op, int nth, int dos_error = kDosAccessDenied, std::string_view file = {});
  // The same for the nth call and every later one.
  void fail_from(FsOp op, int nth, int dos_error = kDosAccessDenied, std::string_view file = {});
  // The nth read or write from now on moves at most `max_bytes` bytes (a
  // short write really writes only those) and reports success.
  void cut_short(FsOp op, int nth, size_t max_bytes, std::string_view file = {});
  // Drops every rule set so far; the counts go on.
  void clear_faults();
  // Calls of `op` since construction, failed ones included.
  int calls(FsOp op) const { return counts_[static_cast<size_t>(op)]; }

  std::vector<DirEntry> find(std::string_view pattern, uint8_t mask) override;
  int get_attributes(std::string_view path, uint8_t* attr) override;
  int set_attributes(std::string_view path, uint8_t attr) override;
  bool keeps_archive_attribute() const override { return real_.keeps_archive_attribute(); }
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
  void begin_file() override { real_.begin_file(); }
  void end_file() override { real_.end_file(); }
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
  struct Rule {
    FsOp op;
    std::string file;  // upper case; empty for every file
    int nth;
    bool and_later;
    int dos_error;   // 0 for a short transfer
    size_t max_bytes;
    int seen = 0;    // calls that counted since the rule was made
  };
  // What the call now being made does.
  struct Fault {
    int dos_error = kDosOk;
    bool short_transfer = false;
    size_t max_bytes = 0;
  };
  // The call now being made, about the files of those paths.
  Fault next(FsOp op, std::initializer_list<std::string_view> paths = {});
  Fault next_on(FsOp op, Handle h);
  void add(FsOp op, int nth, bool and_later, int dos_error, size_t max_bytes, std::string_view file);

  FileSystem& real_;
  std::array<int, static_cast<size_t>(FsOp::kCount)> counts_{};
  std::vector<Rule> rules_;
  std::map<Handle, std::string> open_as_;  // the path each open handle was opened or created as
};

}  // namespace plix::testing
