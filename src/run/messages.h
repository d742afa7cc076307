// The messages of run control, as rows of its table: text, colour, leading
// blanks, bells, line ends and pauses together.
#pragma once

#include <cstddef>

#include "core/message.h"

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

// C1 to C4.
inline constexpr Message kConfigNotFound{
    .color = kYellow, .ends_ahead = 1, .blanks = 21, .text = "Config-File could not be found !!! ", .ends_after = 1};
inline constexpr Message kProgramTerminated{
    .color = kLightGrey, .ends_ahead = 2, .text = ".....program terminated !", .ends_after = 1};
inline constexpr Message kConfigUsed{
    .ends_before = 2, .color = kCyan, .text = "{} will be used as Config-File !", .ends_after = 1};
inline constexpr Message kConfigError{.ends_before = 1, .text = "SEVERE CONFIG-ERROR !!!", .ends_after = 1};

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

// N1 to N3, after green is set.
inline constexpr Message kNotices{.color = kGreen};
inline constexpr Message kPerFileBackups{
    .ends_before = 1, .blanks = 12, .text = "Backup-Files called <modulname>.BAK will be created !", .ends_after = 1};
inline constexpr Message kSingleBackup{
    .ends_before = 1, .blanks = 13, .text = "A Backup-File called PLIXMOD.BAK will be created !", .ends_after = 1};
inline constexpr Message kNoSignature{.ends_before = 1,
                                      .color = kWhite,
                                      .bells_before = 2,
                                      .blanks = 14,
                                      .text = "*.MOD File WITHOUT signature will be stamped !",
                                      .bells_after = 1};
inline constexpr Message kNoSignatureEnd{.color = kLightGrey, .ends_after = 1, .pause_ms = 2000};

// M1 to M4; M1 when the list is cut, and when not even the transfer buffer fits.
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

// Around each file, and at the end of the run.
inline constexpr Message kFileStart{.ends_before = 1, .color = kWhite};
inline constexpr Message kLineEnd{.ends_after = 1};
inline constexpr Message kMemoryFigures{.text = "{}{}", .ends_after = 1};
inline constexpr Message kRunEnd{.color = kLightGrey, .ends_after = 1};
inline constexpr Message kExitLevel{.text = "{}", .ends_after = 1};

}  // namespace plix::run_messages
