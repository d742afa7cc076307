#include "run/option_table.h"

#include "core/options.h"

namespace plix {

const OptionSpec* long_option(std::string_view name) {
  for (const OptionSpec& spec : kOptionTable) {
    if (!spec.long_name.empty() && spec.long_name == name) return &spec;
  }
  return nullptr;
}

const OptionSpec* short_option(std::string_view param) {
  for (const OptionSpec& spec : kOptionTable) {
    if (!spec.short_form.empty() && spec.short_form == param) return &spec;
  }
  return nullptr;
}

const OptionSpec* dos_letter_option(char letter) {
  for (const OptionSpec& spec : kOptionTable) {
    if (spec.dos_form.size() == 2 && spec.dos_form[0] == '/' && spec.dos_form[1] == letter) return &spec;
  }
  return nullptr;
}

std::string long_spelling(const OptionSpec& spec) {
  std::string out = "--";
  out.append(spec.long_name);
  if (!spec.value.empty()) out.append("=").append(spec.value);
  return out;
}

std::string all_spellings(const OptionSpec& spec) {
  std::string out;
  for (std::string_view form : {spec.short_form, spec.dos_form}) {
    if (!form.empty()) out.append(form).append(", ");
  }
  return out.append(long_spelling(spec));
}

void apply_option(OptionId id, OptionSet* options) {
  switch (id) {
    case OptionId::kBackup:
      options->per_file_backups = true;
      options->single_backup = false;
      break;
    case OptionId::kSingleBackup:
      options->single_backup = true;
      options->per_file_backups = false;
      break;
    case OptionId::kNoArchives: options->archives_enabled = false; break;
    case OptionId::kModulesOnly: options->modules_only = true; break;
    case OptionId::kKeepNames: options->never_overwrite = true; break;
    case OptionId::kConvert: options->always_convert = true; break;
    case OptionId::kRecursive: options->recursive = true; break;
    case OptionId::kDiagnostics: options->diagnostics = true; break;
    case OptionId::kNoModSig: options->mod_signature_required = false; break;
    case OptionId::kNoPause: options->no_pause = true; break;
    case OptionId::kDryRun: options->dry_run = true; break;
    // Read before the configuration, or not a run at all.
    case OptionId::kConfig:
    case OptionId::kHelp:
    case OptionId::kVersion:
    case OptionId::kEndOfOptions: break;
  }
}

}  // namespace plix
