// The messages of module handling, as rows of its table: text, colour,
// leading blanks, bells, line ends and pauses together.
#pragma once

#include "core/message.h"

namespace plix::module_messages {

// The file's name, and the host name behind an alias.
inline constexpr Message kProcessing{.text = "Processing: {}", .ends_after = 1};
inline constexpr Message kProcessingLong{.text = "Processing: {} ({})", .ends_after = 1};
inline constexpr Message kFirstRead{.ends_after = 1};

// The failure path: the module named, not processed, left untouched.
inline constexpr Message kNotStamped{.ends_before = 1,
                                     .color = kWhite,
                                     .bells_before = 1,
                                     .blanks = 19,
                                     .text = "{} COULD NOT BE STAMPED CORRECTLY !!!",
                                     .ends_after = 1};
inline constexpr Message kNotProcessed{
    .blanks = 22, .text = "THE MODULE WILL NOT BE PROCESSED !!!!", .bells_after = 1, .ends_after = 1};
inline constexpr Message kUntouched{
    .blanks = 23, .text = "(The module remains untouched !!!)", .ends_after = 1, .pause_ms = 1000};
// Why: the work file's name was taken, and what has it is left alone.
inline constexpr Message kWorkNameTaken{
    .blanks = 14, .text = "({} is there already - it is left as it is)", .ends_after = 1};
// Why, for the other causes found around the stamper; a stamper's own
// causes are in its format's table, in the same form.
inline constexpr Message kWhyFolderLocked{
    .blanks = 14, .text = "(no permission to make a file in the folder of {})", .ends_after = 1};
inline constexpr Message kWhyWorkNotMade{
    .blanks = 14, .text = "(the work file {} could not be made - error {})", .ends_after = 1};
inline constexpr Message kWhyDiskFull{
    .blanks = 14, .text = "(the work file could not be written - is the disk full ?)", .ends_after = 1};
inline constexpr Message kWhyWriteError{
    .blanks = 14, .text = "(the work file could not be written - error {})", .ends_after = 1};
inline constexpr Message kWhyReadError{.blanks = 14, .text = "({} could not be read - error {})", .ends_after = 1};
inline constexpr Message kWhyChanged{.blanks = 14, .text = "({} changed while it was read)", .ends_after = 1};
inline constexpr Message kWhyReadOnly{
    .blanks = 14, .text = "({} is read-only - without a backup it is not deleted)", .ends_after = 1};
inline constexpr Message kWhyOthers{
    .blanks = 14, .text = "({} is another user's, and you may not write it)", .ends_after = 1};
inline constexpr Message kWhyNotInPlace{
    .blanks = 14, .text = "(the stamped module could not take the place of {} - error {})", .ends_after = 1};
inline constexpr Message kWhyNotDeleted{.blanks = 14, .text = "({} could not be deleted - error {})", .ends_after = 1};
inline constexpr Message kWhyNoBackup{
    .blanks = 14, .text = "(the backup {} could not be made - error {})", .ends_after = 1};

// W1 to W3: the extension check.
inline constexpr Message kWrongExtension{.color = kLightGrey,
                                         .bells_before = 2,
                                         .text = "WARNING:File-Extension of {} does not match signature !",
                                         .ends_after = 2};
inline constexpr Message kWillRename{
    .text = "FileType: *{}      Ext: *{}   File will be renamed !!!!!!!", .ends_after = 2, .pause_ms = 500};
inline constexpr Message kCannotRename{
    .ends_before = 1, .blanks = 23, .text = "File could not be renamed !!!!", .ends_after = 1};

// No backup can be kept: every name of its sequence is taken; the module is
// then not stamped.
inline constexpr Message kNoBackupFile{
    .color = kRed, .bells_before = 1, .blanks = 20, .text = "Backup-File could not be created !!!", .ends_after = 1};
inline constexpr Message kNoBackupName{.blanks = 18, .text = "( {} to {} are all taken )", .ends_after = 1};
inline constexpr Message kNoBackupEnd{.ends_after = 1};

// The backup took a later name of its sequence, as the host spells it
// (and the host name behind an alias).
inline constexpr Message kBackupKept{.ends_ahead = 1, .blanks = 10, .text = "Backup kept as {}", .ends_after = 1};
inline constexpr Message kBackupKeptLong{
    .ends_ahead = 1, .blanks = 10, .text = "Backup kept as {} ({})", .ends_after = 1};

// A module cannot be opened or read: the run ends.
inline constexpr Message kReadError{
    .color = kLightRed, .bells_before = 1, .text = "Error {} while reading {} - run aborted !!!", .ends_after = 1};

}  // namespace plix::module_messages
