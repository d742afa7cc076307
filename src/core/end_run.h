// The exit levels of a run, and ending the run with one from anywhere in
// it. Thrown, and caught only by the program's entry point, so that
// whatever is open on the way (a work file) is cleaned up by the code that
// owns it.
#pragma once

#include <cstdint>

#include "platform/interruption.h"

namespace plix {

// The levels the system gives. A run that ends at once may also end with
// the host's DOS error number (an operation nothing checks failed) or, when
// a signal stopped it, with 128 plus the signal, as shells report it.
enum class ExitLevel : uint8_t {
  kOk = 0,
  kNotStamped = 1,        // a module taken and not stamped, an archive not processed, a list cut short
  kNothingFound = 2,      // an operand matched no file
  kUsageError = 64,       // a wrong long option: sysexits' usage error, no level the system itself gives
  kConfigUnreadable = 128,
  kConfigMissing = 170,
  kUnpackSevere = 172,    // the unpacker failed badly
  kPackSevere = 173,      // the packer failed badly
  kPathTooLong = 206,     // the system's "file name too long"
  kUsage = 255,           // no parameters: the usage text was shown
};

struct EndRun {
  uint8_t level;  // the process's exit level
};

[[noreturn]] inline void end_run(ExitLevel level) { throw EndRun{static_cast<uint8_t>(level)}; }

// An operation the run does not check failed: it ends with the host's DOS
// error number.
[[noreturn]] inline void end_run_on_error(int dos_error) { throw EndRun{static_cast<uint8_t>(dos_error)}; }

// Called between two steps that leave nothing half done: a request to stop
// ends the run here.
inline void stop_if_asked() {
  if (const int signal = stop_requested()) throw EndRun{static_cast<uint8_t>(stop_level(signal))};
}

}  // namespace plix
