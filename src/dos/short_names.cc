#include "dos/short_names.h"

#include <algorithm>
#include <set>

#include "dos/cp437.h"
#include "dos/dos_names.h"

namespace plix {

namespace {

constexpr size_t kBasisLength = 6;
constexpr size_t kNameLength = 8;
constexpr size_t kExtLength = 3;

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
char to_upper(char c) { return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
char to_lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_alias_char(unsigned char c) {
  if (c < ' ' || c == 127) return false;
  return std::string_view("\"*+,/:;<=>?[\\]|").find(static_cast<char>(c)) == std::string_view::npos;
}

bool all_letters_lower(std::string_view text) {
  bool lower = false;
  for (char c : text) {
    if (is_upper(c)) return false;
    lower = lower || is_lower(c);
  }
  return lower;
}

// The first letter capital and the others small: "Zip", "Mod".
bool is_capitalized(std::string_view text) {
  const auto first = std::find_if(text.begin(), text.end(), [](char c) { return is_lower(c) || is_upper(c); });
  return first != text.end() && is_upper(*first) && all_letters_lower(text.substr(first - text.begin() + 1));
}

bool has_letter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return is_lower(c) || is_upper(c); });
}

std::string name_part_of(std::string_view dos_name) {
  return std::string(dos_name.substr(0, dos_name.find('.')));
}

}  // namespace

HostNameParts split_host_name(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

std::string alias_clean(std::string_view part) {
  std::string out;
  for (size_t i = 0; i < part.size();) {
    const unsigned char c = static_cast<unsigned char>(part[i]);
    if (c >= 0x80) {
      out += '_';
      i += std::max<size_t>(1, utf8_char_length(part.substr(i)));
      continue;
    }
    ++i;
    if (c == ' ' || c == '.') continue;
    out += is_alias_char(c) ? static_cast<char>(is_lower(c) ? c - 'a' + 'A' : c) : '_';
  }
  return out;
}

std::string alias_basis(std::string_view stem) {
  std::string basis = alias_clean(stem).substr(0, kBasisLength);
  return basis.empty() ? "_" : basis;
}

std::string alias_name_part(std::string_view basis, uint32_t n) {
  const std::string tail = std::string("~").append(std::to_string(n));
  if (tail.size() >= kNameLength) return "";
  return std::string(basis.substr(0, kNameLength - tail.size())) + tail;
}

std::string alias_extension(std::string_view ext) {
  const std::string cleaned = alias_clean(ext).substr(0, kExtLength);
  return cleaned.empty() ? "" : std::string(".").append(cleaned);
}

std::string extension_in_case_of(std::string_view ext, std::string_view sample_ext, std::string_view sample_stem) {
  const std::string_view sample = has_letter(sample_ext) ? sample_ext : sample_stem;
  const bool capital = is_capitalized(sample);
  if (!capital && !all_letters_lower(sample)) return dos_upper(ext);
  std::string out(ext);
  for (char& c : out) c = to_lower(c);
  const auto first = std::find_if(out.begin(), out.end(), is_lower);
  if (capital && first != out.end()) *first = static_cast<char>(*first - 'a' + 'A');
  return out;
}

size_t DirectoryNames::UpperHash::operator()(std::string_view text) const {
  uint64_t h = 14695981039346656037ull;
  for (char c : text) h = (h ^ static_cast<unsigned char>(to_upper(c))) * 1099511628211ull;
  return static_cast<size_t>(h);
}

bool DirectoryNames::UpperEqual::operator()(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (to_upper(a[i]) != to_upper(b[i])) return false;
  }
  return true;
}

DirectoryNames::DirectoryNames(AliasParts* parts, std::vector<Entry> entries) : parts_(parts) {
  for (Entry& e : entries) {
    auto [it, added] = entries_.try_emplace(std::move(e.name));
    if (!added) continue;
    it->second.shown = e.shown;
    // A pinned entry holds no name of its own, only its alias.
    if (pinned(it->first)) continue;
    if (!has_spelling(dos_upper(it->first)) && is_valid_83_name(it->first)) add_real(dos_upper(it->first));
    insert_spelling(it->first);
  }
  // The listing's own copy goes before the aliases are given.
  entries = {};
  // Stems get their numbers in byte order; the files of a stem whose alias
  // another file of it already shows get theirs after every stem.
  std::set<std::string_view> stems;
  for (const auto& [name, info] : entries_) {
    if (needs_alias(name, info.shown)) stems.emplace(split_host_name(name).stem);
  }
  for (std::string_view stem : stems) stem_part(std::string(stem));
  stems.clear();
  for (const auto& [name, info] : entries_) {
    if (needs_alias(name, info.shown)) give_alias(name);
  }
}

void DirectoryNames::insert_spelling(const std::string& name) {
  auto first = firsts_.find(std::string_view(name));
  if (first == firsts_.end()) {
    firsts_.insert(&name);
    return;
  }
  const std::string* later = &name;
  if (name == **first) return;
  if (name < **first) {
    later = *first;
    firsts_.erase(first);
    firsts_.insert(&name);
  }
  auto& rest = laters_[dos_upper(name)];
  const auto at = std::lower_bound(rest.begin(), rest.end(), later,
                                   [](const std::string* a, const std::string* b) { return *a < *b; });
  if (at == rest.end() || **at != *later) rest.insert(at, later);
}

