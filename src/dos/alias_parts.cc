// The alias parts given in one folder, and their hand-over to a child run:
// which stem or long name holds which ~N part, and the lowest number still
// open for each basis.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_names.h"
#include "dos/short_names.h"

namespace plix {

size_t AliasParts::key_hash(std::string_view key, bool of_name) {
  return text_hash(key, false, of_name ? 0x9E3779B97F4A7C15ull : kTextHashBasis);
}

size_t AliasParts::part_hash_of(uint32_t id) const { return text_hash(held_[id].part_text()); }

uint32_t AliasParts::find_key(std::string_view key, bool of_name) const {
  return by_key_.find(key_hash(key, of_name), [&](uint32_t id) {
    const Held& h = held_[id];
    return h.of_name == of_name && key_of(h) == key;
  });
}

uint32_t AliasParts::find_part(std::string_view part) const {
  return by_part_.find(text_hash(part),
                       [&](uint32_t id) { return held_[id].part_text() == part; });
}

std::optional<std::string_view> AliasParts::part_held_by(std::string_view key, bool of_name) const {
  const uint32_t id = find_key(key, of_name);
  if (id == IdTable::kNone) return std::nullopt;
  return held_[id].part_text();
}

std::optional<AliasParts::Holder> AliasParts::holder_of(std::string_view part) const {
  const uint32_t id = find_part(part);
  if (id == IdTable::kNone) return std::nullopt;
  const std::string_view key = key_of(held_[id]);
  if (!held_[id].of_name) return Holder{key, ""};
  return Holder{split_host_name(key).stem, key};
}

std::string_view AliasParts::hold(std::string_view part, std::string_view key, bool of_name) {
  const auto id = static_cast<uint32_t>(held_.size());
  Held h;
  h.key_at = static_cast<uint32_t>(keys_.size());
  h.key_length = static_cast<uint16_t>(key.size());
  h.of_name = of_name;
  h.part_length = static_cast<uint8_t>(part.size());
  std::copy(part.begin(), part.end(), h.part.begin());
  keys_.append(key);
  held_.push_back(h);
  by_key_.insert(id, key_hash(key, of_name), [this](uint32_t i) { return key_hash_of(i); });
  by_part_.insert(id, part_hash_of(id), [this](uint32_t i) { return part_hash_of(i); });
  return held_.back().part_text();
}

std::optional<std::string_view> AliasParts::give(const Holder& holder,
                                                 const std::function<bool(std::string_view)>& refused) {
  const std::string basis = alias_basis(holder.stem);
  uint32_t& open = lowest_open_.try_emplace(basis, 1).first->second;
  for (uint32_t n = open;; ++n) {
    const std::string part = alias_name_part(basis, n);
    if (part.empty()) return std::nullopt;
    const bool held = find_part(part) != IdTable::kNone;
    if (n == open && held) ++open;
    if (held || refused(part)) continue;
    if (n == open) ++open;
    const bool of_name = !holder.name.empty();
    return hold(part, of_name ? holder.name : holder.stem, of_name);
  }
}

// The record stays, holding nothing; its holder's name stays in the bytes.
void AliasParts::take_back(std::string_view part) {
  const uint32_t id = find_part(part);
  if (id == IdTable::kNone) return;
  by_key_.erase(id, key_hash_of(id), [this](uint32_t i) { return key_hash_of(i); });
  by_part_.erase(id, part_hash_of(id), [this](uint32_t i) { return part_hash_of(i); });
  held_[id].part_length = 0;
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
  for (const bool of_name : {false, true}) {
    for (const Held& h : held_) {
      if (h.part_length != 0 && h.of_name == of_name) record(of_name ? 'N' : 'S', key_of(h), h.part_text());
    }
  }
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
    case 'N': {
      const bool of_name = fields[0][0] == 'N';
      if (part.size() > Held{}.part.size() || name.size() > UINT16_MAX) return;
      if (find_part(part) != IdTable::kNone || find_key(name, of_name) != IdTable::kNone) return;
      hold(part, name, of_name);
      break;
    }
    case 'P':
      pins_.emplace(name, part);
      break;
    default:
      break;
  }
}

}  // namespace plix
