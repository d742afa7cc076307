#include "dos/short_names.h"

#include <algorithm>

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

}  // namespace

HostNameParts split_host_name(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

namespace {

// The cleaned characters of `part`, at most `most` of them: an alias takes
// only its first few.
std::string cleaned(std::string_view part, size_t most) {
  std::string out;
  for (size_t i = 0; i < part.size() && out.size() < most;) {
    const unsigned char c = static_cast<unsigned char>(part[i]);
    if (c >= 0x80) {
      out += '_';
      i += std::max<size_t>(1, utf8_char_length(part.substr(i)));
      continue;
    }
    ++i;
    if (c == ' ' || c == '.') continue;
    out += is_alias_char(c) ? dos_upper_char(c) : '_';
  }
  return out;
}

}  // namespace

std::string alias_clean(std::string_view part) { return cleaned(part, std::string::npos); }

std::string alias_basis(std::string_view stem) {
  std::string basis = cleaned(stem, kBasisLength);
  return basis.empty() ? "_" : basis;
}

std::string alias_name_part(std::string_view basis, uint32_t n) {
  const std::string tail = std::string("~").append(std::to_string(n));
  if (tail.size() >= kNameLength) return "";
  return std::string(basis.substr(0, kNameLength - tail.size())) + tail;
}

std::string alias_extension(std::string_view ext) {
  const std::string three = cleaned(ext, kExtLength);
  return three.empty() ? "" : std::string(".").append(three);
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

size_t DirectoryNames::upper_hash(std::string_view text) { return text_hash(text, true); }

size_t DirectoryNames::alias_hash(std::string_view alias) { return upper_hash(alias); }

namespace {

bool upper_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (dos_upper_char(a[i]) != dos_upper_char(b[i])) return false;
  }
  return true;
}

std::string_view name_part_view(std::string_view dos_name) { return dos_name.substr(0, dos_name.find('.')); }

}  // namespace

DirectoryNames::DirectoryNames(AliasParts* parts, const std::vector<Entry>& entries) : parts_(parts) {
  for (const Entry& e : entries) take(e.name, e.shown);
  listed();
}

uint32_t DirectoryNames::find_record(std::string_view name) const {
  return names_.find(upper_hash(name), [&](uint32_t id) { return name_of(id) == name; });
}

uint32_t DirectoryNames::find_exact(std::string_view name) const {
  const uint32_t id = find_record(name);
  return id != kNone && there(id) ? id : kNone;
}

// The spellings of a name are few: one probe meets them all.
DirectoryNames::Spellings DirectoryNames::spellings_of(std::string_view upper) const {
  Spellings out;
  names_.for_each(upper_hash(upper), [&](uint32_t id) {
    if ((infos_[id].flags & (kThere | kSpelled)) != (kThere | kSpelled) || !upper_equal(name_of(id), upper)) return;
    const std::string_view name = name_of(id);
    if (out.first == kNone || name < name_of(out.first)) {
      out.second = out.first;
      out.first = id;
    } else if (out.second == kNone || name < name_of(out.second)) {
      out.second = id;
    }
  });
  return out;
}

uint32_t DirectoryNames::aliased_id(std::string_view upper) const {
  if (upper.size() > 12) return kNone;
  return aliases_.find(alias_hash(upper), [&](uint32_t id) { return infos_[id].alias_name() == upper; });
}

uint32_t DirectoryNames::new_record(std::string_view name, bool shown) {
  const auto id = static_cast<uint32_t>(infos_.size());
  Info info;
  info.at = static_cast<uint32_t>(pool_.size());
  info.length = static_cast<uint16_t>(name.size());
  info.flags = static_cast<uint8_t>(kThere | (shown ? kShown : 0));
  pool_.append(name);
  infos_.push_back(info);
  names_.insert(id, upper_hash(name), [this](uint32_t i) { return name_hash_of(i); });
  return id;
}

void DirectoryNames::take(std::string_view name, bool shown) {
  if (find_record(name) != kNone) return;
  const uint32_t id = new_record(name, shown);
  // A pinned entry holds no name of its own, only its alias.
  if (pinned(name)) return;
  if (is_valid_83_name(name) && !has_spelling(name)) add_real(dos_upper(name));
  infos_[id].flags |= kSpelled;
}

