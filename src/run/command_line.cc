#include "run/command_line.h"

#include "core/options.h"
#include "platform/dos_names.h"

namespace plix {

namespace {

bool is_path(const std::string& param) {
  return param.size() >= 2 && param[0] == '/' && param.find_first_of("/.", 1) != std::string::npos;
}

ParamKind kind_of(const std::string& param) {
  if (param == "--") return ParamKind::kEndOfSwitches;
  if (!param.empty() && param[0] == '@') return ParamKind::kConfig;
  if (!param.empty() && param[0] == '/') return is_path(param) ? ParamKind::kOperand : ParamKind::kSwitch;
  if (param.size() >= 2 && param[0] == '-') return ParamKind::kSwitch;
  return ParamKind::kOperand;
}

void apply_switch(const std::string& param, OptionSet* options) {
  if (param.size() >= 2 && (param[0] == '/' || param[0] == '-')) {
    switch (dos_upper(param.substr(1, 1))[0]) {
      case 'B':
        options->per_file_backups = true;
        options->single_backup = false;
        break;
      case 'S':
        options->single_backup = true;
        options->per_file_backups = false;
        break;
      case 'A': options->archives_enabled = false; break;
      case 'M': options->modules_only = true; break;
      case 'D': options->never_overwrite = true; break;
      case 'C': options->always_convert = true; break;
      case 'X': options->diagnostics = true; break;
      case 'R': options->recursive = true; break;
      default: break;
    }
  }
  if (param.size() >= 2 && dos_upper(param.substr(1)) == "NO_MOD_SIG") options->mod_signature_required = false;
  if (param == "--recursive") options->recursive = true;
}

}  // namespace

CommandLine read_command_line(const std::vector<std::string>& params) {
  CommandLine out;
  out.params = params;
  bool ended = false;
  for (const std::string& param : params) {
    ParamKind kind = ended ? ParamKind::kOperand : kind_of(param);
    if (kind == ParamKind::kEndOfSwitches) ended = true;
    if (kind == ParamKind::kSwitch && out.info == InfoRequest::kNone) {
      if (param == "--help") out.info = InfoRequest::kHelp;
      if (param == "--version") out.info = InfoRequest::kVersion;
    }
    out.kinds.push_back(kind);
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

std::vector<std::string> CommandLine::config_names() const {
  std::vector<std::string> out;
  for (size_t i = 0; i < params.size(); ++i) {
    if (kinds[i] == ParamKind::kConfig) out.push_back(params[i].substr(1));
  }
  return out;
}

void apply_switches(const CommandLine& command_line, OptionSet* options) {
  if (command_line.params.size() < 2) return;
  for (size_t i = 0; i < command_line.params.size(); ++i) {
    const ParamKind kind = command_line.kinds[i];
    if (kind == ParamKind::kEndOfSwitches) return;
    const std::string& param = command_line.params[i];
    if (kind == ParamKind::kOperand && is_path(param)) continue;
    apply_switch(param, options);
  }
}

NameParts split_name(const std::string& path) {
  NameParts parts;
  const size_t cut_at = path.find_last_of("\\/:");
  const size_t base = cut_at == std::string::npos ? 0 : cut_at + 1;
  parts.dir = path.substr(0, base);
  const std::string file = path.substr(base);
  const size_t dot = file.rfind('.');
  parts.name = cut(file.substr(0, dot), 8);
  if (dot != std::string::npos) parts.ext = cut(file.substr(dot), 4);
  return parts;
}

}  // namespace plix
