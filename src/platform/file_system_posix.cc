#include "platform/file_system_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <unordered_map>

#include "platform/dos_names.h"

namespace plix {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
char to_upper(char c) { return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
char to_lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view strip_drive(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':' && (is_lower(path[0]) || is_upper(path[0]))) {
    path.remove_prefix(2);
  }
  return path;
}

std::string join(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

bool same_dos_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (to_upper(a[i]) != to_upper(b[i])) return false;
  }
  return true;
}

// Directory listings by host path, so that a run over a folder of
// thousands of lower-case names does not read the folder at every lookup.
// A listing stands while the directory's times are those it was last seen
// with; the program's own changes are entered into it as they are made. A
// listing read less than two seconds after the directory last changed may
// lack a change made in the same clock tick, so a name it lacks sends a
// lookup for an existing file back to the directory.
struct Listing {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};
  timespec ctime{};
  bool racy = true;
  bool variants = false;  // some upper-case name has several spellings
  std::unordered_map<std::string, std::string> spelling;  // upper case -> first spelling in byte order
};

std::unordered_map<std::string, Listing>& listings() {
  static std::unordered_map<std::string, Listing> all;
  return all;
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

void take_stamps(Listing* l, const struct stat& st) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  l->dev = st.st_dev;
  l->ino = st.st_ino;
  l->mtime = st.st_mtim;
  l->ctime = st.st_ctim;
  l->racy = now.tv_sec - std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec) < 2;
}

bool stamps_match(const Listing& l, const struct stat& st) {
  return l.dev == st.st_dev && l.ino == st.st_ino && same_time(l.mtime, st.st_mtim) && same_time(l.ctime, st.st_ctim);
}

void add_spelling(Listing* l, std::string name) {
  auto [it, inserted] = l->spelling.try_emplace(dos_upper(name), name);
  if (inserted) return;
  l->variants = true;
  if (name < it->second) it->second = std::move(name);
}

const Listing* read_listing(const std::string& host_dir, const struct stat& st) {
  DIR* d = ::opendir(host_dir.c_str());
  if (d == nullptr) return nullptr;
  Listing fresh;
  take_stamps(&fresh, st);
  while (const dirent* e = ::readdir(d)) add_spelling(&fresh, e->d_name);
  ::closedir(d);
  return &(listings()[host_dir] = std::move(fresh));
}

// The host spelling of `component` inside `dir`. The exact spelling is tried
// first, so a path the user typed costs no directory scan. `for_new` lookups
// are of names about to be made, where a name missing from a listing that
// is only racy can be taken as missing.
std::string match_component(const std::string& dir, std::string_view component, bool for_new, bool* found) {
  struct stat st;
  *found = true;
  if (::lstat(join(dir, component).c_str(), &st) == 0) return std::string(component);
  *found = false;
  const std::string host_dir = dir.empty() ? "." : dir;
  if (::stat(host_dir.c_str(), &st) != 0) return std::string(component);
  const std::string key = dos_upper(component);
  const Listing* listing = nullptr;
  if (auto it = listings().find(host_dir); it != listings().end() && stamps_match(it->second, st)) {
    listing = &it->second;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (listing == nullptr && (listing = read_listing(host_dir, st)) == nullptr) break;
    auto hit = listing->spelling.find(key);
    struct stat entry;
    if (hit != listing->spelling.end() && ::lstat(join(dir, hit->second).c_str(), &entry) == 0) {
      *found = true;
      return hit->second;
    }
    if (hit == listing->spelling.end() && (for_new || !listing->racy)) break;
    listing = nullptr;
  }
  return std::string(component);
}

// Enters a change the program made into the listing of its directory.
void note_change(const std::string& host_path, bool added) {
  const size_t slash = host_path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : host_path.substr(0, slash));
  const std::string name = slash == std::string::npos ? host_path : host_path.substr(slash + 1);
  auto it = listings().find(dir);
  if (it == listings().end()) return;
  Listing& l = it->second;
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) {
    listings().erase(it);
    return;
  }
  if (added) {
    add_spelling(&l, name);
  } else if (l.variants) {
    listings().erase(it);  // another spelling may now come first
    return;
  } else {
    l.spelling.erase(dos_upper(name));
  }
  take_stamps(&l, st);
}

// Where a name the program makes goes: an existing entry keeps its spelling,
// a new one is written in upper case, as DOS stores names.
std::string new_name_path(const HostPath& p) {
  return p.found ? p.path() : join(p.dir, dos_upper(p.name));
}

int rename_no_replace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return kDosOk;
  if (errno != EINVAL && errno != ENOSYS) return dos_error(errno);