void DirectoryNames::listed() {
  sorted_.resize(infos_.size());
  for (uint32_t i = 0; i < sorted_.size(); ++i) sorted_[i] = i;
  std::sort(sorted_.begin(), sorted_.end(), [this](uint32_t a, uint32_t b) { return name_of(a) < name_of(b); });
  // Stems get their numbers in byte order; the files of a stem whose alias
  // another file of it already shows get theirs after every stem.
  std::vector<uint32_t> aliased;
  for (uint32_t id : sorted_) {
    if (needs_alias(id)) aliased.push_back(id);
  }
  {
    // Each with the length of its stem.
    std::vector<std::pair<uint32_t, uint32_t>> stems;
    stems.reserve(aliased.size());
    for (uint32_t id : aliased) {
      stems.emplace_back(id, static_cast<uint32_t>(split_host_name(name_of(id)).stem.size()));
    }
    const auto stem = [this](const std::pair<uint32_t, uint32_t>& s) { return name_of(s.first).substr(0, s.second); };
    std::stable_sort(stems.begin(), stems.end(), [&](const auto& a, const auto& b) { return stem(a) < stem(b); });
    for (size_t i = 0; i < stems.size(); ++i) {
      if (i == 0 || stem(stems[i]) != stem(stems[i - 1])) stem_part(stem(stems[i]));
    }
  }
  for (uint32_t id : aliased) give_alias(id);
}

// Once the records of entries taken away outnumber those there, the table
// is made again of those there, in the same order.
void DirectoryNames::pack() {
  if (gone_ < 1024 || gone_ * 2 < infos_.size()) return;
  std::string pool;
  std::vector<Info> infos;
  std::vector<uint32_t> renumbered(infos_.size(), kNone);
  pool.reserve(pool_.size() / 2);
  infos.reserve(infos_.size() - gone_);
  for (uint32_t id = 0; id < infos_.size(); ++id) {
    if (!there(id)) continue;
    renumbered[id] = static_cast<uint32_t>(infos.size());
    Info info = infos_[id];
    info.at = static_cast<uint32_t>(pool.size());
    pool.append(name_of(id));
    infos.push_back(info);
  }
  std::vector<uint32_t> sorted;
  sorted.reserve(infos.size());
  for (uint32_t id : sorted_) {
    if (renumbered[id] != kNone) sorted.push_back(renumbered[id]);
  }
  pool_ = std::move(pool);
  infos_ = std::move(infos);
  sorted_ = std::move(sorted);
  gone_ = 0;
  names_.clear();
  aliases_.clear();
  names_.reserve(infos_.size(), [this](uint32_t i) { return name_hash_of(i); });
  for (uint32_t id = 0; id < infos_.size(); ++id) {
    names_.insert(id, name_hash_of(id), [this](uint32_t i) { return name_hash_of(i); });
    if ((infos_[id].flags & kAliased) != 0) {
      aliases_.insert(id, alias_hash_of(id), [this](uint32_t i) { return alias_hash_of(i); });
    }
  }
}

void DirectoryNames::add(std::string_view name, bool is_shown) {
  uint32_t id = find_record(name);
  if (id != kNone && there(id)) return;
  if (id == kNone) {
    pack();
    id = new_record(name, is_shown);
    const auto at = std::lower_bound(sorted_.begin(), sorted_.end(), name,
                                     [this](uint32_t e, std::string_view n) { return name_of(e) < n; });
    sorted_.insert(at, id);
  } else {
    // The same name again takes the record it had.
    infos_[id].flags = static_cast<uint8_t>(kThere | (is_shown ? kShown : 0));
    infos_[id].alias_length = 0;
    --gone_;
  }
  // The name is copied: a growth of the pool below would move it.
  const std::string own(name_of(id));
  if (pinned(own)) {
    if (is_shown) give_alias(id);
    return;
  }
  const bool valid = is_valid_83_name(own);
  const uint32_t old_first = spellings_of(own).first;
  if (old_first == kNone && valid) add_real(dos_upper(own));
  infos_[id].flags |= kSpelled;
  const bool first = old_first == kNone || own < name_of(old_first);
  // A spelling before the old first one takes the name from it.
  if (valid && first && old_first != kNone && shown(old_first)) give_alias(old_first);
  if (is_shown && (!valid || !first)) give_alias(id);
}

void DirectoryNames::remove(std::string_view name) {
  const uint32_t id = find_exact(name);
  if (id == kNone) return;
  drop_alias(id);
  const bool valid = is_valid_83_name(name);
  // A pinned entry holds no spelling, unless it was pinned after it was
  // listed; the index never keeps a name that is gone.
  const bool spelled = (infos_[id].flags & kSpelled) != 0;
  const Spellings before = spelled ? spellings_of(name) : Spellings{};
  const bool was_first = before.first == id;
  infos_[id].flags = 0;
  infos_[id].alias_length = 0;
  ++gone_;
  if (!spelled) return;
  const uint32_t first = was_first ? before.second : before.first;
  if (first == kNone && valid) {
    const std::string part = dos_upper(name_part_view(name));
    --real_parts_[part];  // kept at 0: a work name comes and goes with every file
  } else if (valid && was_first) {
    drop_alias(first);  // the next spelling shows the name itself
  }
}

