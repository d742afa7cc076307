#include "platform/file_system_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dos/dos_names.h"
#include "dos/dos_paths.h"
#include "platform/dos_errors_posix.h"
#include "platform/dos_time_posix.h"
#include "platform/file_owner_posix.h"
#include "platform/host_tree_posix.h"

namespace plix {

namespace {

// Where a name the program makes goes: an existing entry keeps its
// spelling; a new one takes the long stem its alias stands for, or is
// written in upper case, as DOS stores names. "" when nothing may be made
// under the name.
std::string new_name_path(const HostPath& p) {
  if (p.found) return p.path();
  return p.new_name.empty() ? std::string() : join_host_path(p.dir, p.new_name);
}

int rename_no_replace(const std::string& from, const std::string& to) {
  const int e = rename_no_replace_at(AT_FDCWD, from, AT_FDCWD, to);
  return e == 0 ? kDosOk : dos_error(e);
}

uint8_t attributes_of(const struct stat& st) {
  uint8_t attr = 0;
  if ((st.st_mode & S_IWUSR) == 0) attr |= kAttrReadOnly;
  if (S_ISDIR(st.st_mode)) attr |= kAttrDirectory;
  if (S_ISREG(st.st_mode)) attr |= kAttrArchive;
  return attr;
}

bool is_root(const Listing& dir) {
  struct stat root;
  return ::stat("/", &root) == 0 && dir.dev == root.st_dev && dir.ino == root.st_ino;
}

// The one name a pattern without wildcards matches, or "": its name part cut
// to 8 characters and its extension to 3, as the match compares them.
std::string name_of_pattern(std::string_view pattern) {
  const size_t dot = pattern.find('.');
  std::string name = dos_upper(pattern.substr(0, std::min<size_t>(dot, 8)));
  if (dot != std::string_view::npos && dot + 1 < pattern.size()) {
    name.append(".").append(dos_upper(pattern.substr(dot + 1, 3)));
  }
  return dos_wildcard_match(pattern, name) ? name : "";
}

}  // namespace

PosixFileSystem::OpenFile* PosixFileSystem::open_file(Handle h) {
  auto it = open_.find(h);
  return it == open_.end() ? nullptr : &it->second;
}

int PosixFileSystem::look(const std::string& path, bool no_follow, struct stat* st) {
  if (const struct stat* known = names_.known(path)) {
    *st = *known;
    return kDosOk;
  }
  const int r = no_follow ? ::lstat(path.c_str(), st) : ::stat(path.c_str(), st);
  if (r != 0) return dos_error(errno);
  // A link's target is not what its name says of it.
  if (!no_follow || !S_ISLNK(st->st_mode)) names_.know(path, *st);
  return kDosOk;
}

uint32_t PosixFileSystem::remember_time(const timespec& mtime) {
  const uint32_t packed = pack_local_time(mtime.tv_sec);
  if (times_read_.size() == kTimesKept && times_read_.count(packed) == 0) {
    times_read_before_ = std::move(times_read_);
    times_read_.clear();
  }
  times_read_[packed] = mtime;
  return packed;
}

const timespec* PosixFileSystem::time_read(uint32_t packed) const {
  if (auto it = times_read_.find(packed); it != times_read_.end()) return &it->second;
  if (auto it = times_read_before_.find(packed); it != times_read_before_.end()) return &it->second;
  return nullptr;
}

std::vector<DirEntry> PosixFileSystem::find(std::string_view pattern, uint8_t mask) {
  std::vector<DirEntry> found;
  find_each(
      pattern, mask, [&](size_t count) { found.reserve(count); },
      [&](DirEntry& entry) { found.push_back(std::move(entry)); });
  return found;
}

void PosixFileSystem::find_each(std::string_view pattern, uint8_t mask, const std::function<void(size_t count)>& expect,
                                const std::function<void(DirEntry& entry)>& take) {
  pattern = without_drive(pattern);
  const size_t cut = pattern.find_last_of("\\/");
  const std::string_view dir_part = cut == std::string_view::npos ? "" : pattern.substr(0, cut + 1);
  const std::string_view name_pattern = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
  // A wildcard wants every entry, which a racy listing may lack; one name
  // is answered from the listing. A search for every entry starts new work
  // that sees the folders as they are now.
  const bool wild = has_wildcard(name_pattern);
  if (wild) names_.end_file();
  const std::string dir = names_.resolve(dir_part).path();
  const bool with_dirs = (mask & kAttrDirectory) != 0;
  // One entry, made again for each found.
  DirEntry entry;
  auto report = [&](std::string_view dos_name, std::string_view host_name, bool alias) {
    struct stat st;
    if (::lstat(join_host_path(dir, host_name).c_str(), &st) != 0) return;
    const bool is_dir = S_ISDIR(st.st_mode);
    if (!S_ISREG(st.st_mode) && !(with_dirs && is_dir)) return;
    entry.name = dos_name;
    entry.long_name.clear();
    if (alias) entry.long_name = host_name;
    entry.size = is_dir ? 0 : static_cast<uint64_t>(st.st_size);
    entry.attr = attributes_of(st);
    entry.time = remember_time(st.st_mtim);
    entry.id = FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    take(entry);
  };

  // One file name, no alias, in a directory not listed yet: the directory
  // is read for that name alone.
  if (!wild && !with_dirs && !names_.is_listed(dir)) {
    const std::string name = name_of_pattern(name_pattern);
    if (name.empty() || !is_valid_83_name(name)) return expect(0);
    if (name.find('~') == std::string::npos && !names_.has_pins(dir)) {
      const SpellingIndex* index = names_.spelling_index_of(dir);
      if (index == nullptr) return expect(0);
      auto it = index->first.find(name);
      const bool one = it != index->first.end() && it->second.second;
      expect(one ? 1 : 0);
      if (one) report(name, it->second.first, false);
      return;
    }
  }

  // A listing read this moment stands: read again, it could give no more.
  const bool listed = names_.is_listed(dir);
  Listing* listing = names_.listing_of(dir, false);
  if (listing != nullptr && wild && listing->racy && listed) listing = names_.listing_of(dir, true);
  if (listing == nullptr) return expect(0);

  // As on DOS, every directory but the root has the two entries first.
  std::vector<const char*> dots;
  if (with_dirs && !is_root(*listing)) {
    for (const char* dot : {".", ".."}) {
      if (dos_wildcard_match(name_pattern, dot)) dots.push_back(dot);
    }
  }
  if (wild) {
    const DirectoryNames& names = listing->names;
    std::vector<DirectoryNames::Reported> reported = names.reported();
    // The names are matched once, those taken kept, and then reported.
    const auto passed = std::remove_if(reported.begin(), reported.end(), [&](DirectoryNames::Reported r) {
      return !pattern_matches(name_pattern, names.dos_name(r).view(), names.host_name(r));
    });
    reported.erase(passed, reported.end());
    expect(dots.size() + reported.size());
    for (const char* dot : dots) report(dot, dot, false);
    for (DirectoryNames::Reported r : reported) report(names.dos_name(r).view(), names.host_name(r), names.alias(r));
    return;
  }
  const std::string name = name_of_pattern(name_pattern);
  const std::optional<std::string_view> host_name = name.empty() ? std::nullopt : listing->names.reported_as(name);
  expect(dots.size() + (host_name ? 1 : 0));
  for (const char* dot : dots) report(dot, dot, false);
  if (host_name) report(name, *host_name, listing->names.aliased(name).has_value());
}

int PosixFileSystem::get_attributes(std::string_view path, uint8_t* attr) {
  struct stat st;
  if (const int error = look(names_.resolve(path).path(), false, &st)) return error;
  *attr = attributes_of(st);
  return kDosOk;
}

int PosixFileSystem::set_attributes(std::string_view path, uint8_t attr) {
  const std::string p = names_.resolve(path).path();
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return dos_error(errno);
  // Only a change of the read-only state touches the mode, so that the other
  // write bits of a file whose attributes are written back stay as they are.
  const mode_t mode = st.st_mode & 07777;
  const bool read_only = (mode & S_IWUSR) == 0;
  if (read_only == ((attr & kAttrReadOnly) != 0)) return kDosOk;
  const mode_t wanted = read_only ? (mode | S_IWUSR) : (mode & ~mode_t{0222});
  names_.forget_known(p);
  if (::chmod(p.c_str(), wanted) != 0) return dos_error(errno);
  return kDosOk;
}

int PosixFileSystem::may_write(std::string_view path, bool* allowed) {
  *allowed = false;
  const std::string p = names_.resolve(path).path();
  struct stat st;
  if (const int error = look(p, false, &st)) return error;
  // The process's own files answer to their read-only attribute instead.
  // A work file made in this file's work has told who that is.
  if (euid_file_ == 0 || euid_file_ != names_.file_serial()) {
    euid_ = ::geteuid();
    euid_file_ = names_.file_serial();
  }
  *allowed = st.st_uid == euid_ || ::faccessat(AT_FDCWD, p.c_str(), W_OK, AT_EACCESS) == 0;
  return kDosOk;
}

int PosixFileSystem::open_read(std::string_view path, Handle* h) {
  *h = kNoHandle;
  const std::string p = names_.resolve(path).path();
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return dos_error(errno);
  struct stat st;
  const bool seen = ::fstat(fd, &st) == 0;
  if (seen && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kDosAccessDenied;
  }
  OpenFile& f = track(fd);
  f.path = p;
  if (seen) f.st = st;
  f.file = names_.file_serial();
  *h = fd;
  return kDosOk;
}

int PosixFileSystem::create(std::string_view path, Handle* h) {
  *h = kNoHandle;
  const HostPath host = names_.resolve(path, true);
  const std::string p = new_name_path(host);
  if (p.empty()) return kDosAccessDenied;
  // Only a file this call makes is ever written: whatever another user
  // planted under the name (a work name in a folder others may write), a
  // file, a link or a FIFO, is neither opened nor followed.
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? kDosFileExists : dos_error(errno);
  names_.note_added(p, true);
  OpenFile& f = track(fd);
  f.path = p;
  f.file = names_.file_serial();
  f.made = true;
  *h = fd;
  return kDosOk;
}

// A transfer that stops early after moving some bytes is a short count; an
// error counts only when nothing moved. A regular file read short has met
// its end: in one file's work that end stands, and so does the first block
// read, which a stamper that walks the module's front again gets from here.
int PosixFileSystem::remove(std::string_view path) {
  const std::string p = names_.resolve(path).path();
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0) return dos_error(errno);
  if (S_ISDIR(st.st_mode)) return kDosAccessDenied;
  if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return kDosAccessDenied;
  names_.forget_known(p);
  if (::unlink(p.c_str()) != 0) return dos_error(errno);
  names_.note_change(p, false);
  return kDosOk;
}

