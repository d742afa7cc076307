// The file system's work on open files: reads and writes by position, the
// work file's small writes gathered, its times and owner.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/dos_errors_posix.h"
#include "platform/dos_time_posix.h"
#include "platform/file_owner_posix.h"
#include "platform/file_system_posix.h"

namespace plix {

namespace {

// A large file is handed to the disk after each megabyte written.
constexpr uint64_t kWriteBehind = 1 << 20;
// The first block read of a file is kept for a stamper that reads its
// front again: as much as the transfer buffer holds.
constexpr size_t kFirstBlockKept = 65535;
// Writes to a work file go to the host in pieces of up to this size: a
// module's headers, names and lines are written one by one.
constexpr size_t kGathered = 65536;
// A write as large as this goes on at once, with what was kept back before
// it in the same call.
constexpr size_t kGatheredPiece = 4096;

}  // namespace

int PosixFileSystem::read(Handle h, void* buf, size_t n, size_t* got) {
  OpenFile* f = open_file(h);
  const bool regular = f != nullptr && f->st && S_ISREG(f->st->st_mode);
  auto* out = static_cast<char*>(buf);
  size_t done = 0;
  if (f != nullptr && stands(*f)) {
    if (f->pos < f->first.size()) {
      done = std::min(n, static_cast<size_t>(f->first.size() - f->pos));
      std::memcpy(out, f->first.data() + f->pos, done);
      f->pos += done;
    }
    if (f->pos >= f->end_at) n = done;
  }
  int status = kDosOk;
  const uint64_t from = f != nullptr ? f->pos : 0;
  while (done < n) {
    const ssize_t r = f != nullptr ? ::pread(h, out + done, n - done, static_cast<off_t>(f->pos))
                                   : ::read(h, out + done, n - done);
    if (r > 0) {
      done += static_cast<size_t>(r);
      if (f != nullptr) f->pos += static_cast<uint64_t>(r);
      if (regular) {
        if (done < n && f->pos < f->end_at) f->end_at = f->pos;
        if (done < n) break;
      }
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else {
      if (r == 0 && f != nullptr) f->end_at = f->pos;
      if (r < 0 && done == 0) status = errno == EBADF ? kDosInvalidHandle : kDosReadFault;
      break;
    }
  }
  if (f != nullptr && from == 0 && f->first.empty() && stands(*f) && f->pos > 0 && f->pos <= kFirstBlockKept) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(out);
    f->first.assign(bytes, bytes + f->pos);  // of the same type: one copy of memory, not byte by byte
  }
  *got = done;
  return status;
}

int PosixFileSystem::write_at(Handle h, OpenFile* f, const void* buf, size_t n, uint64_t at, size_t* put) {
  size_t done = 0;
  int status = kDosOk;
  while (done < n) {
    const ssize_t r = f != nullptr ? ::pwrite(h, static_cast<const char*>(buf) + done, n - done, static_cast<off_t>(at + done))
                                   : ::write(h, static_cast<const char*>(buf) + done, n - done);
    if (r > 0) {
      done += static_cast<size_t>(r);
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else {
      if (done == 0) status = (r < 0 && errno == EBADF) ? kDosInvalidHandle : kDosWriteFault;
      break;
    }
  }
  *put = done;
#ifdef SYNC_FILE_RANGE_WRITE
  // A large file's data starts for the disk while the rest is still being
  // written, so that the flush at the end waits for less. Only a hint: the
  // flush alone makes the file durable.
  if (done > 0 && f != nullptr) {
    uint64_t& unsent = f->unsent;
    unsent += done;
    if (unsent >= kWriteBehind) {
      ::sync_file_range(h, 0, 0, SYNC_FILE_RANGE_WRITE);
      unsent = 0;
    }
  }
#endif
  return status;
}

// What was kept back goes to the file; a piece that cannot be written
// whole is a write fault.
int PosixFileSystem::send_gathered(Handle h, OpenFile& f) {
  if (f.failed != kDosOk || f.gathered.empty()) return f.failed;
  size_t put = 0;
  const int error = write_at(h, &f, f.gathered.data(), f.gathered.size(), f.gathered_at, &put);
  const bool whole = put == f.gathered.size();
  f.gathered.clear();
  if (error != kDosOk) f.failed = error;
  if (error == kDosOk && !whole) f.failed = kDosWriteFault;
  return f.failed;
}

// A file made in this file's work is written by it alone: its small writes
// are kept back, and one that falls on bytes kept back changes them there,
// until a write that does not fit, a flush or the close sends them. A
// failed write then shows there.
int PosixFileSystem::write(Handle h, const void* buf, size_t n, size_t* put) {
  OpenFile* f = open_file(h);
  *put = 0;
  if (f != nullptr && f->made && stands(*f) && n < kGatheredPiece) {
    std::vector<uint8_t>& g = f->gathered;
    const bool joins = !g.empty() && f->pos >= f->gathered_at && f->pos <= f->gathered_at + g.size() &&
                       f->pos + n - f->gathered_at <= kGathered;
    if (!joins) {
      if (const int error = send_gathered(h, *f)) return error;
      g.reserve(kGathered);
      f->gathered_at = f->pos;
    }
    const size_t from = static_cast<size_t>(f->pos - f->gathered_at);
    const auto* bytes = static_cast<const uint8_t*>(buf);
    const size_t over = std::min(n, g.size() - from);
    std::memcpy(g.data() + from, bytes, over);
    g.insert(g.end(), bytes + over, bytes + n);
    f->pos += n;
    f->extent = std::max(f->extent, f->pos);
    *put = n;
    return kDosOk;
  }
  if (f != nullptr && f->failed != kDosOk) return f->failed;
  // What was kept back and lies just before this write goes with it.
  if (f != nullptr && !f->gathered.empty() && f->gathered_at + f->gathered.size() == f->pos) {
    const size_t kept = f->gathered.size();
    iovec pieces[2] = {{f->gathered.data(), kept}, {const_cast<void*>(buf), n}};
    ssize_t r;
    do {
      r = ::pwritev(h, pieces, 2, static_cast<off_t>(f->gathered_at));
    } while (r < 0 && errno == EINTR);
    if (r < 0 || static_cast<size_t>(r) < kept) {
      f->gathered.clear();
      f->failed = r < 0 && errno == EBADF ? kDosInvalidHandle : kDosWriteFault;
      return f->failed;
    }
    f->gathered.clear();
    f->unsent += static_cast<size_t>(r);
    const size_t first = static_cast<size_t>(r) - kept;
    f->pos += first;
    f->extent = std::max(f->extent, f->pos);
    size_t rest = 0;
    const int status = first == n ? kDosOk : write_at(h, f, static_cast<const char*>(buf) + first, n - first, f->pos, &rest);
    f->pos += rest;
    f->extent = std::max(f->extent, f->pos);
    *put = first + rest;
    return first > 0 ? kDosOk : status;
  }
  if (f != nullptr) {
    if (const int error = send_gathered(h, *f)) return error;
  }
  const int status = write_at(h, f, buf, n, f != nullptr ? f->pos : 0, put);
  if (f != nullptr) {
    f->pos += *put;
    f->extent = std::max(f->extent, f->pos);
  }
  return status;
}

int PosixFileSystem::seek(Handle h, uint64_t pos) {
  if (OpenFile* f = open_file(h); f != nullptr && pos <= uint64_t{INT64_MAX}) {
    f->pos = pos;
    return kDosOk;
  }
  return ::lseek(h, static_cast<off_t>(pos), SEEK_SET) < 0 ? dos_error(errno) : kDosOk;
}

int PosixFileSystem::tell(Handle h, uint64_t* pos) {
  if (const OpenFile* f = open_file(h)) {
    *pos = f->pos;
    return kDosOk;
  }
  const off_t at = ::lseek(h, 0, SEEK_CUR);
  if (at < 0) return dos_error(errno);
  *pos = static_cast<uint64_t>(at);
  return kDosOk;
}

// A module's size as it was opened, in its file's work: a change while it is
// stamped is seen by the copy that reads it.
int PosixFileSystem::size(Handle h, uint64_t* size) {
  if (const OpenFile* f = open_file(h); f != nullptr && stands(*f) && (f->made || f->st)) {
    *size = f->made ? f->extent : static_cast<uint64_t>(f->st->st_size);
    return kDosOk;
  }
  struct stat st;
  if (::fstat(h, &st) != 0) return dos_error(errno);
  *size = static_cast<uint64_t>(st.st_size);
  return kDosOk;
}

int PosixFileSystem::flush(Handle h) {
  if (OpenFile* f = open_file(h)) {
    if (const int error = send_gathered(h, *f)) return error;
    f->unsent = 0;
  }
  return ::fsync(h) != 0 ? dos_error(errno) : kDosOk;
}

namespace {

void keep_spare(std::vector<uint8_t>& buffer, std::vector<uint8_t>& spare) {
  if (buffer.capacity() <= spare.capacity()) return;
  buffer.clear();
  spare.swap(buffer);
}

}  // namespace

PosixFileSystem::OpenFile& PosixFileSystem::track(Handle fd) {
  OpenFile& f = open_.insert_or_assign(fd, OpenFile{}).first->second;
  f.first.swap(spare_first_);
  f.gathered.swap(spare_gathered_);
  return f;
}

int PosixFileSystem::close(Handle h) {
  int sent = kDosOk;
  if (auto it = open_.find(h); it != open_.end()) {
    sent = send_gathered(h, it->second);
    if (it->second.st && stands(it->second)) names_.know(it->second.path, *it->second.st);
    keep_spare(it->second.first, spare_first_);
    keep_spare(it->second.gathered, spare_gathered_);
    open_.erase(it);
  }
  // After EINTR the descriptor is gone all the same.
  const int closed = (::close(h) != 0 && errno != EINTR) ? dos_error(errno) : kDosOk;
  return sent != kDosOk ? sent : closed;
}

int PosixFileSystem::get_time(Handle h, uint32_t* packed) {
  if (const OpenFile* f = open_file(h); f != nullptr && f->st && stands(*f)) {
    *packed = remember_time(f->st->st_mtim);
    return kDosOk;
  }
  struct stat st;
  if (::fstat(h, &st) != 0) return dos_error(errno);
  *packed = remember_time(st.st_mtim);
  return kDosOk;
}

int PosixFileSystem::set_time(Handle h, uint32_t packed) {
  // Written data would stamp the time again.
  if (OpenFile* f = open_file(h)) {
    if (const int error = send_gathered(h, *f)) return error;
  }
  timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
  if (const timespec* read = time_read(packed)) {
    times[1] = *read;
  } else {
    times[1].tv_sec = unpack_local_time(packed);
  }
  return ::futimens(h, times) != 0 ? dos_error(errno) : kDosOk;
}

int PosixFileSystem::take_owner_of(Handle work, Handle model) {
  struct stat have;
  struct stat st;
  const OpenFile* m = open_file(model);
  if (m != nullptr && m->st && stands(*m)) {
    st = *m->st;
  } else if (::fstat(model, &st) != 0) {
    return dos_error(errno);
  }
  OpenFile* w0 = open_file(work);
  if (w0 != nullptr) {
    if (const int error = send_gathered(work, *w0)) return error;
  }
  if (::fstat(work, &have) != 0) return dos_error(errno);
  // The process's user owns what it has just made.
  if (w0 != nullptr && w0->made && stands(*w0)) {
    euid_ = have.st_uid;
    euid_file_ = names_.file_serial();
  }
  const int error = give_owner_and_mode(work, have, st);
  // Of the same owner, the work file has now exactly the mode given.
  OpenFile* w = open_file(work);
  if (error == kDosOk && w != nullptr && have.st_uid == st.st_uid && have.st_gid == st.st_gid) {
    have.st_mode = static_cast<mode_t>((have.st_mode & ~mode_t{07777}) | work_mode(st));
    w->st = have;
  }
  return error;
}

}  // namespace plix
