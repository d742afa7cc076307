#include "platform/file_system_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unordered_map>
#include <vector>

#include "platform/dos_names.h"
#include "platform/host_tree_posix.h"
#include "platform/short_names.h"

namespace plix {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The components of a path between its separators, empty ones left out.
std::vector<std::string_view> components_of(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !is_separator(path[end])) ++end;
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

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

// What was read of a directory stands while its times are those it was
// last seen with.
struct DirectoryTimes {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};
  timespec ctime{};
  bool racy = true;
};
// Directory listings by host path, so that a run over a folder of
// thousands of lower-case names does not read the folder at every lookup.
// The program's own changes are entered into a listing as they are made. A
// listing read less than two seconds after the directory last changed may
// lack a change made in the same clock tick, so a name it lacks sends a
// lookup for an existing file back to the directory.
struct Listing : DirectoryTimes {
  DirectoryNames names;
};

std::unordered_map<std::string, Listing>& listings() {
  static std::unordered_map<std::string, Listing> all;
  return all;
}

constexpr const char* kSharedTablesVariable = "PLIX_ALIAS_TABLES";

// The tables a parent process handed over, so that a child of plix (an
// archiver program) sees every alias as plix shows it.
void read_shared_tables(std::unordered_map<std::string, AliasParts>* all) {
  const char* path = std::getenv(kSharedTablesVariable);
  if (path == nullptr || *path == '\0') return;
  FILE* in = std::fopen(path, "re");
  if (in == nullptr) return;
  AliasParts* current = nullptr;
  std::string line;
  for (int c; (c = std::fgetc(in)) != EOF;) {
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    if (line.size() > 2 && line[0] == 'D' && line[1] == '\t') {
      current = &(*all)[line.substr(2)];
    } else if (current != nullptr) {
      current->read_line(line);
    }
    line.clear();
  }
  std::fclose(in);
}

std::unordered_map<std::string, AliasParts>& alias_tables() {
  static std::unordered_map<std::string, AliasParts> all = [] {
    std::unordered_map<std::string, AliasParts> shared;
    read_shared_tables(&shared);
    return shared;
  }();
  return all;
}

std::string canonical(const std::string& host_dir) {
  char* real = ::realpath(host_dir.c_str(), nullptr);
  const std::string key = real != nullptr ? real : host_dir;
  std::free(real);
  return key;
}

// The alias parts of every directory seen, by its canonical path: they
// outlive its listings, so an alias stays the same for the whole run.
AliasParts& alias_parts_of(const std::string& host_dir) { return alias_tables()[canonical(host_dir)]; }

// Most runs pin no name anywhere: the directory's canonical path is then
// not needed.
bool has_pins(const std::string& host_dir) {
  auto& all = alias_tables();
  if (std::none_of(all.begin(), all.end(), [](const auto& table) { return table.second.has_pins(); })) return false;
  auto it = all.find(canonical(host_dir));
  return it != all.end() && it->second.has_pins();
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

void take_stamps(DirectoryTimes* l, const struct stat& st) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  l->dev = st.st_dev;
  l->ino = st.st_ino;
  l->mtime = st.st_mtim;
  l->ctime = st.st_ctim;
  l->racy = now.tv_sec - std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec) < 2;
}

bool stamps_match(const DirectoryTimes& l, const struct stat& st) {
  return l.dev == st.st_dev && l.ino == st.st_ino && same_time(l.mtime, st.st_mtim) && same_time(l.ctime, st.st_ctim);
}

// What the directory search reports: regular files and directories, never
// links, devices, FIFOs or sockets.
bool is_shown(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode); }

// The same for the entry `e` of the open directory `d`.
bool is_shown(DIR* d, const dirent* e) {
  if (e->d_type != DT_UNKNOWN) return e->d_type == DT_REG || e->d_type == DT_DIR;
  struct stat entry;
  return ::fstatat(::dirfd(d), e->d_name, &entry, AT_SYMLINK_NOFOLLOW) == 0 && is_shown(entry);
}

