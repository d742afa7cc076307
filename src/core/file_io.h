// Reads and writes that count a short transfer as a failure.
#pragma once

#include <cstddef>
#include <cstdint>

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

// The longest block of at most `limit` bytes (32 KB or more) that, written
// at offset `at`, ends on a 32 KB boundary of the file. The host then keeps
// the file in large pieces: a big module is copied and synced about a
// quarter faster than in blocks of the transfer buffer's odd size.
inline size_t block_to_boundary(uint64_t at, size_t limit) {
  constexpr size_t kBoundary = 32768;
  return limit - static_cast<size_t>((at + limit) % kBoundary);
}

}  // namespace plix
