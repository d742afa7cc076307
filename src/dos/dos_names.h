// DOS name rules shared by the logic and every host back end.
#pragma once

#include <string>
#include <string_view>

namespace plix {

// Upper case as DOS does it: only the letters a to z change.
inline char dos_upper_char(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
std::string dos_upper(std::string_view text);

// A path in its DOS name parts: `dir` up to and including the last '\',
// '/' or ':' (empty when there is none), `ext` from the last dot of what
// follows (empty without one), `name` between them. Nothing is cut.
struct NameParts {
  std::string dir;
  std::string name;
  std::string ext;
};
NameParts name_parts(std::string_view path);

// Whether a name or pattern holds a DOS wildcard, '*' or '?'.
bool has_wildcard(std::string_view pattern);

// A valid 8.3 name: 1 to 8 name characters, optionally a dot and 1 to 3
// extension characters; no blank, control character, byte of 128 or above,
// none of "*+,/:;<=>?[\]| and no second dot. "." and ".." are not names.
bool is_valid_83_name(std::string_view name);

// DOS wildcard match of an 8.3 name against a pattern: the pattern is split
// into an 8-character name and a 3-character extension, '*' fills the rest
// of its part with '?', '?' matches any character or the end of the part,
// and "*.*" matches every name. Letters compare in upper case.
bool dos_wildcard_match(std::string_view pattern, std::string_view name);

// Match of a host name against a pattern, DOS rules over the whole name:
// pattern and name are split at their last dot, and each part of the
// pattern matches that part of the name, '*' as any run of characters and
// '?' as exactly one (a UTF-8 character counting once), nothing cut to 8.3.
// So "*.*" matches every name, "SONG.*" also "song", and a pattern without
// a dot only names without an extension. Letters a to z compare in upper
// case.
bool long_name_match(std::string_view pattern, std::string_view name);

// Whether a pattern takes a file: by its DOS name (8.3 name or alias) by
// DOS rules, or, when the pattern holds a wildcard, by its host name by
// the rules of long names. Without wildcards a pattern names a DOS name.
bool pattern_matches(std::string_view pattern, std::string_view dos_name, std::string_view host_name);

}  // namespace plix