int PosixFileSystem::rename(std::string_view from, std::string_view to) {
  // A target that exists in any letter case resolves to that entry, and the
  // rename onto it is refused.
  const std::string old_path = names_.resolve(from).path();
  const std::string new_path = new_name_path(names_.resolve(to, true));
  if (new_path.empty()) return kDosAccessDenied;
  const int error = rename_no_replace(old_path, new_path);
  if (error == kDosOk) {
    names_.note_change(old_path, false);
    names_.note_change(new_path, true);
  }
  return error;
}

int PosixFileSystem::link(std::string_view existing, std::string_view new_name) {
  const std::string from = names_.resolve(existing).path();
  const std::string to = new_name_path(names_.resolve(new_name, true));
  if (to.empty()) return kDosAccessDenied;
  if (::link(from.c_str(), to.c_str()) != 0) return dos_error(errno);
  names_.forget_known(from);  // its count of links changed
  names_.note_change(to, true);
  return kDosOk;
}

int PosixFileSystem::take_place(std::string_view work, std::string_view target,
                                std::string_view model) {
  const std::string work_path = names_.resolve(work).path();
  const HostPath model_path = names_.resolve(model);
  struct stat st;
  if (const int error = look(model_path.path(), false, &st)) return error;
  const HostPath target_path = names_.resolve(target, true);
  const std::string new_name = target_path.found ? target_path.name : names_.stamped_name(target_path, model_path);
  if (new_name.empty()) return kDosAccessDenied;
  const std::string new_path = join_host_path(target_path.dir, new_name);
  // Given already before the flush, as a rule; checked, as the module may
  // have changed hands since.
  struct stat have;
  const bool owned = look(work_path, true, &have) == kDosOk && owned_as(have, st);
  if (!owned) {
    names_.forget_known(work_path);
    if (int error = take_owner_and_mode(work_path, st)) return error;
  }
  const int error = target_path.found ? (::rename(work_path.c_str(), new_path.c_str()) != 0 ? dos_error(errno) : kDosOk)
                                      : rename_no_replace(work_path, new_path);
  if (error == kDosOk) {
    names_.note_change(work_path, false);
    if (!target_path.found) names_.note_added(new_path, true);
    names_.forget_known(new_path);
    // The module's name is the work file's now.
    if (owned) names_.know(new_path, have);
  }
  return error;
}

