#include "dos/heap.h"

#include <algorithm>
#include <new>

namespace plix {

namespace {
size_t round_up(size_t bytes) { return (bytes + Heap::kUnit - 1) / Heap::kUnit * Heap::kUnit; }
}  // namespace

Heap::Heap(size_t growth_limit) : growth_limit_(growth_limit) {
  add_region(std::unique_ptr<uint8_t[]>(new uint8_t[kSize]), kSize);
}

void Heap::add_region(std::unique_ptr<uint8_t[]> region, size_t bytes) {
  region_at_.emplace(region.get(), regions_.size());
  free_.push_back(Span{regions_.size(), 0, bytes});
  regions_.push_back(std::move(region));
  taken_ += bytes;
}

bool Heap::grow(size_t bytes) {
  if (bytes > growth_limit_ - grown_) return false;
  std::unique_ptr<uint8_t[]> region(new (std::nothrow) uint8_t[bytes]);
  if (region == nullptr) return false;
  add_region(std::move(region), bytes);
  grown_ += bytes;
  return true;
}

uint8_t* Heap::allocate(size_t bytes) {
  const size_t need = round_up(bytes == 0 ? 1 : bytes);
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    if (it->length < need) continue;
    uint8_t* block = regions_[it->region].get() + it->offset;
    it->offset += need;
    it->length -= need;
    if (it->length == 0) free_.erase(it);
    return block;
  }
  return nullptr;
}

void Heap::release(uint8_t* block, size_t bytes) {
  if (block == nullptr) return;
  const auto at = std::prev(region_at_.upper_bound(block));
  const Span span{at->second, static_cast<size_t>(block - at->first), round_up(bytes == 0 ? 1 : bytes)};
  auto it = std::lower_bound(free_.begin(), free_.end(), span, [](const Span& a, const Span& b) {
    return a.region < b.region || (a.region == b.region && a.offset < b.offset);
  });
  it = free_.insert(it, span);
  // Merge with the following and the preceding span of the same region.
  const auto adjacent = [](const Span& a, const Span& b) { return a.region == b.region && a.offset + a.length == b.offset; };
  if (it + 1 != free_.end() && adjacent(*it, *(it + 1))) {
    it->length += (it + 1)->length;
    free_.erase(it + 1);
  }
  if (it != free_.begin() && adjacent(*(it - 1), *it)) {
    (it - 1)->length += it->length;
    free_.erase(it);
  }
}

bool Heap::make_room(size_t bytes) {
  const size_t need = round_up(bytes == 0 ? 1 : bytes);
  if (largest_free() >= need) return true;
  // Doubling keeps the regions few however long a list grows; a host near
  // its end may still give the block itself.
  return grow(std::max(need, taken_)) || grow(need);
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
