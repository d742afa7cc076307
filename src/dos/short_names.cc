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

const std::string* AliasParts::part_of_stem(const std::string& stem) const {
  auto it = of_stem_.find(stem);
  return it == of_stem_.end() ? nullptr : &it->second;
}

const std::string* AliasParts::part_of_name(const std::string& name) const {
  auto it = of_name_.find(name);
  return it == of_name_.end() ? nullptr : &it->second;
}

const AliasParts::Holder* AliasParts::holder_of(const std::string& part) const {
  auto it = holders_.find(part);
  return it == holders_.end() ? nullptr : &it->second;
}

const std::string* AliasParts::give(const Holder& holder, const std::function<bool(const std::string&)>& refused) {
  const std::string basis = alias_basis(holder.stem);
  uint32_t& open = lowest_open_.try_emplace(basis, 1).first->second;
  for (uint32_t n = open;; ++n) {
    std::string part = alias_name_part(basis, n);
    if (part.empty()) return nullptr;
    const bool held = holders_.count(part) != 0;
    if (n == open && held) ++open;
    if (held || refused(part)) continue;
    if (n == open) ++open;
    holders_.emplace(part, holder);
    auto& table = holder.name.empty() ? of_stem_ : of_name_;
    return &(table[holder.name.empty() ? holder.stem : holder.name] = std::move(part));
  }
}

void AliasParts::take_back(const std::string& part) {
  auto it = holders_.find(part);
  if (it == holders_.end()) return;
  if (it->second.name.empty()) {
    of_stem_.erase(it->second.stem);
  } else {
    of_name_.erase(it->second.name);
  }
  holders_.erase(it);
  lowest_open_.clear();  // the number is free again, in whichever basis it fits
}

void AliasParts::clear() { *this = AliasParts(); }

namespace {

// Host names may hold any byte but '/' and NUL: tabs and line ends are
// escaped so that a line holds one record.
void put_escaped(std::string* out, std::string_view text) {
  for (char c : text) {
    if (c == '\\') {
      out->append("\\\\");
    } else if (c == '\t') {
      out->append("\\t");
    } else if (c == '\n') {
      out->append("\\n");
    } else {
      out->push_back(c);
    }
  }
}

std::string unescaped(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out.push_back(text[i]);
      continue;
    }
    const char next = text[++i];
    out.push_back(next == 't' ? '\t' : next == 'n' ? '\n' : next);
  }
  return out;
}

std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

}  // namespace

void AliasParts::write_to(std::string* out) const {
  const auto record = [out](char kind, std::string_view a, std::string_view b) {
    out->push_back(kind);
    out->push_back('\t');
    put_escaped(out, a);
    out->push_back('\t');
    put_escaped(out, b);
    out->push_back('\n');
  };
  for (const auto& [stem, part] : of_stem_) record('S', stem, part);
  for (const auto& [name, part] : of_name_) record('N', name, part);
  for (const auto& [name, alias] : pins_) record('P', name, alias);
}

void AliasParts::read_line(std::string_view line) {
  const std::vector<std::string_view> fields = fields_of(line);
  if (fields.size() != 3 || fields[0].size() != 1) return;
  const std::string name = unescaped(fields[1]);
  const std::string part = unescaped(fields[2]);
  if (name.empty() || part.empty() || !is_valid_83_name(part)) return;
  switch (fields[0][0]) {
    case 'S':
      if (holders_.count(part) != 0 || of_stem_.count(name) != 0) return;
      holders_.emplace(part, Holder{name, ""});
      of_stem_.emplace(name, part);
      break;
    case 'N':
      if (holders_.count(part) != 0 || of_name_.count(name) != 0) return;
      holders_.emplace(part, Holder{std::string(split_host_name(name).stem), name});
      of_name_.emplace(name, part);
      break;
    case 'P':
      pins_.emplace(name, part);
      break;
    default:
      break;
  }
}

