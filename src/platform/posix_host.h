// The POSIX back end of the host services.
#pragma once

#include <memory>

#include "platform/host.h"

namespace plix {

class HostNames;
class PosixFileSystem;
class PosixProcess;
class PosixConsole;

// Owns the POSIX services, and the host names they share; host() hands
// them to a run.
class PosixHost {
 public:
  PosixHost();
  ~PosixHost();
  Host host();
  // Resets the colour if any was written and flushes; called once at the end.
  void finish();

 private:
  std::unique_ptr<HostNames> names_;
  std::unique_ptr<PosixFileSystem> fs_;
  std::unique_ptr<PosixProcess> process_;
  std::unique_ptr<PosixConsole> console_;
  std::unique_ptr<PosixConsole> errors_;
};

}  // namespace plix
