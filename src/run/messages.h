// The messages of run control, as rows of its table: text, colour, leading
// blanks, bells, line ends and pauses together.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/message.h"
#include "dos/work_names.h"

namespace plix::run_messages {

inline constexpr Message kBannerTitle{.ends_before = 1,
                                      .color = kWhite,
                                      .blanks = 5,
                                      .text = "Plixomat V3.01 - Tool for Stamping of MOD, S3M, DMF, XM, MTM & 669",
                                      .ends_after = 1};
inline constexpr Message kBannerCredit{.color = kLightCyan, .blanks = 5, .text = "plix for Linux: your message in every module,"};
inline constexpr Message kBannerRemark{.color = kLightRed, .text = " never a module changed in place", .ends_after = 1};
inline constexpr Message kBannerContact{
    .color = kCyan, .blanks = 5, .text = "Problems and wishes: the plix project's issue tracker", .ends_after = 1};

inline constexpr Message kUsage{.color = kGreen,
                                .ends_ahead = 1,
                                .text = "Usage: PLIX.EXE [path\\]file.ext [@file.cfg] [/parameter(s)]",
                                .ends_after = 2};
inline constexpr Message kUsageHeading{.color = kLightCyan, .text = "CommandLine-Parameters: ", .ends_after = 1};
inline constexpr Message kUsageLines[] = {
    {.color = kCyan, .text = "@file.cfg   - Name of alternative Config-File", .ends_after = 1},
    {.text = "/S          - Create Backup-File called PLIXMOD.BAK", .ends_after = 1},
    {.text = "/B          - Create Backup-Files called  <file>.BAK", .ends_after = 1},
    {.text = "/M          - Only stamp files with File-Extensions of known Mod-Types", .ends_after = 1},
    {.blanks = 14, .text = "(and archives if /A is not given)", .ends_after = 1},
    {.text = "/A          - *DON'T* process Archives (ARJ, ZIP, RAR, UC2, LHA etc.)", .ends_after = 1},
    {.text = "/D          - Do not stamp Mods where sample lines would be overwritten,", .ends_after = 1},
    {.blanks = 14, .text = "because they cannot be appended the the Mod.", .ends_after = 1},
    {.text = "/C          - *ALWAYS* konvert Archives", .ends_after = 1},
    {.text = "/NO_MOD_SIG - Stamp *.MODs even if the signature is missing !! (!)", .ends_after = 1},
};
inline constexpr Message kUsageEnd{.color = kLightGrey, .ends_after = 1};

inline constexpr Message kVersion{.text = "plix 3.01", .ends_after = 1};

// A wrong option, on standard error: the run ends before anything is read.
inline constexpr Message kUnknownOption{.text = "plix: unknown option '{}'", .ends_after = 1};
inline constexpr Message kOptionTakesNoValue{.text = "plix: option '{}' takes no value", .ends_after = 1};
inline constexpr Message kOptionNeedsValue{.text = "plix: option '{}' needs a value: {}", .ends_after = 1};
inline constexpr Message kTryHelp{.text = "Try 'plix --help'.", .ends_after = 1};

// --help: the Linux usage. Each option's line is its spellings, padded to
// the column of its text, and its line from the option table.
inline constexpr Message kHelpHead[] = {
    {.text = "Usage: plix [OPTION]... [FILE|DIR|PATTERN]...", .ends_after = 1},
    {.text = "Stamps the lines of PLIX.CFG into tracker music modules (MOD, S3M, XM, MTM,", .ends_after = 1},
    {.text = "669, ULT, DMF, IT) and into the modules inside archives.", .ends_after = 2},
    {.text = "Options, anywhere before \"--\" (a DOS switch may begin with '-' too: -B is /B):", .ends_after = 1},
};
inline constexpr Message kHelpOption{.blanks = 2, .text = "{}{}", .ends_after = 1};
inline constexpr size_t kHelpOptionColumn = 28;
inline constexpr Message kHelpTail[] = {
    {.ends_before = 1, .text = "PLIX.CFG is looked for in the current folder, then in every folder of PATH,", .ends_after = 1},
    {.text = "then in $XDG_CONFIG_HOME/plix/ (~/.config/plix/ when that is not set).", .ends_after = 2},
    {.text = "Exit levels:", .ends_after = 1},
    {.text = "  0    every file stamped, already stamped or skipped as unknown", .ends_after = 1},
    {.text = "  1    a module or archive not stamped, or files left out for want of memory", .ends_after = 1},
    {.text = "  2    no file matched", .ends_after = 1},
    {.text = "  64   a wrong option: nothing was read or changed", .ends_after = 1},
    {.text = "  128  the configuration file was found but could not be read", .ends_after = 1},
    {.text = "  170  the configuration file was not found", .ends_after = 1},
    {.text = "  172  an archiver failed badly while unpacking (the archive is as it was)", .ends_after = 1},
    {.text = "  173  an archiver failed badly while packing (the archive is as it was)", .ends_after = 1},
    {.text = "  206  a path longer than the system takes: nothing was done", .ends_after = 1},
    {.text = "  129, 130, 143  stopped by SIGHUP, SIGINT or SIGTERM: every file is whole", .ends_after = 1},
    {.text = "  255  no parameters: the DOS usage was shown", .ends_after = 1},
    {.text = "  any other: the system's error number for a file that could not be read", .ends_after = 2},
    {.text = "See plix(1).", .ends_after = 1},
};

// The configuration file: not found (and where it was looked for), the
// run's end for it, the one used, and a severe error in it.
inline constexpr Message kConfigNotFound{
    .color = kYellow, .ends_ahead = 1, .blanks = 21, .text = "Config-File could not be found !!! ", .ends_after = 1};
// Where the file that could not be found was looked for, in order.
inline constexpr Message kConfigLookedFor{.blanks = 21, .text = "Looked for as:", .ends_after = 1};
inline constexpr Message kConfigPlace{.blanks = 23, .text = "{}", .ends_after = 1};
inline constexpr Message kProgramTerminated{
    .color = kLightGrey, .ends_ahead = 2, .text = ".....program terminated !", .ends_after = 1};
inline constexpr Message kConfigUsed{
    .ends_before = 2, .color = kCyan, .text = "{} will be used as Config-File !", .ends_after = 1};
inline constexpr Message kConfigError{.ends_before = 1, .text = "SEVERE CONFIG-ERROR !!!", .ends_after = 1};

// A line of the configuration file that is ignored or cut, behind the
// name of the file used: the file's name and the line's number first. The run goes on.
inline constexpr Message kConfigNoKeyword{
    .color = kYellow, .text = "{} line {}: \"{}\" is no keyword - ignored", .ends_after = 1};
inline constexpr Message kConfigLeadingBlank{
    .color = kYellow, .text = "{} line {}: \"{}\" begins with a blank - ignored", .ends_after = 1};
inline constexpr Message kConfigNoText{
    .color = kYellow, .text = "{} line {}: {} line without text - ignored", .ends_after = 1};
inline constexpr Message kConfigCut{
    .color = kYellow, .text = "{} line {}: {} line cut to {} characters: \"{}\"", .ends_after = 1};
inline constexpr Message kConfigSurplus{
    .color = kYellow, .text = "{} line {}: {} line beyond the 17th - ignored", .ends_after = 1};
inline constexpr Message kConfigUnknownValue{
    .color = kYellow, .text = "{} line {}: {} \"{}\" is not known - ignored", .ends_after = 1};
inline constexpr Message kConfigBadSeconds{
    .color = kYellow, .text = "{} line {}: CHILD_TIMEOUT \"{}\" is no number from 1 to 999999 - ignored", .ends_after = 1};
inline constexpr Message kConfigNoCommentFile{
    .color = kYellow, .text = "{} line {}: COMMENT file \"{}\" not found - ignored", .ends_after = 1};
inline constexpr Message kConfigMaskCut{
    .color = kYellow, .text = "{} line {}: ARC_SPEC cut to 8 characters: \"{}\"", .ends_after = 1};
// How a tab of the file is shown: it is no blank, and shows as nothing.
inline constexpr std::string_view kShownTab = "<tab>";

// A path longer than the host takes: the message, then the path's first
// characters on a line of their own.
inline constexpr Message kPathTooLong{.color = kLightRed,
                                      .ends_ahead = 1,
                                      .bells_before = 1,
                                      .blanks = 10,
                                      .text = "Path too long (more than 4095 characters) - program terminated !",
                                      .ends_after = 1};
inline constexpr Message kPathShown{.blanks = 10, .text = "{}...", .ends_after = 1};
inline constexpr size_t kPathShownLength = 60;
inline constexpr Message kPathRefused{.color = kLightGrey};

// The notices before the first file (the dry run, the backups, MOD files
// without signature), after green is set.
inline constexpr Message kNotices{.color = kGreen};
inline constexpr Message kPerFileBackups{
    .ends_before = 1, .blanks = 12, .text = "Backup-Files called <modulname>.BAK will be created !", .ends_after = 1};
inline constexpr Message kDryRun{
    .ends_before = 1, .blanks = 12, .text = "Dry run: everything is shown, nothing on disk is changed !", .ends_after = 1};
inline constexpr Message kSingleBackup{
    .ends_before = 1, .blanks = 13, .text = "A Backup-File called PLIXMOD.BAK will be created !", .ends_after = 1};
inline constexpr Message kNoSignature{.ends_before = 1,
                                      .color = kWhite,
                                      .bells_before = 2,
                                      .blanks = 14,
                                      .text = "*.MOD File WITHOUT signature will be stamped !",
                                      .bells_after = 1};
inline constexpr Message kNoSignatureEnd{.color = kLightGrey, .ends_after = 1, .pause_ms = 2000};

// Around the file list: the list cut short, and the same text when not even
// the transfer buffer fits; nothing found; a file no type takes; a file stamped.
inline constexpr Message kListCut{.ends_before = 1,
                                  .color = kLightRed,
                                  .bells_before = 1,
                                  .blanks = 10,
                                  .text = "Not enough memory to process all files !!",
                                  .ends_after = 2};
inline constexpr Message kNoBuffer{.color = kLightRed,
                                   .ends_ahead = 1,
                                   .bells_before = 1,
                                   .blanks = 10,
                                   .text = "Not enough memory to process all files !!",
                                   .ends_after = 1};
inline constexpr Message kNothingFound{.color = kLightRed,
                                       .bells_before = 1,
                                       .blanks = 10,
                                       .text = "NO VALID SOUND-MODULE / ARCHIVE COULD BE FOUND !!! :-( ",
                                       .bells_after = 1};
inline constexpr Message kUnknownType{.color = kLightRed,
                                      .text = "File-Type unknown / Processing not possible or disabled !!!",
                                      .ends_after = 1,
                                      .pause_ms = 300};
inline constexpr Message kOk{.text = "OK !!", .ends_after = 1};

// A run stopped by a signal.
inline constexpr Message kStopped{.ends_before = 1,
                                  .color = kLightRed,
                                  .bells_before = 1,
                                  .blanks = 10,
                                  .text = "Stopped by a signal - every file is whole, program terminated !",
                                  .ends_after = 1};

// The summary of the run, on standard error: the counts that are not 0.
inline constexpr Message kSummary{.text = "plix: "};
inline constexpr Message kSummaryDryRun{.text = "plix: dry run, nothing changed: "};
inline constexpr Message kSummaryStamped{.text = "{} stamped"};
inline constexpr Message kSummaryWouldStamp{.text = "{} would be stamped"};
inline constexpr Message kSummaryAlready{.text = "{} already stamped"};
inline constexpr Message kSummaryNotStamped{.text = "{} not stamped"};
inline constexpr Message kSummaryArchive{.text = "{} archive"};
inline constexpr Message kSummaryArchives{.text = "{} archives"};
inline constexpr Message kSummarySkippedOne{.text = "{} other file skipped"};
inline constexpr Message kSummarySkipped{.text = "{} other files skipped"};
inline constexpr Message kSummaryBetween{.text = ", "};

// Around each file, and at the end of the run.
inline constexpr Message kFileStart{.ends_before = 1, .color = kWhite};
inline constexpr Message kLineEnd{.ends_after = 1};
inline constexpr Message kMemoryFigures{.text = "{}{}", .ends_after = 1};
inline constexpr Message kRunEnd{.color = kLightGrey, .ends_after = 1};
inline constexpr Message kExitLevel{.text = "{}", .ends_after = 1};

// The single backup these texts name is the one the run makes.
static_assert(names(kUsageLines[1], kSingleBackupStem) && names(kSingleBackup, kSingleBackupStem));

}  // namespace plix::run_messages