DirectoryNames::DirectoryNames(AliasParts* parts, std::vector<Entry> entries) : parts_(parts) {
  for (Entry& e : entries) {
    // A pinned entry holds no name of its own, only its alias.
    if (pinned(e.name)) {
      entries_.emplace(std::move(e.name), e.shown);
      continue;
    }
    Spellings& spellings = spellings_[dos_upper(e.name)];
    if (spellings.empty() && is_valid_83_name(e.name)) add_real(dos_upper(e.name));
    spellings.insert(e.name);
    entries_.emplace(std::move(e.name), e.shown);
  }
  // Stems get their numbers in byte order; the files of a stem whose alias
  // another file of it already shows get theirs after every stem.
  std::set<std::string> stems;
  for (const auto& [name, shown] : entries_) {
    if (needs_alias(name, shown)) stems.emplace(split_host_name(name).stem);
  }
  for (const std::string& stem : stems) stem_part(stem);
  for (const auto& [name, shown] : entries_) {
    if (needs_alias(name, shown)) give_alias(name);
  }
}

void DirectoryNames::add(const std::string& name, bool shown) {
  if (!entries_.emplace(name, shown).second) return;
  if (pinned(name)) {
    if (shown) give_alias(name);
    return;
  }
  const bool valid = is_valid_83_name(name);
  const std::string upper = dos_upper(name);
  Spellings& spellings = spellings_[upper];
  if (spellings.empty() && valid) add_real(upper);
  spellings.insert(name);
  // A spelling before the old first one takes the name from it.
  const std::string* second = spellings.second();
  if (valid && spellings.first() == name && second != nullptr && entries_.at(*second)) give_alias(*second);
  if (needs_alias(name, shown)) give_alias(name);
}

void DirectoryNames::remove(const std::string& name) {
  if (entries_.erase(name) == 0) return;
  drop_alias(name);
  if (pinned(name)) return;
  const bool valid = is_valid_83_name(name);
  const std::string upper = dos_upper(name);
  auto it = spellings_.find(upper);
  const bool was_first = it->second.first() == name;
  it->second.erase(name);
  if (it->second.empty()) {
    spellings_.erase(it);
    const std::string part = name_part_of(upper);
    if (valid && --real_parts_[part] == 0) real_parts_.erase(part);
  } else if (valid && was_first) {
    drop_alias(it->second.first());  // the next spelling shows the name itself
  }
}

const std::string* DirectoryNames::first_spelling(const std::string& upper) const {
  auto it = spellings_.find(upper);
  return it == spellings_.end() ? nullptr : &it->second.first();
}

void DirectoryNames::Spellings::insert(const std::string& name) {
  if (first_.empty() || name == first_) {
    first_ = name;
    return;
  }
  std::string later = name;
  if (name < first_) std::swap(later, first_);
  const auto at = std::lower_bound(rest_.begin(), rest_.end(), later);
  if (at == rest_.end() || *at != later) rest_.insert(at, std::move(later));
}

void DirectoryNames::Spellings::erase(const std::string& name) {
  if (name == first_) {
    if (rest_.empty()) {
      first_.clear();
    } else {
      first_ = std::move(rest_.front());
      rest_.erase(rest_.begin());
    }
    return;
  }
  const auto at = std::lower_bound(rest_.begin(), rest_.end(), name);
  if (at != rest_.end() && *at == name) rest_.erase(at);
}

const std::string* DirectoryNames::aliased(const std::string& upper) const {
  auto it = aliased_.find(upper);
  return it == aliased_.end() ? nullptr : &it->second;
}

const std::string* DirectoryNames::reported_as(const std::string& upper) const {
  if (!is_valid_83_name(upper)) return nullptr;
  if (const std::string* first = first_spelling(upper)) return entries_.at(*first) ? first : nullptr;
  return aliased(upper);
}