// The first spelling in byte order of every valid 8.3 name in a directory,
// and whether the search shows it: what the search for one name that is no
// alias needs, where no listing was read yet. A search along PATH thus
// keeps no listing (nor aliases) of the large directories there.
struct SpellingIndex : DirectoryTimes {
  std::unordered_map<std::string, std::pair<std::string, bool>> first;  // name in upper case -> host name, shown
};

std::unordered_map<std::string, SpellingIndex>& spelling_indexes() {
  static std::unordered_map<std::string, SpellingIndex> all;
  return all;
}

Listing* read_listing(const std::string& host_dir, const struct stat& st) {
  DIR* d = ::opendir(host_dir.c_str());
  if (d == nullptr) {
    listings().erase(host_dir);
    return nullptr;
  }
  std::vector<DirectoryNames::Entry> entries;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back({std::string(name), is_shown(d, e)});
  }
  ::closedir(d);
  spelling_indexes().erase(host_dir);  // the listing answers from now on
  Listing fresh{{}, DirectoryNames(&alias_parts_of(host_dir), std::move(entries))};
  take_stamps(&fresh, st);
  return &listings().insert_or_assign(host_dir, std::move(fresh)).first->second;
}

const SpellingIndex* spelling_index_of(const std::string& host_dir) {
  struct stat st;
  if (::stat(host_dir.c_str(), &st) != 0) return nullptr;
  auto& all = spelling_indexes();
  if (auto it = all.find(host_dir); it != all.end() && stamps_match(it->second, st)) return &it->second;
  DIR* d = ::opendir(host_dir.c_str());
  if (d == nullptr) {
    all.erase(host_dir);
    return nullptr;
  }
  SpellingIndex index;
  take_stamps(&index, st);
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string upper = dos_upper(name);
    if (!is_valid_83_name(upper)) continue;
    auto [it, added] = index.first.try_emplace(std::move(upper));
    if (!added && name >= it->second.first) continue;
    it->second = {std::string(name), is_shown(d, e)};
  }
  ::closedir(d);
  return &all.insert_or_assign(host_dir, std::move(index)).first->second;
}

// Paths resolved so far, with the times of the directory they end in: a
// module is looked up a dozen times while it is stamped, and each lookup
// otherwise costs three or four calls. A name the program makes or takes
// away drops the paths it may read otherwise: those with a component of
// that name in any letter case, and those through an alias, whose numbers
// may move. Another program's change is seen by the directory's times (one
// made in the same clock tick can go unseen, as between any lookup and its
// use).
struct ResolvedPath : DirectoryTimes {
  HostPath path;
  std::string dir;                      // the directory whose times these are
  std::vector<std::string> components;  // of the DOS path, in upper case
  std::string alias_initials;           // the first letters of its aliases
};
constexpr size_t kMostResolvedPaths = 64;
constexpr uint64_t kWriteBehind = 1 << 20;

std::unordered_map<std::string, ResolvedPath>& resolved_paths() {
  static std::unordered_map<std::string, ResolvedPath> all;
  return all;
}

void forget_resolved_paths() { resolved_paths().clear(); }

// Whether a change to the name `upper_name` (in upper case) may change what
// `dos_path` reads: a component of that name, or an alias whose stem the
// name may share or whose number it may take. Aliases of other stems keep
// their numbers: their files' names are the ones that move them.
bool may_read_otherwise(const ResolvedPath& resolved, const std::string& upper_name) {
  for (const std::string& upper : resolved.components) {
    if (upper == upper_name) return true;
  }
  const std::string& initials = resolved.alias_initials;
  if (initials.empty()) return false;
  return upper_name.empty() || upper_name.find('~') != std::string::npos ||
         initials.find_first_of(std::string{'_', upper_name[0]}) != std::string::npos;
}

void forget_resolved_paths_by(const std::string& host_name) {
  const std::string upper = dos_upper(host_name);
  auto& all = resolved_paths();
  for (auto it = all.begin(); it != all.end();) {
    const bool to_it = it->second.path.name == host_name;
    it = to_it || may_read_otherwise(it->second, upper) ? all.erase(it) : std::next(it);
  }
}

