// Reads and writes that count a short transfer as a failure.
#pragma once

#include <cstddef>

#include "platform/file_system.h"

namespace plix {

inline bool read_exact(FileSystem& fs, Handle h, void* buf, size_t n) {
  size_t got = 0;
  return fs.read(h, buf, n, &got) == 0 && got == n;
}

inline bool write_exact(FileSystem& fs, Handle h, const void* buf, size_t n) {
  size_t put = 0;
  return fs.write(h, buf, n, &put) == 0 && put == n;
}

}  // namespace plix
