/*
 * Sorts parameters into kinds in one pass and later replays them from that record.
 * read_command_line classifies with kind_of and hands options to read_option, which fills options
 * and values side by side. config_names and apply_switches then walk kinds, each stepping through
 * the option entries with its own counter. An unknown option has a kind but no entry there, so
 * error must be checked before either is called.
 */
#include "run/command_line.h"

#include <algorithm>
#include <utility>

#include "core/options.h"
#include "dos/dos_names.h"

namespace plix {

namespace {

// The search starts behind the leading slash: "/tmp/a" and "/a.mod" are paths, but "/tmp" is still
// a switch.
bool is_path(const std::string& param) {
  return param.size() >= 2 && param[0] == '/' && param.find_first_of("/.", 1) != std::string::npos;
}

// The order of the tests matters: "--" must be caught before the long options, which begin the
// same way, and short forms before the DOS switches.
ParamKind kind_of(const std::string& param) {
  if (param == "--") return ParamKind::kEndOfSwitches;
  if (!param.empty() && param[0] == '@') return ParamKind::kConfig;
  if (!param.empty() && param[0] == '/') return is_path(param) ? ParamKind::kOperand : ParamKind::kSwitch;
  if (param.starts_with("--") || short_option(param) != nullptr) return ParamKind::kOption;
  if (param.size() >= 2 && param[0] == '-') return ParamKind::kSwitch;
  return ParamKind::kOperand;
}

// The DOS rules: the second letter, and NO_MOD_SIG from the second
// character on; "-h" is help, not a switch.
void apply_dos_switch(const std::string& param, OptionSet* options) {
  if (param.size() >= 2 && (param[0] == '/' || param[0] == '-')) {
    if (const OptionRow* row = dos_letter_option(dos_upper(param.substr(1, 1))[0])) apply_option(row->id, options);
  }
  // Tested besides the letter, not instead of it: "/NO_MOD_SIG" has already been looked up under
  // N.
  if (param.size() >= 2 && dos_upper(param.substr(1)) == "NO_MOD_SIG") options->mod_signature_required = false;
}

// One long option or short form; `next` is the parameter behind it, if
// any, which a value may come from. True when that parameter was taken.
bool read_option(const std::string& param, const std::string* next, CommandLine* out) {
  const OptionRow* row = short_option(param);
  std::string value;
  bool has_value = false;
  if (row == nullptr) {
    const size_t equals = param.find('=');
    // In "--config=a.cfg" the equals sign is at 8, so the 6 characters from 2 on give "config".
    // The sign cannot come before 2, as the parameter begins with "--" here.
    row = long_option(std::string_view(param).substr(2, equals == std::string::npos ? std::string::npos : equals - 2));
    has_value = equals != std::string::npos;
    if (has_value) value = param.substr(equals + 1);
  }
  auto fail = [&](UsageError::Kind kind, std::string option) {
    if (!out->error) out->error = UsageError{kind, std::move(option), row ? long_spelling(*row) : ""};
  };
  if (row == nullptr) {
    fail(UsageError::Kind::kUnknown, param);
    return false;
  }
  bool took_next = false;
  const std::string name = std::string("--").append(row->long_name);
  if (row->value.empty() && has_value) fail(UsageError::Kind::kTakesNoValue, name);
  // The next parameter is taken whatever it looks like, so a "--" here is a value and does not end
  // the switches.
  if (!row->value.empty() && !has_value && next != nullptr) {
    value = *next;
    took_next = true;
  }
  // Catches "--config=", an empty next parameter and an option at the end of the line alike.
  if (!row->value.empty() && value.empty()) fail(UsageError::Kind::kNeedsValue, name);
  if (out->info == InfoRequest::kNone) {
    if (row->id == OptionId::kHelp) out->info = InfoRequest::kHelp;
    if (row->id == OptionId::kVersion) out->info = InfoRequest::kVersion;
  }
  // Pushed even after a value error, and with an empty value where none was given, so that both
  // lists keep the same length.
  out->options.push_back(row->id);
  out->values.push_back(std::move(value));
  return took_next;
}

}  // namespace

CommandLine read_command_line(const std::vector<std::string>& params) {
  CommandLine out;
  out.params = params;
  out.kinds.reserve(params.size());
  bool ended = false;
  for (size_t i = 0; i < params.size(); ++i) {
    const ParamKind kind = ended ? ParamKind::kOperand : kind_of(params[i]);
    if (kind == ParamKind::kEndOfSwitches) ended = true;
    out.kinds.push_back(kind);
    if (kind != ParamKind::kOption) continue;
    const std::string* next = i + 1 < params.size() ? &params[i + 1] : nullptr;
    if (read_option(params[i], next, &out)) {
      // The value gets its own kind and is stepped over, which keeps kinds in line with params.
      out.kinds.push_back(ParamKind::kOptionValue);
      ++i;
    }
  }
  return out;
}

std::vector<std::string> CommandLine::operands() const {
  std::vector<std::string> out;
  out.reserve(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    if (kinds[i] == ParamKind::kOperand) out.push_back(params[i]);
  }
  return out;
}

bool CommandLine::asks(OptionId id) const { return std::find(options.begin(), options.end(), id) != options.end(); }

std::vector<std::string> CommandLine::config_names() const {
  std::vector<std::string> out;
  size_t option = 0;
  for (size_t i = 0; i < params.size(); ++i) {
    if (kinds[i] == ParamKind::kConfig) out.push_back(params[i].substr(1));
    if (kinds[i] != ParamKind::kOption) continue;
    if (options[option] == OptionId::kConfig) out.push_back(values[option]);
    ++option;
  }
  return out;
}

void apply_switches(const CommandLine& command_line, OptionSet* options) {
  const bool dos_pass = command_line.params.size() >= 2;
  size_t option = 0;
  for (size_t i = 0; i < command_line.params.size(); ++i) {
    const ParamKind kind = command_line.kinds[i];
    if (kind == ParamKind::kEndOfSwitches) return;
    if (kind == ParamKind::kOption) {
      apply_option(command_line.options[option++], options);
      continue;
    }
    if (!dos_pass || kind == ParamKind::kOptionValue) continue;
    const std::string& param = command_line.params[i];
    if (kind == ParamKind::kOperand && is_path(param)) continue;
    // Operands and @ parameters get this far too, so "@NO_MOD_SIG" counts as well.
    apply_dos_switch(param, options);
  }
}

NameParts split_name(const std::string& path) {
  NameParts parts = name_parts(path);
  parts.name = cut(std::move(parts.name), 8);
  // The 4 include the dot: ".HTML" becomes ".HTM".
  parts.ext = cut(std::move(parts.ext), 4);
  return parts;
}

}  // namespace plix