std::optional<std::string_view> DirectoryNames::reported_as(std::string_view upper) const {
  if (!is_valid_83_name(upper)) return std::nullopt;
  if (const uint32_t first = first_of(upper); first != kNone) {
    return shown(first) ? std::optional<std::string_view>(name_of(first)) : std::nullopt;
  }
  return aliased(upper);
}

std::string DirectoryNames::dos_name_of(std::string_view name) const {
  const uint32_t id = find_exact(name);
  if (id == kNone || !shown(id)) return "";
  if (infos_[id].alias_length != 0) return std::string(infos_[id].alias_name());
  return needs_alias(id) ? "" : dos_upper(name);
}

// An entry shown under no alias has a valid 8.3 name: its DOS name is that
// name in upper case.
DirectoryNames::DosName DirectoryNames::dos_name(const Reported& r) const {
  DosName out;
  const Info& info = infos_[r.entry];
  if (info.alias_length != 0) {
    out.text = info.alias;
    out.length = info.alias_length;
    return out;
  }
  const std::string_view name = name_of(r.entry);
  out.length = static_cast<uint8_t>(std::min(name.size(), out.text.size()));
  for (size_t i = 0; i < out.length; ++i) out.text[i] = dos_upper_char(name[i]);
  return out;
}

std::vector<DirectoryNames::Reported> DirectoryNames::reported() const {
  std::vector<Reported> out;
  for (uint32_t id = 0; id < infos_.size(); ++id) {
    const Info& info = infos_[id];
    if ((info.flags & (kThere | kShown)) != (kThere | kShown)) continue;
    if (info.alias_length != 0 || !needs_alias(id)) out.push_back({id});
  }
  // By the DOS names, read where they are: an alias as held, any other
  // name in upper case as it is compared.
  const auto letter = [this](const Info& info, size_t i) {
    return static_cast<unsigned char>(info.alias_length != 0 ? info.alias[i] : dos_upper_char(pool_[info.at + i]));
  };
  std::sort(out.begin(), out.end(), [&](Reported a, Reported b) {
    const Info& x = infos_[a.entry];
    const Info& y = infos_[b.entry];
    const size_t nx = x.alias_length != 0 ? x.alias_length : x.length;
    const size_t ny = y.alias_length != 0 ? y.alias_length : y.length;
    for (size_t i = 0; i < nx && i < ny; ++i) {
      const unsigned char cx = letter(x, i);
      const unsigned char cy = letter(y, i);
      if (cx != cy) return cx < cy;
    }
    // Two entries shown under one alias (a pin handed over may do that)
    // come in the order of their names.
    return nx != ny ? nx < ny : name_of(a.entry) < name_of(b.entry);
  });
  return out;
}

DirectoryNames::NewName DirectoryNames::new_name_for(std::string_view upper) const {
  NewName out;
  if (!is_valid_83_name(upper)) return out;
  const std::optional<AliasParts::Holder> holder = parts_->holder_of(name_part_view(upper));
  if (!holder) return out;
  out.of_stem = true;
  const std::string stem(holder->stem);
  const size_t dot = upper.find('.');
  std::string name = stem;
  if (dot != std::string::npos) {
    // The letter case of the stem's first file the search shows.
    std::string_view sample_ext;
    bool sampled = false;
    for_each_of_stem(stem, [&](uint32_t file) {
      if (!shown(file) || sampled) return;
      sampled = true;
      sample_ext = split_host_name(name_of(file)).ext;
    });
    name.append(".").append(extension_in_case_of(upper.substr(dot + 1), sample_ext, stem));
  }
  if (reports_new_as(name, upper)) {
    out.name = std::move(name);
  } else if (may_pin(name, upper)) {
    out.name = std::move(name);
    out.pin = true;
  }
  return out;
}

bool DirectoryNames::may_pin(std::string_view name, std::string_view upper) const {
  return !has(name) && aliased_id(upper) == kNone && !has_spelling(upper);
}

bool DirectoryNames::reports_new_as(std::string_view name, std::string_view upper) const {
  if (has(name)) return false;
  if (const std::string* pin = parts_->pin_of(name)) return *pin == upper && aliased_id(upper) == kNone;
  if (is_valid_83_name(name)) {
    const uint32_t first = first_of(name);
    if (first == kNone || name < name_of(first)) return dos_upper(name) == upper;
  }
  const HostNameParts split = split_host_name(name);
  const std::string ext = alias_extension(split.ext);
  if (const auto own = parts_->part_of_name(name)) return std::string(*own) + ext == upper;
  const auto part = parts_->part_of_stem(split.stem);
  if (!part) return false;
  const std::string alias = std::string(*part) + ext;
  return aliased_id(alias) == kNone && alias == upper;
}

