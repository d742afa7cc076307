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
  std::vector<DirectoryNames::Entry> entries;
  if (!read_entries(host_dir, &entries)) {
    listings_.erase(host_dir);
    return nullptr;
  }
  spelling_indexes_.erase(host_dir);  // the listing answers from now on
  Listing fresh{{}, DirectoryNames(&alias_parts_of(host_dir), std::move(entries))};
  take_stamps(&fresh, st);
  return &listings_.insert_or_assign(host_dir, std::move(fresh)).first->second;
}

const SpellingIndex* HostNames::spelling_index_of(const std::string& host_dir) {
  struct stat st;
  if (::stat(host_dir.c_str(), &st) != 0) return nullptr;
  if (auto it = spelling_indexes_.find(host_dir); it != spelling_indexes_.end() && stamps_match(it->second, st)) {
    return &it->second;
  }
  SpellingIndex index;
  if (!read_spelling_index(host_dir, st, &index)) {
    spelling_indexes_.erase(host_dir);
    return nullptr;
  }
  return &spelling_indexes_.insert_or_assign(host_dir, std::move(index)).first->second;
}

namespace {

// Whether a change to the name `upper_name` (in upper case) may change what
// a resolved path reads: a component of that name, or an alias whose stem
// the name may share or whose number it may take. Aliases of other stems
// keep their numbers: their files' names are the ones that move them.
bool may_read_otherwise(const std::vector<std::string>& components, const std::string& initials,
                        const std::string& upper_name) {
  for (const std::string& upper : components) {
    if (upper == upper_name) return true;
  }
  if (initials.empty()) return false;
  return upper_name.empty() || upper_name.find('~') != std::string::npos ||
         initials.find_first_of(std::string{'_', upper_name[0]}) != std::string::npos;
}

}  // namespace

void HostNames::forget_resolved_paths_by(const std::string& host_name) {
  const std::string upper = dos_upper(host_name);
  auto& all = resolved_paths_;
  for (auto it = all.begin(); it != all.end();) {
    const ResolvedPath& resolved = it->second;
    const bool to_it = resolved.path.name == host_name;
    it = to_it || may_read_otherwise(resolved.components, resolved.alias_initials, upper) ? all.erase(it)
                                                                                          : std::next(it);
  }
}

Listing* HostNames::listing_of(const std::string& host_dir, bool fresh) {
  struct stat st;
  if (::stat(host_dir.c_str(), &st) != 0) return nullptr;
  DirectoryLook& look = last_look_;
  look.dir = host_dir;
  look.st = st;
  ++look.serial;
  if (auto it = listings_.find(host_dir); !fresh && it != listings_.end() && stamps_match(it->second, st)) {
    return &it->second;
  }
  return read_listing(host_dir, st);
}

// The host entry `component` names inside `dir`: the exact spelling, else
// the entry whose alias it is, else the first case variant in byte order.
// The exact spelling is tried first, so a path the user typed costs no
// directory scan. `for_new` lookups are of names about to be made, where a
// name missing from a listing that is only racy can be taken as missing.
HostNames::Match HostNames::match_component(const std::string& dir, std::string_view component, bool for_new) {
  struct stat st;
  if (::lstat(join_host_path(dir, component).c_str(), &st) == 0) return {std::string(component), true, {}};
  Match out{std::string(component), false, dos_upper(component)};
  const std::string key = dos_upper(component);
  Listing* listing = listing_of(listing_dir(dir), false);
  for (int attempt = 0; listing != nullptr; ++attempt) {
    const std::string* hit = listing->names.aliased(key);
    if (hit == nullptr) hit = listing->names.first_spelling(key);
    if (hit != nullptr && ::lstat(join_host_path(dir, *hit).c_str(), &st) == 0) return {*hit, true, {}};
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

void HostNames::note_change(const std::string& host_path, bool added) {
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
    for (auto& [key, resolved] : resolved_paths_) {
      if (resolved.dir == dir) static_cast<DirectoryTimes&>(resolved) = now;
    }
  }
  auto it = listings_.find(dir);
  if (it == listings_.end()) return;
  Listing& l = it->second;
  struct stat entry;
  if (!dir_seen || (added && ::lstat(host_path.c_str(), &entry) != 0)) {
    listings_.erase(it);
    return;
  }
  if (added) {
    l.names.add(name, is_shown(entry));
  } else {
    l.names.remove(name);
  }
  take_stamps(&l, st);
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
}

std::string HostNames::share_aliases() { return share_alias_tables(alias_tables()); }

HostPath HostNames::resolve_uncached(std::string_view dos_path, bool for_new) {
  dos_path = without_drive(dos_path);
  HostPath out;
  if (!dos_path.empty() && is_dos_separator(dos_path[0])) out.dir.push_back('/');
  const std::vector<std::string_view> parts = dos_path_components(dos_path);
  if (parts.empty()) return out;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    out.dir = join_host_path(out.dir, match_component(out.dir, parts[i], false).name);
  }
  Match last = match_component(out.dir, parts.back(), for_new);
  out.name = std::move(last.name);
  out.found = last.found;
  out.new_name = std::move(last.new_name);
  return out;
}

HostPath HostNames::resolve(std::string_view dos_path, bool for_new) {
  // A name about to be made reads as any other while it names an entry.
  auto& cache = resolved_paths_;
  const std::string key(dos_path);
  struct stat st;
  if (auto it = cache.find(key); it != cache.end()) {
    if (::stat(it->second.dir.c_str(), &st) == 0 && stamps_match(it->second, st)) {
      return it->second.path;
    }
    cache.erase(it);
  }
  if (for_new) return resolve_uncached(dos_path, true);
  const uint64_t looks_before = last_look_.serial;
  HostPath out = resolve_uncached(dos_path, false);
  const std::string dir = listing_dir(out.dir);
  const DirectoryLook& look = last_look_;
  const bool looked = look.serial != looks_before && look.dir == dir;
  if (looked) st = look.st;
  if (out.found && !out.name.empty() && (looked || ::stat(dir.c_str(), &st) == 0)) {
    if (cache.size() >= kMostResolvedPaths) cache.clear();
    ResolvedPath r;
    take_stamps(&r, st);
    r.path = out;
    r.dir = dir;
    for (std::string_view component : dos_path_components(without_drive(dos_path))) {
      r.components.push_back(dos_upper(component));
      if (component.find('~') != std::string_view::npos) r.alias_initials += r.components.back()[0];
    }
    cache.emplace(key, std::move(r));
  }
  return out;
}

}  // namespace plix
