// Whether a table of names already ends with a run's stamp lines: the names
// are seen one after another, and only those around the last used one are
// kept, so that a table read in passes needs no more than that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/stamp_lines.h"

namespace plix {

class StampedNames {
 public:
  // Names of `width` bytes, the width of the lines they are held against.
  explicit StampedNames(size_t width) : width_(width), ring_(kRing * width) {}

  // The next name. A blank one may count as used all the same (a slot the
  // stamper never looks at).
  void add(const uint8_t* name, bool counts_as_used = false);

  // Whether the names up to the last used one end with the first `count`
  // lines in order, byte for byte as a stamper writes them; blank lines at
  // the end lie in the blank names behind it. False for no lines.
  bool end_with(const StampLineList& lines, size_t count) const;

  // The last used name (from 1), 0 for none.
  size_t last_used() const { return last_used_; }

 private:
  // Name n (from 1), which must be among those kept.
  const uint8_t* name(size_t n) const;

  // The names lie in a ring of twice kMaxStampLines, name n at n - 1 modulo
  // its size, `width_` bytes each: as a name is used, the lines that may end
  // there are the names before it in the ring, and those behind it fill the
  // ring's other half. A blank name beyond that half would write over the
  // first of them, so the ring is copied once before a long blank run goes
  // on, and is kept rolling for a later used name.
  static constexpr size_t kRing = 2 * kMaxStampLines;
  size_t width_;
  size_t seen_ = 0;
  size_t last_used_ = 0;        // 0: none yet
  bool frozen_ = false;         // the names around the last used one are in `kept_`
  std::vector<uint8_t> ring_;   // the last kRing names seen
  std::vector<uint8_t> kept_;   // the ring as it was when the names behind the last used one ran past its half
};

}  // namespace plix
