/*
 * Puts scripted failures in front of another file system. Rules made by fail_call, fail_from and
 * cut_short are consulted through next() before a call is passed on, and the Fault it returns ends
 * the call with an error, caps a transfer or lets it through to real_. Calls on a handle go
 * through next_on(), which finds the path in open_as_; open_read and create fill that map and
 * close empties it.
 */
#include "support/faulty_file_system.h"

#include <algorithm>

#include "dos/dos_names.h"

namespace plix::testing {

namespace {

// Cuts at the last separator of either kind, so arc/my.cfg and ARC\MY.CFG both give MY.CFG; a path
// without one is taken whole.
std::string file_name_of(std::string_view path) {
  const size_t cut = path.find_last_of("\\/");
  return dos_upper(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

}  // namespace

// The name is upper-cased once here to match what file_name_of returns. It has to be a bare file
// name, as a rule with a directory in it would equal no last component.
void FaultyFileSystem::add(FsOp op, int nth, bool and_later, int dos_error, size_t max_bytes, std::string_view file) {
  rules_.push_back(Rule{op, dos_upper(file), nth, and_later, dos_error, max_bytes});
}

// The error must not be kDosOk, since next() reads that value as a short transfer.
void FaultyFileSystem::fail_call(FsOp op, int nth, int dos_error, std::string_view file) {
  add(op, nth, false, dos_error, 0, file);
}

void FaultyFileSystem::fail_from(FsOp op, int nth, int dos_error, std::string_view file) {
  add(op, nth, true, dos_error, 0, file);
}

// Only read and write look at the short transfer, so such a rule changes nothing for another kind
// of call.
void FaultyFileSystem::cut_short(FsOp op, int nth, size_t max_bytes, std::string_view file) {
  add(op, nth, false, kDosOk, max_bytes, file);
}

void FaultyFileSystem::clear_faults() { rules_.clear(); }

// Counts the call, then tries the rules in the order they were added. The first due rule with an
// error decides at once, even after a short transfer was noted; among several due short transfers
// the last one sets the limit.
FaultyFileSystem::Fault FaultyFileSystem::next(FsOp op, std::initializer_list<std::string_view> paths) {
  ++counts_[static_cast<size_t>(op)];
  Fault fault;
  for (Rule& r : rules_) {
    if (r.op != op) continue;
    // With no paths given, any_of is false, so only rules without a file name apply.
    const bool concerned = r.file.empty() || std::any_of(paths.begin(), paths.end(), [&](std::string_view path) {
                             return file_name_of(path) == r.file;
                           });
    if (!concerned) continue;
    const int call = ++r.seen;
    // With nth 2, the first concerned call passes and the second is hit; the third is hit only if
    // and_later is set.
    if (!(call == r.nth || (r.and_later && call > r.nth))) continue;
    if (r.dos_error != kDosOk) {
      fault.dos_error = r.dos_error;
      return fault;
    }
    fault.short_transfer = true;
    fault.max_bytes = r.max_bytes;
  }
  return fault;
}

// A handle missing from open_as_ still counts as a call, but no rule that names a file can match
// it.
FaultyFileSystem::Fault FaultyFileSystem::next_on(FsOp op, Handle h) {
  const auto it = open_as_.find(h);
  return it == open_as_.end() ? next(op) : next(op, {it->second});
}

std::vector<DirEntry> FaultyFileSystem::find(std::string_view pattern, uint8_t mask) {
  if (next(FsOp::kFind, {pattern}).dos_error) return {};
  return real_.find(pattern, mask);
}

int FaultyFileSystem::get_attributes(std::string_view path, uint8_t* attr) {
  if (int e = next(FsOp::kGetAttributes, {path}).dos_error) return e;
  return real_.get_attributes(path, attr);
}

int FaultyFileSystem::set_attributes(std::string_view path, uint8_t attr) {
  if (int e = next(FsOp::kSetAttributes, {path}).dos_error) return e;
  return real_.set_attributes(path, attr);
}

int FaultyFileSystem::may_write(std::string_view path, bool* allowed) {
  if (int e = next(FsOp::kMayWrite, {path}).dos_error) {
    *allowed = false;
    return e;
  }
  return real_.may_write(path, allowed);
}

int FaultyFileSystem::open_read(std::string_view path, Handle* h) {
  // On an injected error the handle is set to kNoHandle, so the caller is not left with an old
  // value.
  if (int e = next(FsOp::kOpen, {path}).dos_error) {
    *h = kNoHandle;
    return e;
  }
  const int status = real_.open_read(path, h);
  // Recorded only on success, when *h is a real handle. The path is copied because the view may
  // not outlive this call, and a reused handle value replaces its old entry.
  if (status == kDosOk) open_as_[*h] = std::string(path);
  return status;
}

int FaultyFileSystem::create(std::string_view path, Handle* h) {
  if (int e = next(FsOp::kCreate, {path}).dos_error) {
    *h = kNoHandle;
    return e;
  }
  const int status = real_.create(path, h);
  if (status == kDosOk) open_as_[*h] = std::string(path);
  return status;
}

int FaultyFileSystem::read(Handle h, void* buf, size_t n, size_t* got) {
  const Fault f = next_on(FsOp::kRead, h);
  if (f.dos_error) {
    *got = 0;
    return f.dos_error;
  }
  // The limit can only shrink a request: with max_bytes 10, a read of 100 asks for 10 and a read
  // of 4 still asks for 4.
  return real_.read(h, buf, f.short_transfer ? std::min(n, f.max_bytes) : n, got);
}

int FaultyFileSystem::write(Handle h, const void* buf, size_t n, size_t* put) {
  const Fault f = next_on(FsOp::kWrite, h);
  if (f.dos_error) {
    *put = 0;
    return f.dos_error;
  }
  return real_.write(h, buf, f.short_transfer ? std::min(n, f.max_bytes) : n, put);
}

int FaultyFileSystem::seek(Handle h, uint64_t pos) {
  if (int e = next_on(FsOp::kSeek, h).dos_error) return e;
  return real_.seek(h, pos);
}

int FaultyFileSystem::tell(Handle h, uint64_t* pos) {
  if (int e = next_on(FsOp::kTell, h).dos_error) return e;
  return real_.tell(h, pos);
}

int FaultyFileSystem::size(Handle h, uint64_t* size) {
  if (int e = next_on(FsOp::kSize, h).dos_error) return e;
  return real_.size(h, size);
}

int FaultyFileSystem::flush(Handle h) {
  if (int e = next_on(FsOp::kFlush, h).dos_error) return e;
  return real_.flush(h);
}

int FaultyFileSystem::close(Handle h) {
  // A close that fails still frees the handle, as close(2) does.
  const int e = next_on(FsOp::kClose, h).dos_error;
  // Erased only after next_on has used the entry to match rules by file name, and before the
  // handle value can be given out again.
  open_as_.erase(h);
  const int status = real_.close(h);
  return e ? e : status;
}

int FaultyFileSystem::get_time(Handle h, uint32_t* packed) {
  if (int e = next_on(FsOp::kGetTime, h).dos_error) return e;
  return real_.get_time(h, packed);
}

int FaultyFileSystem::set_time(Handle h, uint32_t packed) {
  if (int e = next_on(FsOp::kSetTime, h).dos_error) return e;
  return real_.set_time(h, packed);
}

int FaultyFileSystem::take_owner_of(Handle work, Handle model) {
  // Only the work handle's file is matched against the rules; the model's name plays no part.
  if (int e = next_on(FsOp::kTakeOwnerOf, work).dos_error) return e;
  return real_.take_owner_of(work, model);
}

int FaultyFileSystem::remove(std::string_view path) {
  if (int e = next(FsOp::kRemove, {path}).dos_error) return e;
  return real_.remove(path);
}

int FaultyFileSystem::rename(std::string_view from, std::string_view to) {
  // A rule naming either file applies, and the call counts once for it even if both names match.
  if (int e = next(FsOp::kRename, {from, to}).dos_error) return e;
  return real_.rename(from, to);
}

int FaultyFileSystem::link(std::string_view existing, std::string_view new_name) {
  if (int e = next(FsOp::kLink, {existing, new_name}).dos_error) return e;
  return real_.link(existing, new_name);
}

int FaultyFileSystem::take_place(std::string_view work, std::string_view target,
                                 std::string_view model) {
  // Any of the three names can bring a rule into play, the model's included.
  if (int e = next(FsOp::kTakePlace, {work, target, model}).dos_error) return e;
  return real_.take_place(work, target, model);
}

int FaultyFileSystem::make_dir(std::string_view path) {
  if (int e = next(FsOp::kMakeDir, {path}).dos_error) return e;
  return real_.make_dir(path);
}

int FaultyFileSystem::remove_dir(std::string_view path) {
  if (int e = next(FsOp::kRemoveDir, {path}).dos_error) return e;
  return real_.remove_dir(path);
}

int FaultyFileSystem::own_directory(std::string_view path) {
  if (int e = next(FsOp::kOwnDirectory, {path}).dos_error) return e;
  return real_.own_directory(path);
}

int FaultyFileSystem::remove_tree(std::string_view path) {
  if (int e = next(FsOp::kRemoveTree, {path}).dos_error) return e;
  return real_.remove_tree(path);
}

int FaultyFileSystem::identify(std::string_view path, FileId* id) {
  if (int e = next(FsOp::kIdentify, {path}).dos_error) return e;
  return real_.identify(path, id);
}

// A failing conversion leaves the text as typed.
std::string FaultyFileSystem::dos_path_of(std::string_view typed) {
  if (next(FsOp::kDosPathOf, {typed}).dos_error) return std::string(typed);
  return real_.dos_path_of(typed);
}

// A spelling that cannot be had is none.
std::string FaultyFileSystem::host_spelling(std::string_view path) {
  if (next(FsOp::kHostSpelling, {path}).dos_error) return std::string();
  return real_.host_spelling(path);
}

int FaultyFileSystem::respell(std::string_view path, std::string_view spelling) {
  // Only the path is matched; a rule that names just the new spelling does not apply.
  if (int e = next(FsOp::kRespell, {path}).dos_error) return e;
  return real_.respell(path, spelling);
}

}  // namespace plix::testing