int PosixFileSystem::make_dir(std::string_view path) {
  const std::string p = new_name_path(names_.resolve(path, true));
  if (p.empty()) return kDosAccessDenied;
  if (::mkdir(p.c_str(), 0755) != 0) return dos_error(errno);
  names_.note_change(p, true);
  return kDosOk;
}

int PosixFileSystem::remove_dir(std::string_view path) {
  const std::string p = names_.resolve(path).path();
  AliasParts& parts = names_.alias_parts_of(p);
  if (::rmdir(p.c_str()) != 0) return dos_error(errno);
  parts.clear();  // a directory made there later is another one
  names_.note_change(p, false);
  return kDosOk;
}

int PosixFileSystem::own_directory(std::string_view path) {
  struct stat st;
  if (::lstat(names_.resolve(path).path().c_str(), &st) != 0) return dos_error(errno);
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() ? kDosOk : kDosAccessDenied;
}

int PosixFileSystem::remove_tree(std::string_view path) {
  const HostPath p = names_.resolve(path);
  if (p.name.empty()) return kDosAccessDenied;
  struct stat st;
  if (::lstat(p.path().c_str(), &st) != 0) return dos_error(errno);
  if (!S_ISDIR(st.st_mode)) return kDosAccessDenied;
  const std::string dir = p.path();
  AliasParts& parts = names_.alias_parts_of(dir);
  if (int e = remove_host_tree(AT_FDCWD, dir)) return dos_error(e);
  parts.clear();
  names_.note_change(dir, false);
  return kDosOk;
}

