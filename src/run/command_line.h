// The command line: @ parameters, switches and file operands, each read as
// the main block needs them.
#pragma once

#include <string>
#include <vector>

#include "dos/dos_names.h"
#include "run/option_table.h"

namespace plix {

struct OptionSet;

enum class ParamKind : unsigned char {
  kConfig,         // @file.cfg
  kSwitch,         // /X, -X, /NO_MOD_SIG; also a lone "/" that acts on nothing
  kOption,         // --backup, --config=FILE, -n: a row of the option table
  kOptionValue,    // FILE of "--config FILE"
  kOperand,        // a file pattern
  kEndOfSwitches,  // "--": everything after it is an operand
};

// What the user asked for besides a run.
enum class InfoRequest : unsigned char { kNone, kHelp, kVersion };

// A long option that is none, or with a value it does not take or without
// one it needs: the run ends before anything is read.
struct UsageError {
  enum class Kind : unsigned char { kNone, kUnknown, kTakesNoValue, kNeedsValue };
  Kind kind = Kind::kNone;
  std::string option;  // as written, or the option's long name
  std::string usage;   // how the option is written with its value
  explicit operator bool() const { return kind != Kind::kNone; }
};

struct CommandLine {
  std::vector<std::string> params;
  std::vector<ParamKind> kinds;  // one per parameter
  // The option of each kOption parameter, and the value of --config.
  std::vector<OptionId> options;
  std::vector<std::string> values;
  InfoRequest info = InfoRequest::kNone;  // the first --help or --version before "--"
  UsageError error;                       // the first wrong option

  std::vector<std::string> operands() const;
  // Whether the option is given before "--" (a long option or short form).
  bool asks(OptionId id) const;
  // The configuration files named by @ parameters and --config, in order
  // (none after "--").
  std::vector<std::string> config_names() const;
};

// A parameter beginning with '/' is a path, not a switch, when the rest of
// it holds a '/' or a '.'; a '-' parameter of two or more characters is a
// switch, unless it is a short form or begins with "--" (a long option, or
// "--", which ends the switches).
CommandLine read_command_line(const std::vector<std::string>& params);

// The switches, in the order given. The DOS ones act only with two or more
// parameters: `/X` or `-X` acts on its second letter, and any parameter
// before "--" that is not a path and whose text from the second character
// on is NO_MOD_SIG (any case) drops the MOD signature requirement. Long
// options and short forms act whatever the count.
void apply_switches(const CommandLine& command_line, OptionSet* options);

// Splits an upper-cased file operand (a path and pattern) into its name parts; the name
// and extension are cut to 8 and 4 characters (the dot and up to 3), the
// directory never.
NameParts split_name(const std::string& path);

}  // namespace plix