#endif
  // A file system without the flag: a hard link cannot replace anything.
  if (::link(from.c_str(), to.c_str()) != 0) return dos_error(errno);
  if (::unlink(from.c_str()) != 0) {
    const int e = errno;
    ::unlink(to.c_str());
    return dos_error(e);
  }
  return kDosOk;
}

bool all_letters_lower(std::string_view text) {
  bool lower = false;
  for (char c : text) {
    if (is_upper(c)) return false;
    lower = lower || is_lower(c);
  }
  return lower;
}

bool has_letter(std::string_view text) {
  for (char c : text) {
    if (is_lower(c) || is_upper(c)) return true;
  }
  return false;
}

// The new name of a stamped module: the model's host stem, and the target's
// extension in the letter case of the model's extension (of its stem when
// the extension has no letters, or there is none).
std::string name_in_model_spelling(std::string_view target, std::string_view model) {
  const size_t target_dot = target.find('.');
  const size_t model_dot = model.find('.');
  const std::string_view stem = model.substr(0, model_dot);
  if (!same_dos_name(stem, target.substr(0, target_dot))) return dos_upper(target);
  std::string out(stem);
  if (target_dot == std::string_view::npos) return out;
  const std::string_view model_ext = model_dot == std::string_view::npos ? "" : model.substr(model_dot);
  const std::string_view ext = target.substr(target_dot);
  if (!all_letters_lower(has_letter(model_ext) ? model_ext : stem)) return out + dos_upper(ext);
  for (char c : ext) out += to_lower(c);
  return out;
}

uint8_t attributes_of(const struct stat& st) {
  uint8_t attr = 0;
  if ((st.st_mode & S_IWUSR) == 0) attr |= kAttrReadOnly;
  if (S_ISDIR(st.st_mode)) attr |= kAttrDirectory;
  if (S_ISREG(st.st_mode)) attr |= kAttrArchive;
  return attr;
}

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2107;

uint32_t pack(int year, int month, int day, int hour, int minute, int second) {
  const uint32_t date = static_cast<uint32_t>(((year - kFirstYear) << 9) | (month << 5) | day);
  const uint32_t time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
  return date << 16 | time;
}

uint32_t pack_local_time(time_t t) {
  tm lt{};
  const bool known = ::localtime_r(&t, &lt) != nullptr;
  const int year = known ? lt.tm_year + 1900 : (t < 0 ? kFirstYear - 1 : kLastYear + 1);
  if (year < kFirstYear) return pack(kFirstYear, 1, 1, 0, 0, 0);
  if (year > kLastYear) return pack(kLastYear, 12, 31, 23, 59, 58);
  return pack(year, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
}

time_t unpack_local_time(uint32_t packed) {
  tm lt{};
  lt.tm_year = static_cast<int>(packed >> 25) + kFirstYear - 1900;
  lt.tm_mon = static_cast<int>((packed >> 21) & 0x0F) - 1;
  lt.tm_mday = static_cast<int>((packed >> 16) & 0x1F);
  lt.tm_hour = static_cast<int>((packed >> 11) & 0x1F);
  lt.tm_min = static_cast<int>((packed >> 5) & 0x3F);
  lt.tm_sec = static_cast<int>(packed & 0x1F) * 2;
  lt.tm_isdst = -1;
  return ::mktime(&lt);
}

bool is_root(int dir_fd) {
  struct stat dir;
  struct stat root;
  return ::fstat(dir_fd, &dir) == 0 && ::stat("/", &root) == 0 && dir.st_dev == root.st_dev &&
         dir.st_ino == root.st_ino;
}

}  // namespace

int dos_error(int host_errno) {
  switch (host_errno) {
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EBADF:
      return kDosInvalidHandle;
    case ENOMEM:
      return kDosNotEnoughMemory;
    case EXDEV:
      return kDosNotSameDevice;
    case ENOSPC:
      return kDosWriteFault;
    default:  // EACCES, EPERM, EROFS, EEXIST, EISDIR, ENOTEMPTY, EBUSY and the rest
      return kDosAccessDenied;
  }
}

void forget_directory_listings() { listings().clear(); }

std::string HostPath::path() const {
  if (!name.empty()) return join(dir, name);
  return dir.empty() ? "." : dir;
}

HostPath resolve_dos_path(std::string_view dos_path, bool for_new) {
  dos_path = strip_drive(dos_path);
  HostPath out;
  if (!dos_path.empty() && is_separator(dos_path[0])) out.dir = "/";
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= dos_path.size()) {
    size_t end = start;
    while (end < dos_path.size() && !is_separator(dos_path[end])) ++end;
    if (end > start) parts.push_back(dos_path.substr(start, end - start));
    start = end + 1;
  }
  if (parts.empty()) return out;
  bool found = true;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    out.dir = join(out.dir, match_component(out.dir, parts[i], false, &found));
  }
  out.name = match_component(out.dir, parts.back(), for_new, &out.found);
  return out;
}