int PosixFileSystem::identify(std::string_view path, FileId* id) {
  struct stat st;
  if (const int error = look(names_.resolve(path).path(), false, &st)) return error;
  *id = FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return kDosOk;
}

std::string PosixFileSystem::host_spelling(std::string_view path) {
  const HostPath p = names_.resolve(path);
  return p.found ? p.name : std::string();
}

int PosixFileSystem::respell(std::string_view path, std::string_view spelling) {
  const HostPath p = names_.resolve(path);
  if (!p.found) return kDosFileNotFound;
  const HostNameParts have = split_host_name(p.name);
  const HostNameParts want = split_host_name(spelling);
  if (dos_upper(have.stem) != dos_upper(want.stem)) return kDosOk;
  std::string name(want.stem);
  if (have.stem.size() < p.name.size()) name.append(".").append(extension_in_case_of(have.ext, want.ext, want.stem));
  if (name == p.name) return kDosOk;
  const std::string dos_before = names_.reported_name(p.dir, p.name);
  const std::string old_path = p.path();
  const std::string new_path = join_host_path(p.dir, name);
  if (rename_no_replace(old_path, new_path) != kDosOk) return kDosOk;  // the spelling is taken: keep this one
  names_.note_change(old_path, false);
  names_.note_change(new_path, true);
  // A spelling that the search would show under another name is not given.
  if (names_.reported_name(p.dir, name) != dos_before && rename_no_replace(new_path, old_path) == kDosOk) {
    names_.note_change(new_path, false);
    names_.note_change(old_path, true);
  }
  return kDosOk;
}

std::string PosixFileSystem::dos_path_of(std::string_view typed) {
  // A drive prefix means nothing here, but stays as the user wrote it.
  const std::string_view rest = without_drive(typed);
  std::string out(typed.substr(0, typed.size() - rest.size()));
  typed = rest;
  std::string dir = !typed.empty() && is_dos_separator(typed[0]) ? "/" : "";
  size_t at = 0;
  while (at < typed.size()) {
    if (is_dos_separator(typed[at])) {
      out += typed[at++];
      continue;
    }
    const size_t end = std::min(typed.find_first_of("\\/", at), typed.size());
    const std::string component(typed.substr(at, end - at));
    std::string dos = component;
    if (component != "." && component != "..") {
      struct stat st;
      if (::lstat(join_host_path(dir, component).c_str(), &st) != 0 || !is_shown(st)) break;
      dos = names_.reported_name(dir, component);
      if (dos.empty()) break;
    }
    out += dos;
    dir = join_host_path(dir, component);
    at = end;
  }
  out += typed.substr(at);
  return out;
}

}  // namespace plix