void DirectoryNames::erase_spelling(const std::string& name) {
  auto first = firsts_.find(std::string_view(name));
  if (first == firsts_.end()) return;
  auto rest = laters_.find(dos_upper(name));
  if (**first == name) {
    firsts_.erase(first);
    if (rest == laters_.end()) return;
    firsts_.insert(rest->second.front());
    rest->second.erase(rest->second.begin());
  } else if (rest != laters_.end()) {
    auto& later = rest->second;
    const auto at = std::lower_bound(later.begin(), later.end(), &name,
                                     [](const std::string* a, const std::string* b) { return *a < *b; });
    if (at != later.end() && **at == name) later.erase(at);
  }
  if (rest != laters_.end() && rest->second.empty()) laters_.erase(rest);
}

const std::string* DirectoryNames::second_spelling(const std::string& upper) const {
  auto rest = laters_.find(upper);
  return rest == laters_.end() || rest->second.empty() ? nullptr : rest->second.front();
}

void DirectoryNames::add(const std::string& name, bool shown) {
  auto [it, added] = entries_.try_emplace(name);
  if (!added) return;
  it->second.shown = shown;
  const std::string& own = it->first;
  if (pinned(own)) {
    if (shown) give_alias(own);
    return;
  }
  const bool valid = is_valid_83_name(own);
  const std::string upper = dos_upper(own);
  if (!has_spelling(upper) && valid) add_real(upper);
  insert_spelling(own);
  // A spelling before the old first one takes the name from it.
  const std::string* second = second_spelling(upper);
  if (valid && *first_spelling(upper) == own && second != nullptr && entries_.at(*second).shown) {
    give_alias(*second);
  }
  if (needs_alias(own, shown)) give_alias(own);
}

void DirectoryNames::remove(const std::string& name) {
  auto entry = entries_.find(name);
  if (entry == entries_.end()) return;
  const std::string& own = entry->first;
  drop_alias(own);
  const bool valid = is_valid_83_name(own);
  const std::string upper = dos_upper(own);
  const std::string* first = first_spelling(upper);
  const bool spelled = first != nullptr && (first == &own || second_spelling(upper) != nullptr);
  // A pinned entry holds no spelling, unless it was pinned after it was
  // listed; the index never keeps a name that is gone.
  if (pinned(own) && !spelled) {
    entries_.erase(entry);
    return;
  }
  const bool was_first = first == &own;
  erase_spelling(own);
  entries_.erase(entry);
  first = first_spelling(upper);
  if (first == nullptr) {
    const std::string part = name_part_of(upper);
    if (valid && --real_parts_[part] == 0) real_parts_.erase(part);
  } else if (valid && was_first) {
    drop_alias(*first);  // the next spelling shows the name itself
  }
}

const std::string* DirectoryNames::first_spelling(const std::string& upper) const {
  auto it = firsts_.find(std::string_view(upper));
  return it == firsts_.end() ? nullptr : *it;
}

const std::string* DirectoryNames::aliased(const std::string& upper) const {
  auto it = aliased_.find(std::string_view(upper));
  return it == aliased_.end() ? nullptr : &(*it)->first;
}

const std::string* DirectoryNames::reported_as(const std::string& upper) const {
  if (!is_valid_83_name(upper)) return nullptr;
  if (const std::string* first = first_spelling(upper)) return entries_.at(*first).shown ? first : nullptr;
  return aliased(upper);
}

std::string DirectoryNames::dos_name_of(const std::string& name) const {
  auto entry = entries_.find(name);
  if (entry == entries_.end() || !entry->second.shown) return "";
  if (entry->second.alias_length != 0) return std::string(entry->second.alias_name());
  return needs_alias(name, true) ? "" : dos_upper(name);
}

std::vector<DirectoryNames::Reported> DirectoryNames::reported() const {
  std::vector<Reported> out;
  out.reserve(entries_.size());
  for (const auto& [name, info] : entries_) {
    if (!info.shown) continue;
    if (info.alias_length != 0) {
      out.push_back({std::string(info.alias_name()), &name, true});
    } else if (!needs_alias(name, true)) {
      out.push_back({dos_upper(name), &name, false});
    }
  }
  std::sort(out.begin(), out.end(), [](const Reported& a, const Reported& b) { return a.dos_name < b.dos_name; });
  return out;
}
DirectoryNames::NewName DirectoryNames::new_name_for(const std::string& upper) const {
  NewName out;
  if (!is_valid_83_name(upper)) return out;
  const std::optional<AliasParts::Holder> holder = parts_->holder_of(name_part_of(upper));
  if (!holder) return out;
  out.of_stem = true;
  const std::string& stem = holder->stem;
  const size_t dot = upper.find('.');
  std::string name = stem;
  if (dot != std::string::npos) {
    // The letter case of the stem's first file the search shows.
    std::string_view sample_ext;
    bool sampled = false;
    for_each_of_stem(stem, [&](const std::string& file, bool shown) {
      if (!shown || sampled) return;
      sampled = true;
      sample_ext = split_host_name(file).ext;
    });
    name.append(".").append(extension_in_case_of(std::string_view(upper).substr(dot + 1), sample_ext, stem));
  }
  if (reports_new_as(name, upper)) {
    out.name = std::move(name);
  } else if (may_pin(name, upper)) {
    out.name = std::move(name);
    out.pin = true;
  }
  return out;
}

