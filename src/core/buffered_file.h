// A module walked header by header: XM gives every instrument and sample its
// own small header, and a call to the host for each one costs more than the
// copy itself in a folder of small modules. These take the small reads from
// one window of the file and gather the small writes into one; large blocks
// go straight through.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/file_system.h"

namespace plix {

class WindowReader {
 public:
  // Small enough that a walk that skips sample data reads little of it.
  static constexpr size_t kWindow = 4096;

  // `at` is where the handle stands.
  WindowReader(FileSystem& fs, Handle h, uint64_t at) : fs_(fs), h_(h), pos_(at), handle_at_(at) {}
  WindowReader(const WindowReader&) = delete;
  WindowReader& operator=(const WindowReader&) = delete;

  // Exactly `n` bytes, else false.
  bool read(void* buf, size_t n);
  // Moves on without reading; the host is asked only by the next read.
  void skip(uint64_t n) { pos_ += n; }
  void seek(uint64_t pos) { pos_ = pos; }
  uint64_t tell() const { return pos_; }

 private:
  bool place_handle();

  static constexpr uint64_t kUnknown = ~uint64_t{0};

  FileSystem& fs_;
  Handle h_;
  uint64_t pos_;        // the next byte to read
  uint64_t handle_at_;  // where the host's position is, or kUnknown after a failed read
  uint64_t window_at_ = 0;
  size_t window_len_ = 0;
  std::array<uint8_t, kWindow> window_{};
};

// Writes to a file that only grows at its end.
class GatheringWriter {
 public:
  static constexpr size_t kGather = 4096;

  GatheringWriter(FileSystem& fs, Handle h) : fs_(fs), h_(h) {}
  GatheringWriter(const GatheringWriter&) = delete;
  GatheringWriter& operator=(const GatheringWriter&) = delete;

  // A failed write may show only at a later write or at flush().
  bool write(const void* buf, size_t n);
  // Everything gathered goes to the file; before any other call on it.
  bool flush();

 private:
  FileSystem& fs_;
  Handle h_;
  size_t used_ = 0;
  bool failed_ = false;
  std::array<uint8_t, kGather> gathered_{};
};

}  // namespace plix
