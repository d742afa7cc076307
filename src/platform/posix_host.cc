#include "platform/posix_host.h"

#include <signal.h>

#include "platform/console_posix.h"
#include "platform/file_system_posix.h"
#include "platform/process_posix.h"

namespace plix {

PosixHost::PosixHost() {
  // A console write into a closed pipe then fails as a write and ends the
  // run with its exit level, instead of killing the program mid-file.
  ::signal(SIGPIPE, SIG_IGN);
  fs_ = std::make_unique<PosixFileSystem>();
  process_ = std::make_unique<PosixProcess>();
  console_ = std::make_unique<PosixConsole>();
}

PosixHost::~PosixHost() = default;

Host PosixHost::host() { return Host{*fs_, *process_, *console_}; }

void PosixHost::finish() { console_->finish(); }

}  // namespace plix