// The last look at a directory's times, which a lookup that has just made
// it takes for the path it resolved instead of looking again.
struct DirectoryLook {
  std::string dir;
  struct stat st {};
  uint64_t serial = 0;
};
DirectoryLook& last_directory_look() {
  static DirectoryLook look;
  return look;
}

// The listing of `host_dir` as it stands, read again when the directory
// changed or when `fresh`; nullptr when it cannot be read.
Listing* listing_of(const std::string& host_dir, bool fresh) {
  struct stat st;
  if (::stat(host_dir.c_str(), &st) != 0) return nullptr;
  DirectoryLook& look = last_directory_look();
  look.dir = host_dir;
  look.st = st;
  ++look.serial;
  if (auto it = listings().find(host_dir); !fresh && it != listings().end() && stamps_match(it->second, st)) {
    return &it->second;
  }
  return read_listing(host_dir, st);
}

std::string listing_dir(const std::string& dir) { return dir.empty() ? "." : dir; }

struct Match {
  std::string name;
  bool found = true;
  std::string new_name;
};

// The host entry `component` names inside `dir`: the exact spelling, else
// the entry whose alias it is, else the first case variant in byte order.
// The exact spelling is tried first, so a path the user typed costs no
// directory scan. `for_new` lookups are of names about to be made, where a
// name missing from a listing that is only racy can be taken as missing.
Match match_component(const std::string& dir, std::string_view component, bool for_new) {
  struct stat st;
  if (::lstat(join(dir, component).c_str(), &st) == 0) return {std::string(component), true, {}};
  Match out{std::string(component), false, dos_upper(component)};
  const std::string key = dos_upper(component);
  Listing* listing = listing_of(listing_dir(dir), false);
  for (int attempt = 0; listing != nullptr; ++attempt) {
    const std::string* hit = listing->names.aliased(key);
    if (hit == nullptr) hit = listing->names.first_spelling(key);
    if (hit != nullptr && ::lstat(join(dir, *hit).c_str(), &st) == 0) return {*hit, true, {}};
    if (attempt == 1 || (hit == nullptr && (for_new || !listing->racy))) break;
    listing = listing_of(listing_dir(dir), true);
  }
  if (listing != nullptr) {
    DirectoryNames::NewName made = listing->names.new_name_for(key);
    if (made.of_stem) out.new_name = made.name;
    // Only a name about to be made is held to its alias.
    if (made.pin && for_new) {
      listing->names.pin(made.name, key);
      forget_resolved_paths();
    }
    if (made.pin && !for_new) out.new_name.clear();
  }
  return out;
}

// Enters a change the program made into the listing of its directory.
void note_change(const std::string& host_path, bool added) {
  const size_t slash = host_path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : host_path.substr(0, slash));
  const std::string name = slash == std::string::npos ? host_path : host_path.substr(slash + 1);
  // The paths this change leaves as they read stand with the directory's
  // new times.
  forget_resolved_paths_by(name);
  struct stat st;
  const bool dir_seen = ::stat(dir.c_str(), &st) == 0;
  if (dir_seen) {
    DirectoryTimes now;
    take_stamps(&now, st);
    for (auto& [key, resolved] : resolved_paths()) {
      if (resolved.dir == dir) static_cast<DirectoryTimes&>(resolved) = now;
    }
  }
  auto it = listings().find(dir);
  if (it == listings().end()) return;
  Listing& l = it->second;
  struct stat entry;
  if (!dir_seen || (added && ::lstat(host_path.c_str(), &entry) != 0)) {
    listings().erase(it);
    return;
  }
  if (added) {
    l.names.add(name, is_shown(entry));
  } else {
    l.names.remove(name);
  }
  take_stamps(&l, st);
}

// Where a name the program makes goes: an existing entry keeps its
// spelling; a new one takes the long stem its alias stands for, or is
// written in upper case, as DOS stores names. "" when nothing may be made
// under the name.
std::string new_name_path(const HostPath& p) {
  if (p.found) return p.path();
  return p.new_name.empty() ? std::string() : join(p.dir, p.new_name);
}

int rename_no_replace(const std::string& from, const std::string& to) {
  const int e = rename_no_replace_at(AT_FDCWD, from, AT_FDCWD, to);
  return e == 0 ? kDosOk : dos_error(e);
}

