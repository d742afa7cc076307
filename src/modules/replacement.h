// Finishing and replacement: the work file is completed with the unchanged
// rest of the module and takes the module's place, with its old date and
// time; the unstamped module becomes the backup or goes.
#pragma once

#include "core/module_job.h"

namespace plix {

// Copies the module from its current position to its end into the work
// file, then replaces the module. False (module untouched) when a read
// fails, a write comes up short, or the work file cannot take its place.
bool finish_module(ModuleJob& job);

// Expects the work file complete. False leaves the module as it was and the
// work file, if any is left, under its work name for the failure path.
bool replace_module(ModuleJob& job);

}  // namespace plix
