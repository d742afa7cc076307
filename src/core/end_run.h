// Ending the process with an exit level from anywhere in the run. Thrown, and
// caught only by the program's entry point, so that whatever is open on the
// way (a work file) is cleaned up by the code that owns it.
#pragma once

#include <cstdint>

namespace plix {

struct EndRun {
  uint8_t level;
};

[[noreturn]] inline void end_run(int level) { throw EndRun{static_cast<uint8_t>(level)}; }

}  // namespace plix
