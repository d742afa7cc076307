#include "formats/stamped_names.h"

#include <algorithm>
#include <cstring>

namespace plix {

void StampedNames::add(const uint8_t* name, bool counts_as_used) {
  ++seen_;
  const bool used = counts_as_used || !is_blank_line(name, width_);
  if (used) {
    last_used_ = seen_;
    frozen_ = false;
  } else if (!frozen_ && seen_ == last_used_ + kMaxStampLines + 1) {
    kept_ = ring_;
    frozen_ = true;
  }
  std::memcpy(ring_.data() + (seen_ - 1) % kRing * width_, name, width_);
}

const uint8_t* StampedNames::name(size_t n) const {
  return (frozen_ ? kept_ : ring_).data() + (n - 1) % kRing * width_;
}

bool StampedNames::end_with(const StampLineList& lines, size_t count) const {
  if (count == 0 || count > lines.count() || count > kMaxStampLines || lines.width != width_) return false;
  // The last line lies at the last used name or, when the lines end in
  // blank ones, in a blank name behind it.
  const size_t last = std::min(seen_, last_used_ + count);
  for (size_t end = std::max(last_used_, count); end <= last; ++end) {
    bool all = true;
    for (size_t i = 0; i < count && all; ++i) {
      all = std::memcmp(name(end - count + 1 + i), lines.lines[i].data(), width_) == 0;
    }
    if (all) return true;
  }
  return false;
}

}  // namespace plix
