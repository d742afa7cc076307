// The run's heap: one arena with first-fit allocation in 8-byte units, as a
// 16-bit DOS program's heap, that every dynamic block of the run is charged
// to (the transfer buffer lives in it), so the memory figures and the memory
// tests behave as they would on DOS. It starts at the DOS budget of 98,304
// bytes; on this host the archivers have memory of their own, so where a
// list needs more, the arena takes further regions of host memory, as long
// as the host gives them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace plix {

class Heap {
 public:
  static constexpr size_t kSize = 98304;
  static constexpr size_t kUnit = 8;
  static constexpr size_t kNoLimit = SIZE_MAX;

  // `growth_limit`: the most host memory the arena adds to its first
  // region; 0 keeps it at the DOS budget.
  explicit Heap(size_t growth_limit = kNoLimit);
  // nullptr when no free block is large enough; never grows the arena.
  uint8_t* allocate(size_t bytes);
  void release(uint8_t* block, size_t bytes);
  // Makes sure a free block of at least `bytes` exists, taking a new region
  // from the host when none does (as large as the arena so far, or the
  // block); false when the host gives none.
  bool make_room(size_t bytes);
  size_t total_free() const;
  size_t largest_free() const;
  // What the arena has taken from the host.
  size_t size() const { return taken_; }

 private:
  struct Span {
    size_t region;
    size_t offset;
    size_t length;
  };
  void add_region(std::unique_ptr<uint8_t[]> region, size_t bytes);
  bool grow(size_t bytes);

  std::vector<std::unique_ptr<uint8_t[]>> regions_;
  std::map<const uint8_t*, size_t> region_at_;  // start -> index in regions_
  std::vector<Span> free_;  // by region and offset, never adjacent
  size_t taken_ = 0;
  size_t grown_ = 0;
  size_t growth_limit_;
};

}  // namespace plix
