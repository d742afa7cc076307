#include "support/faulty_file_system.h"

#include <algorithm>

namespace plix {

void FaultyFileSystem::add(FsOp op, int nth, bool and_later, int dos_error, size_t max_bytes) {
  rules_.push_back(Rule{op, calls(op) + nth, and_later, dos_error, max_bytes});
}

void FaultyFileSystem::fail_call(FsOp op, int nth, int dos_error) { add(op, nth, false, dos_error, 0); }

void FaultyFileSystem::fail_from(FsOp op, int nth, int dos_error) { add(op, nth, true, dos_error, 0); }

void FaultyFileSystem::cut_short(FsOp op, int nth, size_t max_bytes) { add(op, nth, false, kDosOk, max_bytes); }

void FaultyFileSystem::clear_faults() { rules_.clear(); }

FaultyFileSystem::Fault FaultyFileSystem::next(FsOp op) {
  const int call = ++counts_[static_cast<size_t>(op)];
  Fault fault;
  for (const Rule& r : rules_) {
    if (r.op != op || !(call == r.first_call || (r.and_later && call > r.first_call))) continue;
    if (r.dos_error != kDosOk) {
      fault.dos_error = r.dos_error;
      return fault;
    }
    fault.short_transfer = true;
    fault.max_bytes = r.max_bytes;
  }
  return fault;
}

std::vector<DirEntry> FaultyFileSystem::find(std::string_view pattern, uint8_t mask) {
  if (next(FsOp::kFind).dos_error) return {};
  return real_.find(pattern, mask);
}

int FaultyFileSystem::get_attributes(std::string_view path, uint8_t* attr) {
  if (int e = next(FsOp::kGetAttributes).dos_error) return e;
  return real_.get_attributes(path, attr);
}

int FaultyFileSystem::set_attributes(std::string_view path, uint8_t attr) {
  if (int e = next(FsOp::kSetAttributes).dos_error) return e;
  return real_.set_attributes(path, attr);
}

int FaultyFileSystem::open_read(std::string_view path, Handle* h) {
  if (int e = next(FsOp::kOpen).dos_error) {
    *h = kNoHandle;
    return e;
  }
  return real_.open_read(path, h);
}

int FaultyFileSystem::create(std::string_view path, Handle* h) {
  if (int e = next(FsOp::kCreate).dos_error) {
    *h = kNoHandle;
    return e;
  }
  return real_.create(path, h);
}

int FaultyFileSystem::read(Handle h, void* buf, size_t n, size_t* got) {
  const Fault f = next(FsOp::kRead);
  if (f.dos_error) {
    *got = 0;
    return f.dos_error;
  }
  return real_.read(h, buf, f.short_transfer ? std::min(n, f.max_bytes) : n, got);
}

int FaultyFileSystem::write(Handle h, const void* buf, size_t n, size_t* put) {
  const Fault f = next(FsOp::kWrite);
  if (f.dos_error) {
    *put = 0;
    return f.dos_error;
  }
  return real_.write(h, buf, f.short_transfer ? std::min(n, f.max_bytes) : n, put);
}

int FaultyFileSystem::seek(Handle h, uint64_t pos) {
  if (int e = next(FsOp::kSeek).dos_error) return e;
  return real_.seek(h, pos);
}

int FaultyFileSystem::tell(Handle h, uint64_t* pos) {
  if (int e = next(FsOp::kTell).dos_error) return e;
  return real_.tell(h, pos);
}

int FaultyFileSystem::size(Handle h, uint64_t* size) {
  if (int e = next(FsOp::kSize).dos_error) return e;
  return real_.size(h, size);
}

int FaultyFileSystem::flush(Handle h) {
  if (int e = next(FsOp::kFlush).dos_error) return e;
  return real_.flush(h);
}

int FaultyFileSystem::close(Handle h) {
  // A close that fails still frees the handle, as close(2) does.
  const int e = next(FsOp::kClose).dos_error;
  const int status = real_.close(h);
  return e ? e : status;
}

int FaultyFileSystem::get_time(Handle h, uint32_t* packed) {
  if (int e = next(FsOp::kGetTime).dos_error) return e;
  return real_.get_time(h, packed);
}

int FaultyFileSystem::set_time(Handle h, uint32_t packed) {
  if (int e = next(FsOp::kSetTime).dos_error) return e;
  return real_.set_time(h, packed);
}

int FaultyFileSystem::remove(std::string_view path) {
  if (int e = next(FsOp::kRemove).dos_error) return e;
  return real_.remove(path);
}

int FaultyFileSystem::rename(std::string_view from, std::string_view to) {
  if (int e = next(FsOp::kRename).dos_error) return e;
  return real_.rename(from, to);
}

int FaultyFileSystem::link(std::string_view existing, std::string_view new_name) {
  if (int e = next(FsOp::kLink).dos_error) return e;
  return real_.link(existing, new_name);
}

int FaultyFileSystem::take_place(std::string_view work, std::string_view target,
                                 std::string_view model) {
  if (int e = next(FsOp::kTakePlace).dos_error) return e;
  return real_.take_place(work, target, model);
}

int FaultyFileSystem::make_dir(std::string_view path) {
  if (int e = next(FsOp::kMakeDir).dos_error) return e;
  return real_.make_dir(path);
}

int FaultyFileSystem::remove_dir(std::string_view path) {
  if (int e = next(FsOp::kRemoveDir).dos_error) return e;
  return real_.remove_dir(path);
}

int FaultyFileSystem::identify(std::string_view path, FileId* id) {
  if (int e = next(FsOp::kIdentify).dos_error) return e;
  return real_.identify(path, id);
}

// A failing conversion leaves the text as typed.
std::string FaultyFileSystem::dos_path_of(std::string_view typed) {
  if (next(FsOp::kDosPathOf).dos_error) return std::string(typed);
  return real_.dos_path_of(typed);
}

}  // namespace plix