std::string DirectoryNames::dos_name_of(const std::string& name) const {
  auto entry = entries_.find(name);
  if (entry == entries_.end() || !entry->second) return "";
  if (auto alias = alias_of_.find(name); alias != alias_of_.end()) return alias->second;
  return needs_alias(name, true) ? "" : dos_upper(name);
}

std::vector<DirectoryNames::Reported> DirectoryNames::reported() const {
  std::vector<Reported> out;
  out.reserve(entries_.size());
  for (const auto& [name, shown] : entries_) {
    if (!shown) continue;
    auto alias = alias_of_.find(name);
    if (alias != alias_of_.end()) {
      out.push_back({alias->second, &name, true});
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
  const AliasParts::Holder* holder = parts_->holder_of(name_part_of(upper));
  if (holder == nullptr) return out;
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
  return entries_.count(name) == 0 && aliased_.count(upper) == 0 && spellings_.count(upper) == 0;
}

bool DirectoryNames::reports_new_as(const std::string& name, const std::string& upper) const {
  if (entries_.count(name) != 0) return false;
  if (const std::string* pin = parts_->pin_of(name)) return *pin == upper && aliased_.count(upper) == 0;
  if (is_valid_83_name(name)) {
    const std::string* first = first_spelling(dos_upper(name));
    if (first == nullptr || name < *first) return dos_upper(name) == upper;
  }
  const HostNameParts split = split_host_name(name);
  const std::string ext = alias_extension(split.ext);
  if (const std::string* own = parts_->part_of_name(name)) return *own + ext == upper;
  const std::string* part = parts_->part_of_stem(std::string(split.stem));
  return part != nullptr && aliased_.count(*part + ext) == 0 && *part + ext == upper;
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
  if (auto it = entries_.find(stem); it != entries_.end() && of_stem(it->first)) visit(it->first, it->second);
  const std::string prefix = stem + ".";
  for (auto it = entries_.lower_bound(prefix); it != entries_.end() && it->first.starts_with(prefix); ++it) {
    if (of_stem(it->first)) visit(it->first, it->second);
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
  if (const std::string* pin = parts_->pin_of(name)) {
    if (aliased_.count(*pin) != 0) return;  // another file shows it: this one cannot
    alias_of_[name] = *pin;
    aliased_[*pin] = name;
    return;
  }
  const HostNameParts split = split_host_name(name);
  const std::string ext = alias_extension(split.ext);
  const std::string* part = parts_->part_of_name(name);
  if (part == nullptr) {
    part = stem_part(std::string(split.stem));
    if (part != nullptr && aliased_.count(*part + ext) != 0) {
      part = parts_->give({std::string(split.stem), name}, [this](const std::string& p) { return refused(p); });
    }
  }
  if (part == nullptr) return;  // no number left: the search cannot show it
  alias_of_[name] = *part + ext;
  aliased_[*part + ext] = name;
}

void DirectoryNames::drop_alias(const std::string& name) {
  auto it = alias_of_.find(name);
  if (it == alias_of_.end()) return;
  aliased_.erase(it->second);
  alias_of_.erase(it);
}

// A new real name: a part equal to its name part is taken back, and the
// files that showed it get another.
void DirectoryNames::add_real(const std::string& upper) {
  const std::string part = name_part_of(upper);
  if (real_parts_[part]++ == 0) take_back(part);
}

void DirectoryNames::take_back(const std::string& part) {
  const AliasParts::Holder* held = parts_->holder_of(part);
  if (held == nullptr) return;
  const AliasParts::Holder holder = *held;
  parts_->take_back(part);
  std::vector<std::string> users;
  for_each_of_stem(holder.stem, [&](const std::string& name, bool) {
    auto alias = alias_of_.find(name);
    if (alias != alias_of_.end() && name_part_of(alias->second) == part) users.push_back(name);
  });
  for (const std::string& name : users) give_alias(name);
}

}  // namespace plix