uint32_t PosixFileSystem::remember_time(const timespec& mtime) {
  const uint32_t packed = pack_local_time(mtime.tv_sec);
  times_read_[packed] = mtime;
  return packed;
}

std::vector<DirEntry> PosixFileSystem::find(std::string_view pattern, uint8_t mask) {
  pattern = strip_drive(pattern);
  const size_t cut = pattern.find_last_of("\\/");
  const std::string_view dir_part = cut == std::string_view::npos ? "" : pattern.substr(0, cut + 1);
  const std::string_view name_pattern = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
  DIR* d = ::opendir(resolve_dos_path(dir_part).path().c_str());
  if (d == nullptr) return {};
  const int dir_fd = ::dirfd(d);
  const bool with_dirs = (mask & kAttrDirectory) != 0;

  std::vector<DirEntry> found;
  auto report = [&](const std::string& dos_name, const char* host_name) {
    struct stat st;
    if (::fstatat(dir_fd, host_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    const bool is_dir = S_ISDIR(st.st_mode);
    if (!S_ISREG(st.st_mode) && !(with_dirs && is_dir)) return;
    DirEntry entry;
    entry.name = dos_name;
    entry.size = is_dir ? 0 : static_cast<uint64_t>(st.st_size);
    entry.attr = attributes_of(st);
    entry.time = remember_time(st.st_mtim);
    entry.id = FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    found.push_back(std::move(entry));
  };

  // As on DOS, every directory but the root has the two entries first.
  if (with_dirs && !is_root(dir_fd)) {
    for (const char* dot : {".", ".."}) {
      if (dos_wildcard_match(name_pattern, dot)) report(dot, dot);
    }
  }
  // Each upper-case name stands for the entry a path of that name resolves
  // to: the first case variant in byte order.
  std::map<std::string, std::string> names;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view host_name = e->d_name;
    if (!is_valid_83_name(host_name)) continue;
    std::string dos_name = dos_upper(host_name);
    if (!dos_wildcard_match(name_pattern, dos_name)) continue;
    auto [it, inserted] = names.try_emplace(std::move(dos_name), host_name);
    if (!inserted && host_name < it->second) it->second = host_name;
  }
  for (const auto& [dos_name, host_name] : names) report(dos_name, host_name.c_str());
  ::closedir(d);
  return found;
}

int PosixFileSystem::get_attributes(std::string_view path, uint8_t* attr) {
  struct stat st;
  if (::stat(resolve_dos_path(path).path().c_str(), &st) != 0) return dos_error(errno);
  *attr = attributes_of(st);
  return kDosOk;
}

int PosixFileSystem::set_attributes(std::string_view path, uint8_t attr) {
  const std::string p = resolve_dos_path(path).path();
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return dos_error(errno);
  const mode_t mode = st.st_mode & 07777;
  const mode_t wanted = (attr & kAttrReadOnly) ? (mode & ~mode_t{0222}) : (mode | S_IWUSR);
  if (wanted != mode && ::chmod(p.c_str(), wanted) != 0) return dos_error(errno);
  return kDosOk;
}

int PosixFileSystem::open_read(std::string_view path, Handle* h) {
  *h = kNoHandle;
  const int fd = ::open(resolve_dos_path(path).path().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return dos_error(errno);
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kDosAccessDenied;
  }
  *h = fd;
  return kDosOk;
}

int PosixFileSystem::create(std::string_view path, Handle* h) {
  *h = kNoHandle;
  const HostPath host = resolve_dos_path(path, true);
  const std::string p = new_name_path(host);
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return dos_error(errno);
  if (!host.found) note_change(p, true);
  *h = fd;
  return kDosOk;
}

// A transfer that stops early after moving some bytes is a short count; an
// error counts only when nothing moved.
int PosixFileSystem::read(Handle h, void* buf, size_t n, size_t* got) {
  size_t done = 0;
  int status = kDosOk;
  while (done < n) {
    const ssize_t r = ::read(h, static_cast<char*>(buf) + done, n - done);
    if (r > 0) {
      done += static_cast<size_t>(r);
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else {
      if (r < 0 && done == 0) status = errno == EBADF ? kDosInvalidHandle : kDosReadFault;
      break;
    }
  }
  *got = done;
  return status;
}

int PosixFileSystem::write(Handle h, const void* buf, size_t n, size_t* put) {
  size_t done = 0;
  int status = kDosOk;
  while (done < n) {
    const ssize_t r = ::write(h, static_cast<const char*>(buf) + done, n - done);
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
  return status;
}

int PosixFileSystem::seek(Handle h, uint64_t pos) {
  return ::lseek(h, static_cast<off_t>(pos), SEEK_SET) < 0 ? dos_error(errno) : kDosOk;
}

int PosixFileSystem::tell(Handle h, uint64_t* pos) {
  const off_t at = ::lseek(h, 0, SEEK_CUR);
  if (at < 0) return dos_error(errno);
  *pos = static_cast<uint64_t>(at);
  return kDosOk;
}

int PosixFileSystem::size(Handle h, uint64_t* size) {
  struct stat st;
  if (::fstat(h, &st) != 0) return dos_error(errno);
  *size = static_cast<uint64_t>(st.st_size);
  return kDosOk;
}

int PosixFileSystem::flush(Handle h) { return ::fsync(h) != 0 ? dos_error(errno) : kDosOk; }

int PosixFileSystem::close(Handle h) {
  // After EINTR the descriptor is gone all the same.
  return (::close(h) != 0 && errno != EINTR) ? dos_error(errno) : kDosOk;
}

int PosixFileSystem::get_time(Handle h, uint32_t* packed) {
  struct stat st;
  if (::fstat(h, &st) != 0) return dos_error(errno);
  *packed = remember_time(st.st_mtim);
  return kDosOk;
}

int PosixFileSystem::set_time(Handle h, uint32_t packed) {
  timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
  if (auto it = times_read_.find(packed); it != times_read_.end()) {
    times[1] = it->second;
  } else {
    times[1].tv_sec = unpack_local_time(packed);
  }
  return ::futimens(h, times) != 0 ? dos_error(errno) : kDosOk;
}

int PosixFileSystem::remove(std::string_view path) {
  const std::string p = resolve_dos_path(path).path();
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0) return dos_error(errno);
  if (S_ISDIR(st.st_mode)) return kDosAccessDenied;
  if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return kDosAccessDenied;
  if (::unlink(p.c_str()) != 0) return dos_error(errno);
  note_change(p, false);
  return kDosOk;
}

int PosixFileSystem::rename(std::string_view from, std::string_view to) {
  // A target that exists in any letter case resolves to that entry, and the
  // rename onto it is refused.
  const std::string old_path = resolve_dos_path(from).path();
  const std::string new_path = new_name_path(resolve_dos_path(to, true));
  const int error = rename_no_replace(old_path, new_path);
  if (error == kDosOk) {
    note_change(old_path, false);
    note_change(new_path, true);
  }
  return error;
}

int PosixFileSystem::link(std::string_view existing, std::string_view new_name) {
  const std::string from = resolve_dos_path(existing).path();
  const std::string to = new_name_path(resolve_dos_path(new_name, true));
  if (::link(from.c_str(), to.c_str()) != 0) return dos_error(errno);
  note_change(to, true);
  return kDosOk;
}

int PosixFileSystem::take_place(std::string_view work, std::string_view target,
                                std::string_view model) {
  const std::string work_path = resolve_dos_path(work).path();
  const HostPath model_path = resolve_dos_path(model);
  struct stat st;
  if (::stat(model_path.path().c_str(), &st) != 0) return dos_error(errno);
  if (::chmod(work_path.c_str(), (st.st_mode & 0777) | S_IWUSR) != 0) return dos_error(errno);
  const HostPath target_path = resolve_dos_path(target, true);
  const std::string new_path = target_path.found
                                   ? target_path.path()
                                   : join(target_path.dir, name_in_model_spelling(target_path.name, model_path.name));
  const int error = target_path.found ? (::rename(work_path.c_str(), new_path.c_str()) != 0 ? dos_error(errno) : kDosOk)
                                      : rename_no_replace(work_path, new_path);
  if (error == kDosOk) {
    note_change(work_path, false);
    if (!target_path.found) note_change(new_path, true);
  }
  return error;
}

int PosixFileSystem::make_dir(std::string_view path) {
  const std::string p = new_name_path(resolve_dos_path(path, true));
  if (::mkdir(p.c_str(), 0755) != 0) return dos_error(errno);
  note_change(p, true);
  return kDosOk;
}

int PosixFileSystem::remove_dir(std::string_view path) {
  const std::string p = resolve_dos_path(path).path();
  if (::rmdir(p.c_str()) != 0) return dos_error(errno);
  note_change(p, false);
  return kDosOk;
}

int PosixFileSystem::identify(std::string_view path, FileId* id) {
  struct stat st;
  if (::stat(resolve_dos_path(path).path().c_str(), &st) != 0) return dos_error(errno);
  *id = FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return kDosOk;
}

std::string PosixFileSystem::dos_path_of(std::string_view typed) { return std::string(typed); }

}  // namespace plix
