// The stamp-line lists: per module type up to 17 fixed-width lines, each the
// first W characters of a configuration value padded with NUL bytes.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/module_type.h"

namespace plix {

class Heap;

inline constexpr size_t kMaxStampLines = 17;

struct StampLineList {
  size_t width = 0;
  std::vector<std::string> lines;  // each exactly `width` bytes
  size_t count() const { return lines.size(); }
  bool empty() const { return lines.empty(); }
};

class StampLines {
 public:
  StampLines();
  // Appends a line made of the first W bytes of `value`, NUL-filled; dropped
  // when the value is empty or the list is full. Each line is charged to the
  // heap (W bytes and a link). True when the line was added.
  bool add(ModuleType type, std::string_view value, Heap* heap);
  const StampLineList& operator[](ModuleType type) const { return lists_[type]; }

 private:
  std::array<StampLineList, kModuleTypeCount> lists_;
};

// True when every character is a blank or a NUL (also for the empty text).
bool is_blank_line(std::string_view text);
inline bool is_blank_line(const unsigned char* bytes, size_t n) {
  return is_blank_line(std::string_view(reinterpret_cast<const char*>(bytes), n));
}

}  // namespace plix
