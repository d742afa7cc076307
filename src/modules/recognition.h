// Module recognition and dispatch: decides a file's module type by its
// signature (the extension breaks ties), runs the extension check and the
// type's stamper, and then either puts the stamped module in place, leaves
// one that already carries the lines alone, or runs the failure path, which
// leaves the module as it was.
#pragma once

#include <cstdint>

#include "core/module_job.h"

namespace plix {

// What became of a file.
enum class FileOutcome : uint8_t {
  kNotTaken,    // no module type takes it; nothing was written
  kStamped,
  kNotStamped,  // taken, and left as it was
  // Taken; it already carries this run's lines and is left as it was: it
  // counts as stamped, but nothing was written, backed up or renamed.
  kAlreadyStamped,
};

// How many files came to each end, for the run's summary.
struct OutcomeCounts {
  uint64_t stamped = 0;
  uint64_t already_stamped = 0;
  uint64_t not_stamped = 0;
  uint64_t not_taken = 0;

  void add(FileOutcome outcome);
  void add(const OutcomeCounts& other);
  uint64_t files() const { return stamped + already_stamped + not_stamped + not_taken; }
};

// Works on job.file's dir, name and ext (set by the caller; ext may change
// to the one the module is stamped under).
FileOutcome recognize_module(ModuleJob& job);

// The failure path's messages, and both files closed with the work file
// deleted.
void run_failure_path(ModuleJob& job);

// Closes both files and deletes this module's work file if it was made.
void discard_work_file(ModuleJob& job);

}  // namespace plix
