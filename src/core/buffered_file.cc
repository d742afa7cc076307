/*
 * Small reads are served from a buffered window and small writes are collected until the next
 * would not fit. The reader keeps its own position apart from the handle's, so it seeks only when
 * the two differ. The writer's last bytes reach the file only through flush().
 */
#include "core/buffered_file.h"

#include <algorithm>
#include <cstring>

#include "core/file_io.h"

namespace plix {

bool WindowReader::place_handle() {
  if (handle_at_ == pos_) return true;
  if (fs_.seek(h_, pos_) != 0) return false;
  handle_at_ = pos_;
  return true;
}

bool WindowReader::read(void* buf, size_t n) {
  auto* out = static_cast<uint8_t*>(buf);
  // What the window holds of it.
  if (pos_ >= window_at_ && pos_ < window_at_ + window_len_) {
    const size_t from = static_cast<size_t>(pos_ - window_at_);
    // With 4096 bytes held from offset 0, reading 10 at 4090 takes 6 here and 4 after a refill at
    // 4096.
    const size_t take = std::min(n, window_len_ - from);
    std::memcpy(out, window_.data() + from, take);
    out += take;
    n -= take;
    pos_ += take;
  }
  if (n == 0) return true;
  if (!place_handle()) return false;
  if (n >= kWindow) {
    window_len_ = 0;
    if (!read_exact(fs_, h_, out, n)) {
      handle_at_ = kUnknown;
      return false;
    }
    pos_ += n;
    handle_at_ = pos_;
    return true;
  }
  size_t got = 0;
  // Emptied first, so that a failed read cannot leave overwritten bytes passing for the old
  // window.
  window_len_ = 0;
  if (fs_.read(h_, window_.data(), kWindow, &got) != 0) {
    handle_at_ = kUnknown;  // the next read seeks first
    return false;
  }
  window_at_ = pos_;
  window_len_ = got;
  handle_at_ = pos_ + got;
  if (got < n) return false;
  std::memcpy(out, window_.data(), n);
  pos_ += n;
  return true;
}

bool GatheringWriter::write(const void* buf, size_t n) {
  if (failed_) return false;
  if (used_ + n <= kGather) {
    std::memcpy(gathered_.data() + used_, buf, n);
    used_ += n;
    return true;
  }
  if (!flush()) return false;
  // The flush left used_ at 0, so this call fits and recurses no further.
  if (n < kGather) return write(buf, n);
  if (!write_exact(fs_, h_, buf, n)) failed_ = true;
  return !failed_;
}

bool GatheringWriter::flush() {
  if (failed_) return false;
  if (used_ > 0 && !write_exact(fs_, h_, gathered_.data(), used_)) failed_ = true;
  used_ = 0;
  return !failed_;
}

}  // namespace plix
