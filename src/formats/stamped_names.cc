#include "formats/stamped_names.h"

#include <algorithm>
#include <cstring>

namespace plix {

void StampedNames::add(const uint8_t* name, bool counts_as_used) {
  ++seen_;
  if (recent_.size() == kMaxStampLines * width_) recent_.erase(recent_.begin(), recent_.begin() + static_cast<std::ptrdiff_t>(width_));
  recent_.insert(recent_.end(), name, name + width_);
  if (counts_as_used || !is_blank_line(std::string_view(reinterpret_cast<const char*>(name), width_))) {
    last_used_ = seen_;
    upto_ = recent_;
    behind_.clear();
    return;
  }
  // Lines end at most kMaxStampLines names behind the last used one.
  if (behind_.size() < kMaxStampLines * width_) behind_.insert(behind_.end(), name, name + width_);
}

const uint8_t* StampedNames::name(size_t n) const {
  return n <= last_used_ ? upto_.data() + (upto_.size() / width_ - 1 - (last_used_ - n)) * width_
                         : behind_.data() + (n - last_used_ - 1) * width_;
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