// What the search reports `host_name` in `dir` as; "" when nothing.
std::string reported_name(const std::string& dir, const std::string& host_name) {
  Listing* listing = listing_of(listing_dir(dir), false);
  std::string dos = listing != nullptr ? listing->names.dos_name_of(host_name) : "";
  if (dos.empty() && listing != nullptr && listing->racy) {
    listing = listing_of(listing_dir(dir), true);
    if (listing != nullptr) dos = listing->names.dos_name_of(host_name);
  }
  return dos;
}

std::string name_part(std::string_view dos_name) { return dos_upper(dos_name.substr(0, dos_name.find('.'))); }

// The new name of a stamped module whose name part is the one the search
// shows for the model: the model's host stem, and the target's extension
// in the letter case of the model's extension (of its stem when the
// extension has no letters, or there is none). Any other new name is made
// as for every operation.
std::string stamped_name(const HostPath& target, const HostPath& model) {
  std::string model_dos = reported_name(model.dir, model.name);
  if (model_dos.empty()) model_dos = dos_upper(model.name);
  const std::string asked = dos_upper(target.name);
  if (name_part(asked) != name_part(model_dos)) return target.new_name;
  const HostNameParts split = split_host_name(model.name);
  std::string name(split.stem);
  const size_t dot = asked.find('.');
  if (dot != std::string::npos) {
    name.append(".").append(extension_in_case_of(target.name.substr(dot + 1), split.ext, split.stem));
  }
  Listing* listing = listing_of(listing_dir(target.dir), false);
  if (listing == nullptr) return target.new_name;
  if (listing->names.reports_new_as(name, asked)) return name;
  if (!listing->names.may_pin(name, asked)) return target.new_name;
  listing->names.pin(name, asked);
  return name;
}

// Whether the file now has the model's owner and group. The owner goes
// where the host lets this process give a file away (as root), else the
// group alone where the process's user belongs to it.
bool give_owner_and_group(int fd, const struct stat& have, const struct stat& model) {
  if (have.st_uid == model.st_uid && have.st_gid == model.st_gid) return true;
  if (::fchown(fd, model.st_uid, model.st_gid) == 0) return true;
  if (have.st_gid != model.st_gid && ::fchown(fd, static_cast<uid_t>(-1), model.st_gid) != 0) return false;
  return have.st_uid == model.st_uid;
}

// The work file's permission bits: the model's, writable by the owner.
mode_t work_mode(const struct stat& model) { return (model.st_mode & 0777) | S_IWUSR; }

// Whether the work file has all take_owner_and_mode() gives it already.
bool owned_as(const struct stat& have, const struct stat& model) {
  return S_ISREG(have.st_mode) && have.st_uid == model.st_uid && have.st_gid == model.st_gid &&
         (have.st_mode & 07777) == work_mode(model);
}

int give_owner_and_mode(int fd, const struct stat& have, const struct stat& model) {
  if (!S_ISREG(have.st_mode)) return kDosAccessDenied;
  give_owner_and_group(fd, have, model);  // what the host refuses is no failure
  // After the owner: a change of owner may clear mode bits.
  return ::fchmod(fd, work_mode(model)) != 0 ? dos_error(errno) : kDosOk;
}

