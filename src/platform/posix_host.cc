#include "platform/posix_host.h"

#include <signal.h>

#include "platform/console_posix.h"
#include "platform/file_system_posix.h"
#include "platform/host_names_posix.h"
#include "platform/interruption.h"
#include "platform/process_posix.h"

namespace plix {

namespace {

void note_stop(int signal) { request_stop(signal); }

}  // namespace

PosixHost::PosixHost() {
  // Ctrl-C, SIGTERM and SIGHUP ask the run to stop; it does so where no
  // file is left half done.
  struct sigaction stop {};
  stop.sa_handler = note_stop;
  sigemptyset(&stop.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &stop, nullptr);
  // A console write into a closed pipe then fails as a write and ends the
  // run with its exit level, instead of killing the program mid-file.
  ::signal(SIGPIPE, SIG_IGN);
  names_ = std::make_unique<HostNames>();
  fs_ = std::make_unique<PosixFileSystem>(*names_);
  process_ = std::make_unique<PosixProcess>(*names_);
  console_ = std::make_unique<PosixConsole>();
  errors_ = std::make_unique<PosixConsole>(2);
}

PosixHost::~PosixHost() = default;

Host PosixHost::host() {
  Host host{*fs_, *process_, *console_};
  host.errors = errors_.get();
  return host;
}

void PosixHost::finish() {
  console_->finish();
  errors_->finish();
}

}  // namespace plix
