// The command line: the @ parameter, the switches and the file specification,
// each read as the main block needs them.
#pragma once

#include <string>
#include <vector>

namespace plix {

struct OptionSet;

// The switch pass: runs only with two or more parameters; `/X` or `-X` acts
// on its second letter, and any parameter whose text from the second
// character on is NO_MOD_SIG (any case) drops the MOD signature requirement.
void apply_switches(const std::vector<std::string>& params, OptionSet* options);

// The first parameter that does not begin with '/' or '@' (a '-' switch is
// taken), or the empty text when every one does.
std::string choose_file_spec(const std::vector<std::string>& params);

struct NameParts {
  std::string dir;   // up to and including the last '\', '/' or ':'
  std::string name;  // up to 8 characters
  std::string ext;   // the dot and up to 3 characters, or empty
};
// Splits an upper-cased path; each part is cut to its limit (67, 8, 4).
NameParts split_name(const std::string& path);

}  // namespace plix
