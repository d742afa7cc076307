// The run's heap budget: one arena of 98,304 bytes with first-fit allocation
// in 8-byte units, as a 16-bit DOS program's heap. Every dynamic block of the
// run is charged to it (the transfer buffer lives in it), so the memory
// figures and the memory tests behave as they would on DOS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace plix {

class Heap {
 public:
  static constexpr size_t kSize = 98304;
  static constexpr size_t kUnit = 8;

  Heap();
  // nullptr when no free block is large enough.
  uint8_t* allocate(size_t bytes);
  void release(uint8_t* block, size_t bytes);
  size_t total_free() const;
  size_t largest_free() const;

 private:
  struct Span {
    size_t offset;
    size_t length;
  };
  std::unique_ptr<uint8_t[]> storage_;
  std::vector<Span> free_;  // sorted by offset, never adjacent
};

}  // namespace plix
