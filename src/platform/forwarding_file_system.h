// A file system that passes every call on to another one: the base of those
// that watch or keep back some calls and leave the rest as they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace plix {

class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  std::vector<DirEntry> find(std::string_view pattern, uint8_t mask) override { return inner_.find(pattern, mask); }
  int get_attributes(std::string_view path, uint8_t* attr) override { return inner_.get_attributes(path, attr); }
  int set_attributes(std::string_view path, uint8_t attr) override { return inner_.set_attributes(path, attr); }
  bool keeps_archive_attribute() const override { return inner_.keeps_archive_attribute(); }
  int may_write(std::string_view path, bool* allowed) override { return inner_.may_write(path, allowed); }
  int open_read(std::string_view path, Handle* h) override { return inner_.open_read(path, h); }
  int create(std::string_view path, Handle* h) override { return inner_.create(path, h); }
  int read(Handle h, void* buf, size_t n, size_t* got) override { return inner_.read(h, buf, n, got); }
  int write(Handle h, const void* buf, size_t n, size_t* put) override { return inner_.write(h, buf, n, put); }
  int seek(Handle h, uint64_t pos) override { return inner_.seek(h, pos); }
  int tell(Handle h, uint64_t* pos) override { return inner_.tell(h, pos); }
  int size(Handle h, uint64_t* size) override { return inner_.size(h, size); }
  int flush(Handle h) override { return inner_.flush(h); }
  int close(Handle h) override { return inner_.close(h); }
  int get_time(Handle h, uint32_t* packed) override { return inner_.get_time(h, packed); }
  int set_time(Handle h, uint32_t packed) override { return inner_.set_time(h, packed); }
  int take_owner_of(Handle work, Handle model) override { return inner_.take_owner_of(work, model); }
  void begin_file() override { inner_.begin_file(); }
  void end_file() override { inner_.end_file(); }
  int remove(std::string_view path) override { return inner_.remove(path); }
  int rename(std::string_view from, std::string_view to) override { return inner_.rename(from, to); }
  int link(std::string_view existing, std::string_view new_name) override { return inner_.link(existing, new_name); }
  int take_place(std::string_view work, std::string_view target, std::string_view model) override {
    return inner_.take_place(work, target, model);
  }
  int make_dir(std::string_view path) override { return inner_.make_dir(path); }
  int remove_dir(std::string_view path) override { return inner_.remove_dir(path); }
  int own_directory(std::string_view path) override { return inner_.own_directory(path); }
  int remove_tree(std::string_view path) override { return inner_.remove_tree(path); }
  int identify(std::string_view path, FileId* id) override { return inner_.identify(path, id); }
  std::string dos_path_of(std::string_view typed) override { return inner_.dos_path_of(typed); }
  std::string host_spelling(std::string_view path) override { return inner_.host_spelling(path); }
  int respell(std::string_view path, std::string_view spelling) override { return inner_.respell(path, spelling); }

 protected:
  FileSystem& inner() { return inner_; }

 private:
  FileSystem& inner_;
};

}  // namespace plix