// Gives the work file the model's permission bits with the owner's write
// bit, and the model's owner and group as far as the host allows. Through
// a descriptor opened without following links, so that nothing put in the
// work file's place changes hands.
int take_owner_and_mode(const std::string& work_path, const struct stat& model) {
  const int fd = ::open(work_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return dos_error(errno);
  struct stat st;
  const int error = ::fstat(fd, &st) != 0 ? dos_error(errno) : give_owner_and_mode(fd, st, model);
  ::close(fd);
  return error;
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

void forget_directory_listings() {
  forget_resolved_paths();
  listings().clear();
  spelling_indexes().clear();
}

std::string share_alias_tables() {
  std::string text;
  for (const auto& [dir, parts] : alias_tables()) {
    if (dir.find_first_of("\t\n") != std::string::npos) continue;  // cannot be written as a line
    text.append("D\t").append(dir).append("\n");
    parts.write_to(&text);
  }
  if (text.empty()) return std::string();
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/plix-aliases-XXXXXX";
  const int fd = ::mkstemp(path.data());
  if (fd < 0) return std::string();
  bool whole = true;
  for (size_t done = 0; whole && done < text.size();) {
    const ssize_t r = ::write(fd, text.data() + done, text.size() - done);
    if (r > 0) {
      done += static_cast<size_t>(r);
    } else if (r < 0 && errno != EINTR) {
      whole = false;
    }
  }
  ::close(fd);
  if (!whole) {
    ::unlink(path.c_str());
    return std::string();
  }
  return path;
}

const char* shared_alias_tables_variable() { return kSharedTablesVariable; }

std::string HostPath::path() const {
  if (!name.empty()) return join(dir, name);
  return dir.empty() ? "." : dir;
}

namespace {

HostPath resolve_uncached(std::string_view dos_path, bool for_new) {
  dos_path = strip_drive(dos_path);
  HostPath out;
  if (!dos_path.empty() && is_separator(dos_path[0])) out.dir.push_back('/');
  const std::vector<std::string_view> parts = components_of(dos_path);
  if (parts.empty()) return out;
  for (size_t i = 0; i + 1 < parts.size(); ++i) out.dir = join(out.dir, match_component(out.dir, parts[i], false).name);
  Match last = match_component(out.dir, parts.back(), for_new);
  out.name = std::move(last.name);
  out.found = last.found;
  out.new_name = std::move(last.new_name);
  return out;
}

}  // namespace

HostPath resolve_dos_path(std::string_view dos_path, bool for_new) {
  // A name about to be made reads as any other while it names an entry.
  auto& cache = resolved_paths();
  const std::string key(dos_path);
  struct stat st;
  if (auto it = cache.find(key); it != cache.end()) {
    if (::stat(it->second.dir.c_str(), &st) == 0 && stamps_match(it->second, st)) {
      return it->second.path;
    }
    cache.erase(it);
  }
  if (for_new) return resolve_uncached(dos_path, true);
  const uint64_t looks_before = last_directory_look().serial;
  HostPath out = resolve_uncached(dos_path, false);
  const std::string dir = listing_dir(out.dir);
  const DirectoryLook& look = last_directory_look();
  const bool looked = look.serial != looks_before && look.dir == dir;
  if (looked) st = look.st;
  if (out.found && !out.name.empty() && (looked || ::stat(dir.c_str(), &st) == 0)) {
    if (cache.size() >= kMostResolvedPaths) cache.clear();
    ResolvedPath r;
    take_stamps(&r, st);
    r.path = out;
    r.dir = dir;
    for (std::string_view component : components_of(strip_drive(dos_path))) {
      r.components.push_back(dos_upper(component));
      if (component.find('~') != std::string_view::npos) r.alias_initials += r.components.back()[0];
    }
    cache.emplace(key, std::move(r));
  }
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
  const std::string dir = resolve_dos_path(dir_part).path();
  // A wildcard wants every entry, which a racy listing may lack; one name
  // is answered from the listing.
  const bool wild = has_wildcard(name_pattern);
  const bool with_dirs = (mask & kAttrDirectory) != 0;
  std::vector<DirEntry> found;
  auto report = [&](const std::string& dos_name, const std::string& host_name, bool alias) {
    struct stat st;
    if (::lstat(join(dir, host_name).c_str(), &st) != 0) return;
    const bool is_dir = S_ISDIR(st.st_mode);
    if (!S_ISREG(st.st_mode) && !(with_dirs && is_dir)) return;
    DirEntry entry;
    entry.name = dos_name;
    if (alias) entry.long_name = host_name;
    entry.size = is_dir ? 0 : static_cast<uint64_t>(st.st_size);
    entry.attr = attributes_of(st);
    entry.time = remember_time(st.st_mtim);
    entry.id = FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    found.push_back(std::move(entry));
  };

  // One file name, no alias, in a directory not listed yet: the directory
  // is read for that name alone.
  if (!wild && !with_dirs && listings().count(dir) == 0) {
    const std::string name = name_of_pattern(name_pattern);
    if (name.empty() || !is_valid_83_name(name)) return found;
    if (name.find('~') == std::string::npos && !has_pins(dir)) {
      const SpellingIndex* index = spelling_index_of(dir);
      if (index == nullptr) return found;
      if (auto it = index->first.find(name); it != index->first.end() && it->second.second) {
        report(name, it->second.first, false);
      }
      return found;
    }
  }

  Listing* listing = listing_of(dir, false);
  if (listing != nullptr && wild && listing->racy) listing = listing_of(dir, true);
  if (listing == nullptr) return {};

  // As on DOS, every directory but the root has the two entries first.
  if (with_dirs && !is_root(*listing)) {
    for (const std::string dot : {".", ".."}) {
      if (dos_wildcard_match(name_pattern, dot)) report(dot, dot, false);
    }
  }
  if (wild) {
    for (const DirectoryNames::Reported& r : listing->names.reported()) {
      if (pattern_matches(name_pattern, r.dos_name, *r.host_name)) report(r.dos_name, *r.host_name, r.alias);
    }
  } else if (const std::string name = name_of_pattern(name_pattern); !name.empty()) {
    if (const std::string* host_name = listing->names.reported_as(name)) {
      report(name, *host_name, listing->names.aliased(name) != nullptr);
    }
  }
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
  // Only a change of the read-only state touches the mode, so that the other
  // write bits of a file whose attributes are written back stay as they are.
  const mode_t mode = st.st_mode & 07777;
  const bool read_only = (mode & S_IWUSR) == 0;
  if (read_only == ((attr & kAttrReadOnly) != 0)) return kDosOk;
  const mode_t wanted = read_only ? (mode | S_IWUSR) : (mode & ~mode_t{0222});
  if (::chmod(p.c_str(), wanted) != 0) return dos_error(errno);
  return kDosOk;
}

int PosixFileSystem::may_write(std::string_view path, bool* allowed) {
  *allowed = false;
  const std::string p = resolve_dos_path(path).path();
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return dos_error(errno);
  // The process's own files answer to their read-only attribute instead.
  *allowed = st.st_uid == ::geteuid() || ::faccessat(AT_FDCWD, p.c_str(), W_OK, AT_EACCESS) == 0;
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
  if (p.empty()) return kDosAccessDenied;
  // Only a file this call makes is ever written: whatever another user
  // planted under the name (a work name in a folder others may write), a
  // file, a link or a FIFO, is neither opened nor followed.
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? kDosFileExists : dos_error(errno);
  note_change(p, true);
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
#ifdef SYNC_FILE_RANGE_WRITE
  // A large file's data starts for the disk while the rest is still being
  // written, so that the flush at the end waits for less. Only a hint: the
  // flush alone makes the file durable.
  if (done > 0) {
    uint64_t& unsent = unsent_[h];
    unsent += done;
    if (unsent >= kWriteBehind) {
      ::sync_file_range(h, 0, 0, SYNC_FILE_RANGE_WRITE);
      unsent = 0;
    }
  }
#endif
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

int PosixFileSystem::flush(Handle h) {
  unsent_.erase(h);
  return ::fsync(h) != 0 ? dos_error(errno) : kDosOk;
}

int PosixFileSystem::close(Handle h) {
  unsent_.erase(h);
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

int PosixFileSystem::take_owner_of(Handle work, Handle model) {
  struct stat have;
  struct stat st;
  if (::fstat(work, &have) != 0 || ::fstat(model, &st) != 0) return dos_error(errno);
  return give_owner_and_mode(work, have, st);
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
  if (new_path.empty()) return kDosAccessDenied;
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
  if (to.empty()) return kDosAccessDenied;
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
  const HostPath target_path = resolve_dos_path(target, true);
  const std::string new_name = target_path.found ? target_path.name : stamped_name(target_path, model_path);
  if (new_name.empty()) return kDosAccessDenied;
  const std::string new_path = join(target_path.dir, new_name);
  // Given already before the flush, as a rule; checked, as the module may
  // have changed hands since.
  struct stat have;
  if (::lstat(work_path.c_str(), &have) != 0 || !owned_as(have, st)) {
    if (int error = take_owner_and_mode(work_path, st)) return error;
  }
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
  if (p.empty()) return kDosAccessDenied;
  if (::mkdir(p.c_str(), 0755) != 0) return dos_error(errno);
  note_change(p, true);
  return kDosOk;
}

int PosixFileSystem::remove_dir(std::string_view path) {
  const std::string p = resolve_dos_path(path).path();
  AliasParts& parts = alias_parts_of(p);
  if (::rmdir(p.c_str()) != 0) return dos_error(errno);
  parts.clear();  // a directory made there later is another one
  note_change(p, false);
  return kDosOk;
}

int PosixFileSystem::own_directory(std::string_view path) {
  struct stat st;
  if (::lstat(resolve_dos_path(path).path().c_str(), &st) != 0) return dos_error(errno);
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() ? kDosOk : kDosAccessDenied;
}

int PosixFileSystem::remove_tree(std::string_view path) {
  const HostPath p = resolve_dos_path(path);
  if (p.name.empty()) return kDosAccessDenied;
  struct stat st;
  if (::lstat(p.path().c_str(), &st) != 0) return dos_error(errno);
  if (!S_ISDIR(st.st_mode)) return kDosAccessDenied;
  const std::string dir = p.path();
  AliasParts& parts = alias_parts_of(dir);
  if (int e = remove_host_tree(AT_FDCWD, dir)) return dos_error(e);
  parts.clear();
  note_change(dir, false);
  return kDosOk;
}

int PosixFileSystem::identify(std::string_view path, FileId* id) {
  struct stat st;
  if (::stat(resolve_dos_path(path).path().c_str(), &st) != 0) return dos_error(errno);
  *id = FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return kDosOk;
}

std::string PosixFileSystem::host_spelling(std::string_view path) {
  const HostPath p = resolve_dos_path(path);
  return p.found ? p.name : std::string();
}

int PosixFileSystem::respell(std::string_view path, std::string_view spelling) {
  const HostPath p = resolve_dos_path(path);
  if (!p.found) return kDosFileNotFound;
  const HostNameParts have = split_host_name(p.name);
  const HostNameParts want = split_host_name(spelling);
  if (dos_upper(have.stem) != dos_upper(want.stem)) return kDosOk;
  std::string name(want.stem);
  if (have.stem.size() < p.name.size()) name.append(".").append(extension_in_case_of(have.ext, want.ext, want.stem));
  if (name == p.name) return kDosOk;
  const std::string dos_before = reported_name(p.dir, p.name);
  const std::string old_path = p.path();
  const std::string new_path = join(p.dir, name);
  if (rename_no_replace(old_path, new_path) != kDosOk) return kDosOk;  // the spelling is taken: keep this one
  note_change(old_path, false);
  note_change(new_path, true);
  // A spelling that the search would show under another name is not given.
  if (reported_name(p.dir, name) != dos_before && rename_no_replace(new_path, old_path) == kDosOk) {
    note_change(new_path, false);
    note_change(old_path, true);
  }
  return kDosOk;
}

std::string PosixFileSystem::dos_path_of(std::string_view typed) {
  // A drive prefix means nothing here, but stays as the user wrote it.
  const std::string_view rest = strip_drive(typed);
  std::string out(typed.substr(0, typed.size() - rest.size()));
  typed = rest;
  std::string dir = !typed.empty() && is_separator(typed[0]) ? "/" : "";
  size_t at = 0;
  while (at < typed.size()) {
    if (is_separator(typed[at])) {
      out += typed[at++];
      continue;
    }
    const size_t end = std::min(typed.find_first_of("\\/", at), typed.size());
    const std::string component(typed.substr(at, end - at));
    std::string dos = component;
    if (component != "." && component != "..") {
      struct stat st;
      if (::lstat(join(dir, component).c_str(), &st) != 0 || !is_shown(st)) break;
      dos = reported_name(dir, component);
      if (dos.empty()) break;
    }
    out += dos;
    dir = join(dir, component);
    at = end;
  }
  out += typed.substr(at);
  return out;
}

}  // namespace plix