bool DirectoryNames::may_pin(const std::string& name, const std::string& upper) const {
  return entries_.count(name) == 0 && aliased(upper) == nullptr && !has_spelling(upper);
}

bool DirectoryNames::reports_new_as(const std::string& name, const std::string& upper) const {
  if (entries_.count(name) != 0) return false;
  if (const std::string* pin = parts_->pin_of(name)) return *pin == upper && aliased(upper) == nullptr;
  if (is_valid_83_name(name)) {
    const std::string* first = first_spelling(dos_upper(name));
    if (first == nullptr || name < *first) return dos_upper(name) == upper;
  }
  const HostNameParts split = split_host_name(name);
  const std::string ext = alias_extension(split.ext);
  if (const std::string* own = parts_->part_of_name(name)) return *own + ext == upper;
  const std::string* part = parts_->part_of_stem(std::string(split.stem));
  return part != nullptr && aliased(*part + ext) == nullptr && *part + ext == upper;
}

bool DirectoryNames::needs_alias(const std::string& name, bool shown) const {
  if (!shown) return false;
  if (pinned(name)) return true;
  if (!is_valid_83_name(name)) return true;
  return *first_spelling(dos_upper(name)) != name;
}

void DirectoryNames::for_each_of_stem(const std::string& stem,
                                      const std::function<void(const std::string&, bool)>& visit) const {
  const auto of_stem = [&](const std::string& name) { return split_host_name(name).stem == stem; };
  if (auto it = entries_.find(stem); it != entries_.end() && of_stem(it->first)) visit(it->first, it->second.shown);
  const std::string prefix = stem + ".";
  for (auto it = entries_.lower_bound(prefix); it != entries_.end() && it->first.starts_with(prefix); ++it) {
    if (of_stem(it->first)) visit(it->first, it->second.shown);
  }
}

const std::string* DirectoryNames::stem_part(const std::string& stem) {
  if (const std::string* part = parts_->part_of_stem(stem)) return part;
  return parts_->give({stem, ""}, [this](const std::string& part) { return refused(part); });
}

// The entry's own part when it has one, else its stem's part unless another
// file of the stem shows that alias already, else a part of its own.
void DirectoryNames::give_alias(const std::string& name) {
  drop_alias(name);
  const auto entry = entries_.find(name);
  if (entry == entries_.end()) return;
  if (const std::string* pin = parts_->pin_of(name)) {
    if (aliased(*pin) != nullptr) return;  // another file shows it: this one cannot
    set_alias(entry, *pin);
    return;
  }
  const HostNameParts split = split_host_name(name);
  const std::string ext = alias_extension(split.ext);
  const std::string* part = parts_->part_of_name(name);
  if (part == nullptr) {
    part = stem_part(std::string(split.stem));
    if (part != nullptr && aliased(*part + ext) != nullptr) {
      part = parts_->give({std::string(split.stem), name}, [this](const std::string& p) { return refused(p); });
    }
  }
  if (part == nullptr) return;  // no number left: the search cannot show it
  set_alias(entry, *part + ext);
}

// The alias names this entry from now on, as a table from alias to name
// would have it.
void DirectoryNames::set_alias(Entries::iterator entry, const std::string& alias) {
  if (alias.size() > entry->second.alias.size()) return;  // no 8.3 name: never an alias
  if (auto old = aliased_.find(std::string_view(alias)); old != aliased_.end()) aliased_.erase(old);
  std::copy(alias.begin(), alias.end(), entry->second.alias.begin());
  entry->second.alias_length = static_cast<uint8_t>(alias.size());
  aliased_.insert(&*entry);
}

void DirectoryNames::drop_alias(const std::string& name) {
  auto entry = entries_.find(name);
  if (entry == entries_.end() || entry->second.alias_length == 0) return;
  if (auto shown = aliased_.find(entry->second.alias_name()); shown != aliased_.end()) aliased_.erase(shown);
  entry->second.alias_length = 0;
}

// A new real name: a part equal to its name part is taken back, and the
// files that showed it get another.
void DirectoryNames::add_real(const std::string& upper) {
  const std::string part = name_part_of(upper);
  if (real_parts_[part]++ == 0) take_back(part);
}

void DirectoryNames::take_back(const std::string& part) {
  const std::optional<AliasParts::Holder> holder = parts_->holder_of(part);
  if (!holder) return;
  parts_->take_back(part);
  std::vector<std::string> users;
  for_each_of_stem(holder->stem, [&](const std::string& name, bool) {
    const Info& info = entries_.at(name);
    if (info.alias_length != 0 && name_part_of(info.alias_name()) == part) users.push_back(name);
  });
  for (const std::string& name : users) give_alias(name);
}

}  // namespace plix
