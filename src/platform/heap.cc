#include "platform/heap.h"

#include <algorithm>

namespace plix {

namespace {
size_t round_up(size_t bytes) { return (bytes + Heap::kUnit - 1) / Heap::kUnit * Heap::kUnit; }
}  // namespace

Heap::Heap() : storage_(new uint8_t[kSize]), free_{{0, kSize}} {}

uint8_t* Heap::allocate(size_t bytes) {
  const size_t need = round_up(bytes == 0 ? 1 : bytes);
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    if (it->length < need) continue;
    uint8_t* block = storage_.get() + it->offset;
    it->offset += need;
    it->length -= need;
    if (it->length == 0) free_.erase(it);
    return block;
  }
  return nullptr;
}

void Heap::release(uint8_t* block, size_t bytes) {
  if (block == nullptr) return;
  const size_t offset = static_cast<size_t>(block - storage_.get());
  const size_t length = round_up(bytes == 0 ? 1 : bytes);
  auto it = std::lower_bound(free_.begin(), free_.end(), offset,
                             [](const Span& s, size_t off) { return s.offset < off; });
  it = free_.insert(it, Span{offset, length});
  // Merge with the following and the preceding span.
  if (it + 1 != free_.end() && it->offset + it->length == (it + 1)->offset) {
    it->length += (it + 1)->length;
    free_.erase(it + 1);
  }
  if (it != free_.begin() && (it - 1)->offset + (it - 1)->length == it->offset) {
    (it - 1)->length += it->length;
    free_.erase(it);
  }
}

size_t Heap::total_free() const {
  size_t total = 0;
  for (const Span& s : free_) total += s.length;
  return total;
}

size_t Heap::largest_free() const {
  size_t largest = 0;
  for (const Span& s : free_) largest = std::max(largest, s.length);
  return largest;
}

}  // namespace plix
