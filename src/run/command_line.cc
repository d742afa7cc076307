#include "run/command_line.h"

#include "platform/dos_names.h"
#include "run/options.h"

namespace plix {

void apply_switches(const std::vector<std::string>& params, OptionSet* options) {
  if (params.size() < 2) return;
  for (const std::string& param : params) {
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
        default: break;
      }
    }
    if (param.size() >= 2 && dos_upper(param.substr(1)) == "NO_MOD_SIG") options->mod_signature_required = false;
  }
}

std::string choose_file_spec(const std::vector<std::string>& params) {
  for (const std::string& param : params) {
    if (param.empty() || (param[0] != '/' && param[0] != '@')) return param;
  }
  return std::string();
}

NameParts split_name(const std::string& path) {
  NameParts parts;
  const size_t cut_at = path.find_last_of("\\/:");
  const size_t base = cut_at == std::string::npos ? 0 : cut_at + 1;
  parts.dir = cut(path.substr(0, base), kDirMax);
  const std::string file = path.substr(base);
  const size_t dot = file.rfind('.');
  parts.name = cut(file.substr(0, dot), 8);
  if (dot != std::string::npos) parts.ext = cut(file.substr(dot), 4);
  return parts;
}

}  // namespace plix
