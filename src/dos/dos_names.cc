#include "dos/dos_names.h"

#include <algorithm>
#include <cstddef>

#include "dos/cp437.h"
#include "dos/short_names.h"

namespace plix {

namespace {

constexpr size_t kNameLength = 8;
constexpr size_t kExtLength = 3;

bool is_name_char(unsigned char c) {
  if (c <= ' ' || c >= 127) return false;
  for (char bad : std::string_view("\"*+,/:;<=>?[\\]|.")) {
    if (c == static_cast<unsigned char>(bad)) return false;
  }
  return true;
}

bool all_name_chars(std::string_view part) {
  for (char c : part) {
    if (!is_name_char(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The blank-padded 8 + 3 fields a name or pattern is compared in. "." and
// ".." are the directory's own entries and sit whole in the name field.
struct Fields {
  char name[kNameLength];
  char ext[kExtLength];
};

// Copies `part` into a blank-padded field; '*' fills the rest with '?' and
// ends the part, whatever follows it.
void fill(char* field, size_t length, std::string_view part) {
  size_t i = 0;
  for (; i < length && i < part.size(); ++i) {
    if (part[i] == '*') {
      for (; i < length; ++i) field[i] = '?';
      return;
    }
    field[i] = dos_upper_char(part[i]);
  }
  for (; i < length; ++i) field[i] = ' ';
}

Fields split(std::string_view text) {
  Fields f;
  std::string_view name = text;
  std::string_view ext;
  if (text != "." && text != "..") {
    const size_t dot = text.find('.');
    if (dot != std::string_view::npos) {
      name = text.substr(0, dot);
      ext = text.substr(dot + 1);
    }
  }
  fill(f.name, kNameLength, name);
  fill(f.ext, kExtLength, ext);
  return f;
}

bool field_matches(const char* pattern, const char* name, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

// One character of a host name: a well-formed UTF-8 character, or one byte.
size_t char_length(std::string_view text) { return std::max<size_t>(1, utf8_char_length(text)); }

// '*' and '?' over one part of a host name; on a mismatch the last '*'
// takes one character more.
bool glob_match(std::string_view pattern, std::string_view name) {
  size_t p = 0;
  size_t n = 0;
  size_t star = std::string_view::npos;  // the pattern behind the last '*'
  size_t star_name = 0;                  // where the name stands for it
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = ++p;
      star_name = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n += char_length(name.substr(n));
    } else if (p < pattern.size() && dos_upper_char(pattern[p]) == dos_upper_char(name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star;
      star_name += char_length(name.substr(star_name));
      n = star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

std::string dos_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = dos_upper_char(c);
  return out;
}

bool is_valid_83_name(std::string_view name) {
  const size_t dot = name.find('.');
  const std::string_view stem = name.substr(0, dot);
  if (stem.empty() || stem.size() > kNameLength || !all_name_chars(stem)) return false;
  if (dot == std::string_view::npos) return true;
  const std::string_view ext = name.substr(dot + 1);
  return !ext.empty() && ext.size() <= kExtLength && all_name_chars(ext);
}

NameParts name_parts(std::string_view path) {
  const size_t cut = path.find_last_of("\\/:");
  const size_t base = cut == std::string_view::npos ? 0 : cut + 1;
  const std::string_view file = path.substr(base);
  const size_t dot = file.rfind('.');
  NameParts parts{std::string(path.substr(0, base)), std::string(file.substr(0, dot)), {}};
  if (dot != std::string_view::npos) parts.ext = file.substr(dot);
  return parts;
}

bool has_wildcard(std::string_view pattern) { return pattern.find_first_of("*?") != std::string_view::npos; }

bool dos_wildcard_match(std::string_view pattern, std::string_view name) {
  if (name != "." && name != ".." && !is_valid_83_name(name)) return false;
  const Fields p = split(pattern);
  const Fields n = split(name);
  return field_matches(p.name, n.name, kNameLength) && field_matches(p.ext, n.ext, kExtLength);
}

bool long_name_match(std::string_view pattern, std::string_view name) {
  const HostNameParts p = split_host_name(pattern);
  const HostNameParts n = split_host_name(name);
  return glob_match(p.stem, n.stem) && glob_match(p.ext, n.ext);
}

bool pattern_matches(std::string_view pattern, std::string_view dos_name, std::string_view host_name) {
  if (dos_wildcard_match(pattern, dos_name)) return true;
  return has_wildcard(pattern) && long_name_match(pattern, host_name);
}

}  // namespace plix
