// Finishing and replacement: the work file is completed with the unchanged
// rest of the module and takes the module's place, with its old date and
// time; the unstamped module becomes the backup or goes.
#pragma once

#include <string>
#include <string_view>

#include "core/module_job.h"

namespace plix {

// A backup never replaces a file: when STEM.BAK is taken it takes the first
// free name of STEM.BA1 to STEM.BA9, then STEM.B10 to STEM.B99. Only the
// single backup of a folder, PLIXMOD.BAK (kSingleBackupStem), replaces one
// of its names, and only where this run made the backup that holds it.
inline constexpr unsigned kBackupNames = 100;

// Name n (0 to kBackupNames - 1) of the sequence: "SONG.BAK", "SONG.BA1", ...
std::string backup_name(std::string_view stem, unsigned n);

struct BackupName {
  std::string path;    // "" when every name of the sequence is taken
  bool first = true;   // STEM.BAK itself
};

// The name the backup of a file in `dir` (empty or ending with a separator)
// takes: the first of the sequence that is free or holds a backup in
// `own` (the run's single backups; none for a per-file backup). With
// `make_way` such a backup is deleted to free its name; where that fails
// the next name is tried.
BackupName backup_name_for(FileSystem& fs, std::string_view dir, std::string_view stem, BackupsMade* own,
                           bool make_way);

// Once the file has become its backup: it takes the letter case of
// `spelling` (a host spelling of the module or archive; "" keeps it), a
// single backup is noted in `own`, and a name other than the first is told
// (with `tell_first`, in a dry run, the first too).
void note_backup(FileSystem& fs, Console& con, std::string_view dir, const BackupName& backup,
                 std::string_view spelling, BackupsMade* own, bool tell_first = false);

// Every name of the sequence is taken: why no backup can be kept.
void tell_no_backup_name(Console& con, std::string_view stem);

// Copies the module from its current position to its end into the work
// file, then replaces the module. False (module untouched) when a read
// fails, a write comes up short, or the work file cannot take its place.
bool finish_module(ModuleJob& job);

// Expects the work file complete. False leaves the module as it was and the
// work file, if any is left, under its work name for the failure path.
bool replace_module(ModuleJob& job);

}  // namespace plix
