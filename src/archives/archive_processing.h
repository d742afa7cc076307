// Archive processing: a file that no module type takes may be an archive.
// It is moved aside, unpacked into the archive work directory, every module
// in it is stamped through module recognition, and it is packed again with
// its own archiver or converted to the one the configuration names. The old
// archive becomes a backup or goes; the new one gets the old date and time.
#pragma once

#include <cstdint>

#include "archives/archiver_runs.h"
#include "core/module_job.h"
#include "dos/heap.h"
#include "modules/recognition.h"

namespace plix {

enum class ArchiveOutcome : uint8_t {
  kNotAnArchive,  // its extension is in no archive list: nothing was done
  kRepacked,
  kNotRepacked,   // taken, and given up (the archive is as it was)
  kAlreadyStamped,  // every module taken in it already stamped: restored as it was
};

struct ArchiveResult {
  ArchiveOutcome outcome = ArchiveOutcome::kNotAnArchive;
  bool member_not_stamped = false;  // a module inside was taken but not stamped
  OutcomeCounts members;            // what became of the members looked at
  // The failure would come again with every archive: the caller gives no
  // later file to archive processing.
  bool no_more_archives = false;
};

// The archive's name parts are in module.file (Ext may change), and what
// becomes of the old archive is module.backups; its members get no backups.
struct ArchiveJob {
  ModuleJob& module;
  ArchiverJob archiver;
  Heap& heap;
};

// The archive check and archive processing, for the file in
// job.module.file. May end the run (ExitLevel::kUnpackSevere or kPackSevere,
// or the host's error number).
ArchiveResult check_archive(ArchiveJob& job);

}  // namespace plix
