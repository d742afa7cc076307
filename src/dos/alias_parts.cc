// The alias parts given in one folder, and their hand-over to a child run:
// which stem or long name holds which ~N part, and the lowest number still
// open for each basis.
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_names.h"
#include "dos/short_names.h"

namespace plix {

const std::string* AliasParts::part_of_stem(const std::string& stem) const {
  auto it = of_stem_.find(stem);
  return it == of_stem_.end() ? nullptr : &it->second;
}

const std::string* AliasParts::part_of_name(const std::string& name) const {
  auto it = of_name_.find(name);
  return it == of_name_.end() ? nullptr : &it->second;
}

std::optional<AliasParts::Holder> AliasParts::holder_of(const std::string& part) const {
  auto it = holders_.find(part);
  if (it == holders_.end()) return std::nullopt;
  const std::string& key = *it->second.key;
  if (!it->second.of_name) return Holder{key, ""};
  return Holder{std::string(split_host_name(key).stem), key};
}

void AliasParts::hold(const std::string& part, const std::string& key, bool of_name) {
  auto& table = of_name ? of_name_ : of_stem_;
  auto at = table.insert_or_assign(key, part).first;
  holders_.emplace(part, Held{&at->first, of_name});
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
    const bool of_name = !holder.name.empty();
    hold(part, of_name ? holder.name : holder.stem, of_name);
    return of_name ? part_of_name(holder.name) : part_of_stem(holder.stem);
  }
}

void AliasParts::take_back(const std::string& part) {
  auto it = holders_.find(part);
  if (it == holders_.end()) return;
  auto& table = it->second.of_name ? of_name_ : of_stem_;
  const auto held = table.find(*it->second.key);
  holders_.erase(it);
  if (held != table.end()) table.erase(held);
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
      hold(part, name, false);
      break;
    case 'N':
      if (holders_.count(part) != 0 || of_name_.count(name) != 0) return;
      hold(part, name, true);
      break;
    case 'P':
      pins_.emplace(name, part);
      break;
    default:
      break;
  }
}

}  // namespace plix
