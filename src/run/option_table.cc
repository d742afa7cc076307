/*
 * Finds rows of kOptionTable by spelling, builds the spellings shown to the user, and carries an
 * option's id into an OptionSet. The lookups scan from the top and return a pointer into the
 * constant table, or nullptr; nothing needs freeing. Options act one at a time on the same set, so
 * their order can matter.
 */
#include "run/option_table.h"

#include "core/options.h"

namespace plix {

const OptionRow* long_option(std::string_view name) {
  for (const OptionRow& row : kOptionTable) {
    // The "--" row has an empty long name; without the first test an empty name would find it.
    if (!row.long_name.empty() && row.long_name == name) return &row;
  }
  return nullptr;
}

const OptionRow* short_option(std::string_view param) {
  for (const OptionRow& row : kOptionTable) {
    // Many rows have no short form, so an empty parameter would otherwise match the first of them.
    if (!row.short_form.empty() && row.short_form == param) return &row;
  }
  return nullptr;
}

const OptionRow* dos_letter_option(char letter) {
  for (const OptionRow& row : kOptionTable) {
    // The length test keeps 'N' from finding "/NO_MOD_SIG".
    if (row.dos_form.size() == 2 && row.dos_form[0] == '/' && row.dos_form[1] == letter) return &row;
  }
  return nullptr;
}

std::string long_spelling(const OptionRow& row) {
  std::string out = "--";
  out.append(row.long_name);
  // The "--" row, with neither name nor value, comes out as plain "--".
  if (!row.value.empty()) out.append("=").append(row.value);
  return out;
}

std::string all_spellings(const OptionRow& row) {
  std::string out;
  for (std::string_view form : {row.short_form, row.dos_form}) {
    if (!form.empty()) out.append(form).append(", ");
  }
  return out.append(long_spelling(row));
}

void apply_option(OptionId id, OptionSet* options) {
  switch (id) {
    // The two backup modes exclude each other: each clears the other's flag, so after /B /S only
    // the single backup is on.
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
