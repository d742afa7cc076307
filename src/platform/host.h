// The services one run is given. The POSIX back end builds the real ones;
// tests hand in doubles.
#pragma once

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/process.h"

namespace plix {

struct Host {
  FileSystem& fs;
  Process& process;
  Console& console;
};

}  // namespace plix
