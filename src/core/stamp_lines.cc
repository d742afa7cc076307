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
  for (char c : text) {
    if (c != ' ' && c != '\0') return false;
  }
  return true;
}

}  // namespace plix
