#include "core/stamp_lines.h"

#include "dos/heap.h"

namespace plix {

StampLines::StampLines() {
  for (size_t t = 0; t < kModuleTypeCount; ++t) lists_[t].width = kModuleTypes[t].line_width;
}

bool StampLines::add(ModuleType type, std::string_view value, Heap* heap) {
  StampLineList& list = lists_[type];
  if (value.empty() || list.count() >= kMaxStampLines) return false;
  std::string line(value.substr(0, list.width));
  line.resize(list.width, '\0');
  if (heap != nullptr) heap->allocate(list.width + 4);
  list.lines.push_back(std::move(line));
  return true;
}

bool is_blank_line(std::string_view text) {
  // A blank and a NUL differ only in the bit 0x20, and no other byte is
  // either without it: one pass without a branch per byte.
  uint8_t other = 0;
  for (char c : text) other |= static_cast<uint8_t>(c) & uint8_t{0xDF};
  return other == 0;
}

}  // namespace plix