bool DirectoryNames::needs_alias(uint32_t id) const {
  if (!shown(id)) return false;
  const std::string_view name = name_of(id);
  if (pinned(name)) return true;
  if (!is_valid_83_name(name)) return true;
  return first_of(name) != id;
}

// The entry named as the stem, then those of its extensions, in byte order.
void DirectoryNames::for_each_of_stem(std::string_view stem, const std::function<void(uint32_t)>& visit) const {
  const auto of_stem = [&](uint32_t id) { return there(id) && split_host_name(name_of(id)).stem == stem; };
  const auto from = [&](std::string_view start) {
    return std::lower_bound(sorted_.begin(), sorted_.end(), start,
                            [this](uint32_t e, std::string_view n) { return name_of(e) < n; });
  };
  for (auto it = from(stem); it != sorted_.end() && name_of(*it) == stem; ++it) {
    if (of_stem(*it)) visit(*it);
  }
  const std::string prefix = std::string(stem) + ".";
  for (auto it = from(prefix); it != sorted_.end() && name_of(*it).starts_with(prefix); ++it) {
    if (of_stem(*it)) visit(*it);
  }
}

std::optional<std::string_view> DirectoryNames::stem_part(std::string_view stem) {
  if (const auto part = parts_->part_of_stem(stem)) return part;
  return parts_->give({stem, ""}, [this](std::string_view part) { return refused(part); });
}

// The entry's own part when it has one, else its stem's part unless another
// file of the stem shows that alias already, else a part of its own.
void DirectoryNames::give_alias(uint32_t id) {
  drop_alias(id);
  const std::string_view name = name_of(id);
  if (const std::string* pin = parts_->pin_of(name)) {
    if (aliased_id(*pin) != kNone) return;  // another file shows it: this one cannot
    set_alias(id, *pin);
    return;
  }
  const HostNameParts split = split_host_name(name);
  const std::string ext = alias_extension(split.ext);
  std::optional<std::string_view> part = parts_->part_of_name(name);
  std::string alias;
  if (!part) {
    part = stem_part(split.stem);
    if (part) alias.assign(*part).append(ext);
    if (part && aliased_id(alias) != kNone) {
      part = parts_->give({split.stem, name}, [this](std::string_view p) { return refused(p); });
      if (part) alias.assign(*part).append(ext);
    }
  } else {
    alias.assign(*part).append(ext);
  }
  if (!part) return;  // no number left: the search cannot show it
  set_alias(id, alias);
}

// The alias names this entry from now on, as a table from alias to name
// would have it.
void DirectoryNames::set_alias(uint32_t id, std::string_view alias) {
  Info& info = infos_[id];
  if (alias.size() > info.alias.size()) return;  // no 8.3 name: never an alias
  const auto hash_of = [this](uint32_t i) { return alias_hash_of(i); };
  if (const uint32_t old = aliased_id(alias); old != kNone) {
    aliases_.erase(old, alias_hash(alias), hash_of);
    infos_[old].flags &= static_cast<uint8_t>(~kAliased);
  }
  std::copy(alias.begin(), alias.end(), info.alias.begin());
  info.alias_length = static_cast<uint8_t>(alias.size());
  info.flags |= kAliased;
  aliases_.insert(id, alias_hash(alias), hash_of);
}

void DirectoryNames::drop_alias(uint32_t id) {
  Info& info = infos_[id];
  if (info.alias_length == 0) return;
  const std::string_view alias = info.alias_name();
  if (const uint32_t shown_as = aliased_id(alias); shown_as != kNone) {
    aliases_.erase(shown_as, alias_hash(alias), [this](uint32_t i) { return alias_hash_of(i); });
    infos_[shown_as].flags &= static_cast<uint8_t>(~kAliased);
  }
  info.alias_length = 0;
}

// A new real name: a part equal to its name part is taken back, and the
// files that showed it get another.
void DirectoryNames::add_real(std::string_view upper) {
  const std::string part(name_part_view(upper));
  if (real_parts_[part]++ == 0) take_back(part);
}

void DirectoryNames::take_back(std::string_view part) {
  const std::optional<AliasParts::Holder> holder = parts_->holder_of(part);
  if (!holder) return;
  const std::string stem(holder->stem);
  parts_->take_back(part);
  std::vector<uint32_t> users;
  for_each_of_stem(stem, [&](uint32_t id) {
    const Info& info = infos_[id];
    if (info.alias_length != 0 && name_part_view(info.alias_name()) == part) users.push_back(id);
  });
  for (uint32_t id : users) give_alias(id);
}

}  // namespace plix
