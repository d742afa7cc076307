// The fixed texts of run control, with their blanks and bells.
#pragma once

#include <cstddef>

namespace plix::run_messages {

inline constexpr const char* kBannerTitle = "     Plixomat V3.01 - Tool for Stamping of MOD, S3M, DMF, XM, MTM & 669";
inline constexpr const char* kBannerCredit = "     plix for Linux: your message in every module,";
inline constexpr const char* kBannerRemark = " never a module changed in place";
inline constexpr const char* kBannerContact = "     Problems and wishes: the plix project's issue tracker";

inline constexpr const char* kUsage = "Usage: PLIX.EXE [path\\]file.ext [@file.cfg] [/parameter(s)]";
inline constexpr const char* kUsageHeading = "CommandLine-Parameters: ";
inline constexpr const char* kUsageLines[] = {
    "@file.cfg   - Name of alternative Config-File",
    "/S          - Create Backup-File called PLIXMOD.BAK",
    "/B          - Create Backup-Files called  <file>.BAK",
    "/M          - Only stamp files with File-Extensions of known Mod-Types",
    "              (and archives if /A is not given)",
    "/A          - *DON'T* process Archives (ARJ, ZIP, RAR, UC2, LHA etc.)",
    "/D          - Do not stamp Mods where sample lines would be overwritten,",
    "              because they cannot be appended the the Mod.",
    "/C          - *ALWAYS* konvert Archives",
    "/NO_MOD_SIG - Stamp *.MODs even if the signature is missing !! (!)",
};

inline constexpr const char* kC1 = "                     Config-File could not be found !!! ";
inline constexpr const char* kC2 = ".....program terminated !";
inline constexpr const char* kC3 = " will be used as Config-File !";
inline constexpr const char* kC4 = "SEVERE CONFIG-ERROR !!!";

inline constexpr const char* kN1 = "            Backup-Files called <modulname>.BAK will be created !";
inline constexpr const char* kN2 = "             A Backup-File called PLIXMOD.BAK will be created !";
inline constexpr const char* kN3 = "\a\a              *.MOD File WITHOUT signature will be stamped !\a";

// A path longer than the host takes: the message, then the path's first
// characters on a line of their own.
inline constexpr const char* kPathTooLong = "\a          Path too long (more than 4095 characters) - program terminated !";
inline constexpr const char* kPathTooLongShown = "          ";
inline constexpr size_t kPathShown = 60;

inline constexpr const char* kVersion = "plix 3.01";

inline constexpr const char* kM1 = "\a          Not enough memory to process all files !!";
inline constexpr const char* kM2 = "\a          NO VALID SOUND-MODULE / ARCHIVE COULD BE FOUND !!! :-( \a";
inline constexpr const char* kM3 = "File-Type unknown / Processing not possible or disabled !!!";
inline constexpr const char* kM4 = "OK !!";

}  // namespace plix::run_messages
