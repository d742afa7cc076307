// What a run writes besides the report of its files: the banner, the
// usage and the help, the refusal of a command line, and the summary.
#pragma once

#include <cstdint>

#include "modules/recognition.h"
#include "platform/console.h"
#include "run/command_line.h"

namespace plix {

void write_banner(Console& con);
void write_usage(Console& con);
// The Linux usage, its option lines from the option table.
void write_help(Console& con);
// A command line that cannot be read, on standard error, nothing else shown.
void refuse_usage(Console& errors, const UsageError& error);
// The counts that are not 0, on one line; a dry run's tell what it would do.
void write_summary(Console& err, const OutcomeCounts& counts, uint64_t archives, bool dry_run);

}  // namespace plix
