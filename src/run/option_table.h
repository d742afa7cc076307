// Every option of the command line in one table: the parser reads its
// long names and short forms, the help text its lines, and the bash
// completion and the man page's test its spellings, so that none of them
// can drift from the others.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plix {

struct OptionSet;

enum class OptionId : uint8_t {
  kBackup,
  kSingleBackup,
  kNoArchives,
  kModulesOnly,
  kKeepNames,
  kConvert,
  kRecursive,
  kDiagnostics,
  kNoModSig,
  kConfig,
  kNoPause,
  kDryRun,
  kHelp,
  kVersion,
  kEndOfOptions,  // "--"
};

struct OptionRow {
  OptionId id;
  std::string_view long_name;  // behind "--"; "" for "--" itself
  std::string_view value;      // the value's name ("FILE"), "" for none
  std::string_view short_form;  // "-n", or ""
  std::string_view dos_form;    // the DOS twin: "/B", "@FILE", or ""
  std::string_view help;        // the option's line in the help text (up to 50 characters)
};

inline constexpr OptionRow kOptionTable[] = {
    {OptionId::kBackup, "backup", "", "", "/B", "keep a backup of every module, NAME.BAK"},
    {OptionId::kSingleBackup, "single-backup", "", "", "/S", "keep one backup per folder, PLIXMOD.BAK"},
    {OptionId::kNoArchives, "no-archives", "", "", "/A", "do not process archives"},
    {OptionId::kModulesOnly, "modules-only", "", "", "/M", "only files with a module or archive extension"},
    {OptionId::kKeepNames, "keep-names", "", "", "/D", "refuse a module where lines would overwrite names"},
    {OptionId::kConvert, "convert", "", "", "/C", "always convert archives to the PACK archiver"},
    {OptionId::kRecursive, "recursive", "", "-r", "/R", "walk every folder below too"},
    {OptionId::kDiagnostics, "diagnostics", "", "", "/X", "show memory figures and the exit level"},
    {OptionId::kNoModSig, "no-mod-sig", "", "", "/NO_MOD_SIG", "stamp *.MOD files even without a MOD signature"},
    {OptionId::kConfig, "config", "FILE", "", "@FILE", "read FILE instead of PLIX.CFG"},
    {OptionId::kNoPause, "no-pause", "", "", "", "leave out the pauses after messages on a terminal"},
    {OptionId::kDryRun, "dry-run", "", "-n", "", "show what would be done; change nothing on disk"},
    {OptionId::kHelp, "help", "", "-h", "", "show this help and exit"},
    {OptionId::kVersion, "version", "", "-V", "", "show the version and exit"},
    {OptionId::kEndOfOptions, "", "", "", "", "every parameter after it is a file"},
};

// The row of a long option's name (without "--" and value); none: nullptr.
const OptionRow* long_option(std::string_view name);
// The row of a short form ("-n"); none: nullptr.
const OptionRow* short_option(std::string_view param);
// The row whose DOS twin is the switch letter (upper case); none: nullptr.
const OptionRow* dos_letter_option(char letter);

// "--config=FILE", "--backup", "--".
std::string long_spelling(const OptionRow& row);
// Every spelling of the option for the help text: "-r, /R, --recursive".
std::string all_spellings(const OptionRow& row);

// What the option does to the option set (the ones that act on it).
void apply_option(OptionId id, OptionSet* options);

}  // namespace plix
