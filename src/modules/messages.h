// The fixed texts of module handling, with their blanks and bells.
#pragma once

namespace plix::module_messages {

inline constexpr const char* kProcessing = "Processing: ";
// F1: bell, 19 blanks, the file's name, then the rest.
inline constexpr const char* kF1Lead = "\a                   ";
inline constexpr const char* kF1 = " COULD NOT BE STAMPED CORRECTLY !!!";
inline constexpr const char* kF2 = "                      THE MODULE WILL NOT BE PROCESSED !!!!\a";
inline constexpr const char* kF3 = "                       (The module remains untouched !!!)";

inline constexpr const char* kW1Lead = "\a\aWARNING:File-Extension of ";
inline constexpr const char* kW1Tail = " does not match signature !";
inline constexpr const char* kW2Lead = "FileType: *";
inline constexpr const char* kW2Mid = "      Ext: *";
inline constexpr const char* kW2Tail = "   File will be renamed !!!!!!!";
inline constexpr const char* kW3 = "                       File could not be renamed !!!!";

inline constexpr const char* kBackup1 = "\a                    Backup-File could not be created !!!";
inline constexpr const char* kBackup2 = "                       No Backup-File will be kept !!!";
inline constexpr const char* kBackup3 = "                  ( Maybe a Directory with the same name ? )";

// The report when a module cannot be opened or read: the run ends.
inline constexpr const char* kReadErrorLead = "\aError ";
inline constexpr const char* kReadErrorMid = " while reading ";
inline constexpr const char* kReadErrorTail = " - run aborted !!!";

}  // namespace plix::module_messages
