#include "formats/stamped_names.h"

#include <algorithm>
#include <cstring>

namespace plix {

void StampedNames::add(const uint8_t* name, bool counts_as_used) {
  std::string text(reinterpret_cast<const char*>(name), width_);
  ++seen_;
  if (counts_as_used || !is_blank_line(text)) {
    recent_.push_back(std::move(text));
    if (recent_.size() > kMaxStampLines) recent_.pop_front();
    last_used_ = seen_;
    upto_.assign(recent_.begin(), recent_.end());
    behind_.clear();
    return;
  }
  // Lines end at most kMaxStampLines names behind the last used one.
  if (behind_.size() < kMaxStampLines) behind_.push_back(text);
  recent_.push_back(std::move(text));
  if (recent_.size() > kMaxStampLines) recent_.pop_front();
}

const std::string& StampedNames::name(size_t n) const {
  return n <= last_used_ ? upto_[upto_.size() - 1 - (last_used_ - n)] : behind_[n - last_used_ - 1];
}

bool StampedNames::end_with(const StampLineList& lines, size_t count) const {
  if (count == 0 || count > lines.count() || count > kMaxStampLines || lines.width != width_) return false;
  // The last line lies at the last used name or, when the lines end in
  // blank ones, in a blank name behind it.
  const size_t last = std::min(seen_, last_used_ + count);
  for (size_t end = std::max(last_used_, count); end <= last; ++end) {
    bool all = true;
    for (size_t i = 0; i < count && all; ++i) {
      all = std::memcmp(name(end - count + 1 + i).data(), lines.lines[i].data(), width_) == 0;
    }
    if (all) return true;
  }
  return false;
}

}  // namespace plix
