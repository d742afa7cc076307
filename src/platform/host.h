// The services one run is given. The POSIX back end builds the real ones;
// tests hand in doubles.
#pragma once

#include "dos/heap.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/process.h"

namespace plix {

struct Host {
  FileSystem& fs;
  Process& process;
  Console& console;
  // Standard error: what the run says about itself apart from the
  // system's own output (a wrong option, the summary). None: not told.
  Console* errors = nullptr;
  // The most host memory the run's heap adds to its DOS budget: no limit
  // but the host's own, unless a test sets one to see a host run out.
  size_t heap_growth_limit = Heap::kNoLimit;
};

}  // namespace plix
