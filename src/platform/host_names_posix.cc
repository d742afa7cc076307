#include "platform/host_names_posix.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "dos/dos_names.h"
#include "dos/dos_paths.h"

namespace plix {

namespace {

constexpr size_t kMostResolvedPaths = 64;

std::string canonical(const std::string& host_dir) {
  char* real = ::realpath(host_dir.c_str(), nullptr);
  const std::string key = real != nullptr ? real : host_dir;
  std::free(real);
  return key;
}

std::string listing_dir(const std::string& dir) { return dir.empty() ? "." : dir; }

std::string name_part(std::string_view dos_name) { return dos_upper(dos_name.substr(0, dos_name.find('.'))); }

}  // namespace

std::string join_host_path(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

std::string HostPath::path() const {
  if (!name.empty()) return join_host_path(dir, name);
  return dir.empty() ? "." : dir;
}

AliasTables& HostNames::alias_tables() {
  if (!alias_tables_) {
    alias_tables_.emplace();
    read_shared_alias_tables(&*alias_tables_);
  }
  return *alias_tables_;
}

AliasParts& HostNames::alias_parts_of(const std::string& host_dir) { return alias_tables()[canonical(host_dir)]; }

// Most runs pin no name anywhere: the directory's canonical path is then
// not needed.
bool HostNames::has_pins(const std::string& host_dir) {
  auto& all = alias_tables();
  if (std::none_of(all.begin(), all.end(), [](const auto& table) { return table.second.has_pins(); })) return false;
  auto it = all.find(canonical(host_dir));
  return it != all.end() && it->second.has_pins();
}

Listing* HostNames::read_listing(const std::string& host_dir, const struct stat& st) {
  // The old listing goes first: a folder of many thousand names is not
  // held twice.
  listings_.erase(host_dir);
  std::optional<DirectoryNames> names;
  const auto opened = [&] { return &names.emplace(&alias_parts_of(host_dir)); };
  if (!read_entries(host_dir, opened)) return nullptr;
  spelling_indexes_.erase(host_dir);  // the listing answers from now on
  names->listed();
  Listing fresh{{}, std::move(*names)};
  names.reset();
  take_stamps(&fresh, st);
  return &listings_.insert_or_assign(host_dir, std::move(fresh)).first->second;
}

const SpellingIndex* HostNames::spelling_index_of(const std::string& host_dir) {
  if (!look_at(host_dir)) return nullptr;
  if (auto it = spelling_indexes_.find(host_dir); it != spelling_indexes_.end()) return &it->second;
  SpellingIndex index;
  if (!read_spelling_index(host_dir, directories_[host_dir].st, &index)) {
    spelling_indexes_.erase(host_dir);
    return nullptr;
  }
  return &spelling_indexes_.insert_or_assign(host_dir, std::move(index)).first->second;
}

namespace {

// Hands `visit` each component of a DOS path, as dos_path_components()
// gives them, in place.
template <class Visit>
void for_each_component(std::string_view dos_path, const Visit& visit) {
  for (size_t at = 0; at < dos_path.size();) {
    if (is_dos_separator(dos_path[at])) {
      ++at;
      continue;
    }
    const size_t start = at;
    while (at < dos_path.size() && !is_dos_separator(dos_path[at])) ++at;
    visit(dos_path.substr(start, at - start));
  }
}

// Whether the components, each ending in '/', hold `upper`.
bool has_component(std::string_view components, std::string_view upper) {
  for (size_t at = 0; at < components.size();) {
    const size_t end = components.find('/', at);
    if (components.substr(at, end - at) == upper) return true;
    at = end + 1;
  }
  return false;
}

// The bit of a name in ResolvedPath::names: a change to a name whose bits
// a path lacks passes that path over at once.
uint64_t name_bit(std::string_view name, bool upper) {
  return uint64_t{1} << ((std::hash<std::string_view>()(name) + (upper ? 0 : 31)) & 63);
}

}  // namespace

// A change to a name drops the paths it may make read otherwise: the path
// to it, one with a component of that name in any letter case, or one
// through an alias whose stem the name may share or whose number it may
// take. Aliases of other stems keep their numbers: their files' names are
// the ones that move them.
void HostNames::forget_resolved_paths_by(std::string_view host_name) {
  auto& all = resolved_paths_;
  if (all.empty()) return;
  const std::string upper = dos_upper(host_name);
  const bool any_alias = upper.empty() || upper.find('~') != std::string::npos;
  const uint64_t bits = name_bit(upper, true) | name_bit(host_name, false);
  for (auto it = all.begin(); it != all.end();) {
    const ResolvedPath& r = it->second;
    bool reads_otherwise = r.through_alias && (any_alias || r.alias_initials.test(static_cast<unsigned char>('_')) ||
                                               r.alias_initials.test(static_cast<unsigned char>(upper[0])));
    if (!reads_otherwise && (r.names & bits) != 0) {
      reads_otherwise = r.path.name == host_name || has_component(r.components, upper);
    }
    it = reads_otherwise ? all.erase(it) : std::next(it);
  }
}

namespace {

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
bool not_after(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec <= b.tv_nsec);
}

}  // namespace

void HostNames::forget_directory(const std::string& host_dir) {
  listings_.erase(host_dir);
  spelling_indexes_.erase(host_dir);
  auto& all = resolved_paths_;
  for (auto it = all.begin(); it != all.end();) it = it->second.dir == host_dir ? all.erase(it) : std::next(it);
  known_.clear();
}

// The host stamps a directory's times from the clock as it changes it, so
// times no later than the clock read after this process's last change
// there, on the same directory, are of that change (or of one made before
// it, which the listing entered after it could not tell from its own, as
// with any look between changes).
bool HostNames::look_at(const std::string& host_dir) {
  DirectoryState& d = directories_[host_dir];
  if (in_file_ && d.file == file_) return true;
  struct stat st;
  if (::stat(host_dir.c_str(), &st) != 0) {
    forget_directory(host_dir);
    directories_.erase(host_dir);
    return false;
  }
  const bool changed = d.seen && (d.st.st_dev != st.st_dev || d.st.st_ino != st.st_ino || !same_time(d.st.st_mtim, st.st_mtim) ||
                                   !same_time(d.st.st_ctim, st.st_ctim));
  if (changed) {
    const bool own = d.changed_here && d.st.st_dev == st.st_dev && d.st.st_ino == st.st_ino &&
                     not_after(st.st_mtim, d.changed_until) && not_after(st.st_ctim, d.changed_until);
    if (!own) {
      forget_directory(host_dir);
    } else if (auto it = listings_.find(host_dir); it != listings_.end()) {
      take_stamps(&it->second, st);
    }
  }
  d.st = st;
  d.seen = true;
  d.look = ++looks_;
  d.file = in_file_ ? file_ : 0;
  d.changed_here = false;
  return true;
}

Listing* HostNames::listing_of(const std::string& host_dir, bool fresh) {
  if (!look_at(host_dir)) {
    listings_.erase(host_dir);
    return nullptr;
  }
  if (auto it = listings_.find(host_dir); !fresh && it != listings_.end()) return &it->second;
  return read_listing(host_dir, directories_[host_dir].st);
}

void HostNames::begin_file() {
  ++file_;
  in_file_ = true;
  known_.clear();
}

void HostNames::end_file() {
  in_file_ = false;
  known_.clear();
}

const struct stat* HostNames::known(const std::string& host_path) const {
  if (!in_file_) return nullptr;
  auto it = known_.find(host_path);
  return it == known_.end() ? nullptr : &it->second;
}

void HostNames::know(const std::string& host_path, const struct stat& st) {
  if (in_file_) known_.insert_or_assign(host_path, st);
}

// The host entry `component` names inside `dir`: the exact spelling, else
// the entry whose alias it is, else the first case variant in byte order.
// The exact spelling is tried first, so a path the user typed costs no
// directory scan. `for_new` lookups are of names about to be made, where a
// name missing from a listing that is only racy can be taken as missing.
HostNames::Match HostNames::match_component(const std::string& dir, std::string_view component, bool for_new) {
  struct stat st;
  // In a file's work the listing, looked at once, answers without a call.
  Listing* listing = nullptr;
  const bool trusted = in_file_ && component != "." && component != "..";
  if (trusted) listing = listing_of(listing_dir(dir), false);
  if (listing != nullptr ? listing->names.has(component) : ::lstat(join_host_path(dir, component).c_str(), &st) == 0) {
    return {std::string(component), true, {}};
  }
  const std::string key = dos_upper(component);
  Match out{std::string(component), false, key};
  if (listing == nullptr) listing = listing_of(listing_dir(dir), false);
  for (int attempt = 0; listing != nullptr; ++attempt) {
    std::optional<std::string_view> hit = listing->names.aliased(key);
    if (!hit) hit = listing->names.first_spelling(key);
    if (hit && ((trusted && attempt == 0) || ::lstat(join_host_path(dir, *hit).c_str(), &st) == 0)) {
      return {std::string(*hit), true, {}};
    }
    if (attempt == 1 || (!hit && (for_new || !listing->racy))) break;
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

void HostNames::note_change(const std::string& host_path, bool added) { enter_change(host_path, added, -1); }

void HostNames::note_added(const std::string& host_path, bool shown) { enter_change(host_path, true, shown ? 1 : 0); }

// `shown` is 1 or 0 when known, else -1.
void HostNames::enter_change(const std::string& host_path, bool added, int shown) {
  const size_t slash = host_path.rfind('/');
  const std::string_view path = host_path;
  const std::string_view dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string_view name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The paths this change leaves as they read stand as they are.
  forget_resolved_paths_by(name);
  if (auto k = known_.find(path); k != known_.end()) known_.erase(k);
  if (auto index = spelling_indexes_.find(dir); index != spelling_indexes_.end()) spelling_indexes_.erase(index);
  if (auto d = directories_.find(dir); d != directories_.end()) {
    d->second.changed_here = true;
    clock_gettime(CLOCK_REALTIME, &d->second.changed_until);
  }
  auto it = listings_.find(dir);
  if (it == listings_.end()) return;
  Listing& l = it->second;
  if (added && shown < 0) {
    struct stat entry;
    if (::lstat(host_path.c_str(), &entry) != 0) {
      listings_.erase(it);
      return;
    }
    shown = is_shown(entry) ? 1 : 0;
  }
  if (added) {
    l.names.add(name, shown == 1);
  } else {
    l.names.remove(name);
  }
}

std::string HostNames::reported_name(const std::string& dir, const std::string& host_name) {
  Listing* listing = listing_of(listing_dir(dir), false);
  std::string dos = listing != nullptr ? listing->names.dos_name_of(host_name) : "";
  if (dos.empty() && listing != nullptr && listing->racy) {
    listing = listing_of(listing_dir(dir), true);
    if (listing != nullptr) dos = listing->names.dos_name_of(host_name);
  }
  return dos;
}

// The new name of a stamped module whose name part is the one the search
// shows for the model: the model's host stem, and the target's extension
// in the letter case of the model's extension (of its stem when the
// extension has no letters, or there is none). Any other new name is made
// as for every operation.
std::string HostNames::stamped_name(const HostPath& target, const HostPath& model) {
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

void HostNames::forget_listings() {
  forget_resolved_paths();
  listings_.clear();
  spelling_indexes_.clear();
  directories_.clear();
  known_.clear();
}

std::string HostNames::share_aliases() { return share_alias_tables(alias_tables()); }

HostPath HostNames::resolve_uncached(std::string_view dos_path, bool for_new) {
  dos_path = without_drive(dos_path);
  HostPath out;
  if (!dos_path.empty() && is_dos_separator(dos_path[0])) out.dir.push_back('/');
  // The components one by one, as dos_path_components() gives them.
  size_t at = 0;
  const auto next = [&](std::string_view* component) {
    while (at < dos_path.size() && is_dos_separator(dos_path[at])) ++at;
    if (at == dos_path.size()) return false;
    const size_t start = at;
    while (at < dos_path.size() && !is_dos_separator(dos_path[at])) ++at;
    *component = dos_path.substr(start, at - start);
    return true;
  };
  std::string_view part;
  if (!next(&part)) return out;
  for (std::string_view following; next(&following); part = following) {
    out.dir = join_host_path(out.dir, match_component(out.dir, part, false).name);
  }
  Match last = match_component(out.dir, part, for_new);
  out.name = std::move(last.name);
  out.found = last.found;
  out.new_name = std::move(last.new_name);
  return out;
}

HostPath HostNames::resolve(std::string_view dos_path, bool for_new) {
  // A name about to be made reads as any other while it names an entry.
  auto& cache = resolved_paths_;
  if (auto it = cache.find(dos_path); it != cache.end()) {
    // Its directory looked at in this file's work already: the path stands.
    if (auto d = directories_.find(it->second.dir); in_file_ && d != directories_.end() && d->second.file == file_) {
      return it->second.path;
    }
    const std::string dir = it->second.dir;
    // A look that finds another program's change drops the path.
    if (look_at(dir)) {
      if (auto again = cache.find(dos_path); again != cache.end()) return again->second.path;
    }
  }
  if (for_new) return resolve_uncached(dos_path, true);
  const uint64_t looks_before = looks_;
  HostPath out = resolve_uncached(dos_path, false);
  const std::string dir = listing_dir(out.dir);
  // A look the lookup has just taken stands for the path it resolved.
  auto looked = directories_.find(dir);
  const bool just_looked = looked != directories_.end() && looked->second.look > looks_before;
  if (out.found && !out.name.empty() && (just_looked || look_at(dir))) {
    if (cache.size() >= kMostResolvedPaths) cache.clear();
    ResolvedPath r;
    r.path = out;
    r.dir = dir;
    for_each_component(without_drive(dos_path), [&](std::string_view component) {
      const size_t at = r.components.size();
      r.components.append(component).push_back('/');
      char* upper = r.components.data() + at;
      for (size_t i = 0; i < component.size(); ++i) upper[i] = dos_upper_char(upper[i]);
      r.names |= name_bit(std::string_view(upper, component.size()), true);
      if (component.find('~') != std::string_view::npos) {
        r.through_alias = true;
        r.alias_initials.set(static_cast<unsigned char>(upper[0]));
      }
    });
    r.names |= name_bit(r.path.name, false);
    cache.emplace(dos_path, std::move(r));
  }
  return out;
}

}  // namespace plix
