// The main block: banner or usage, configuration, switches, the archiver
// search, the file list, and every listed file handed to module
// recognition; the result is the run's exit level.
#pragma once

#include <string>
#include <vector>

#include "platform/host.h"

namespace plix {

// Runs the program on the given host with the command-line parameters and
// returns the exit level (also when the run ends early).
int run_plix(Host& host, const std::vector<std::string>& params);

}  // namespace plix
