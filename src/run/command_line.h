// The command line: @ parameters, switches and file operands, each read as
// the main block needs them.
#pragma once

#include <string>
#include <vector>

namespace plix {

struct OptionSet;

enum class ParamKind : unsigned char {
  kConfig,         // @file.cfg
  kSwitch,         // /X, -X, /NO_MOD_SIG, --help; also a lone "/" that acts on nothing
  kOperand,        // a file pattern
  kEndOfSwitches,  // "--": everything after it is an operand
};

// What the user asked for besides a run.
enum class InfoRequest : unsigned char { kNone, kHelp, kVersion };

struct CommandLine {
  std::vector<std::string> params;
  std::vector<ParamKind> kinds;  // one per parameter
  InfoRequest info = InfoRequest::kNone;  // the first --help or --version before "--"

  std::vector<std::string> operands() const;
  // The @ parameters, in order (none after "--").
  std::vector<std::string> config_names() const;
};

// A parameter beginning with '/' is a path, not a switch, when the rest of
// it holds a '/' or a '.'; a '-' parameter of two or more characters is a
// switch; "--" ends the switches.
CommandLine read_command_line(const std::vector<std::string>& params);

// The switch pass: runs only with two or more parameters; `/X` or `-X` acts
// on its second letter, and any parameter before "--" that is not a path
// and whose text from the second character on is NO_MOD_SIG (any case)
// drops the MOD signature requirement.
void apply_switches(const CommandLine& command_line, OptionSet* options);

struct NameParts {
  std::string dir;   // up to and including the last '\', '/' or ':'
  std::string name;  // up to 8 characters
  std::string ext;   // the dot and up to 3 characters, or empty
};
// Splits an upper-cased path; the name and extension are cut to 8 and 4
// characters, the directory never.
NameParts split_name(const std::string& path);

}  // namespace plix
