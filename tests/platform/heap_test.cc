#include "platform/heap.h"

#include <gtest/gtest.h>

namespace plix {
namespace {

TEST(Heap, FirstFitInEightByteUnits) {
  Heap heap;
  EXPECT_EQ(heap.total_free(), 98304u);
  EXPECT_EQ(heap.largest_free(), 98304u);
  uint8_t* a = heap.allocate(17);  // 24 bytes, as a file-list node
  uint8_t* b = heap.allocate(1);
  uint8_t* c = heap.allocate(0);   // still one unit
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(b, a + 24);
  EXPECT_EQ(c, b + 8);
  EXPECT_EQ(heap.total_free(), 98304u - 40);
  // A freed hole is taken first by what fits into it, the rest goes behind.
  heap.release(a, 17);
  EXPECT_EQ(heap.total_free(), 98304u - 16);
  EXPECT_EQ(heap.largest_free(), 98304u - 40);
  EXPECT_EQ(heap.allocate(16), a);
  EXPECT_EQ(heap.allocate(16), c + 8);
}

TEST(Heap, ReleasedNeighboursMergeAndTheBufferFitsAgain) {
  Heap heap;
  uint8_t* buffer = heap.allocate(65535);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(heap.largest_free(), 98304u - 65536);
  EXPECT_EQ(heap.allocate(98304 - 65536 + 8), nullptr);  // too large: nothing changes
  EXPECT_EQ(heap.total_free(), 98304u - 65536);
  uint8_t* node = heap.allocate(17);
  heap.release(buffer, 65535);
  // The node behind the buffer splits the free space in two.
  EXPECT_EQ(heap.largest_free(), 65536u);
  EXPECT_EQ(heap.total_free(), 98304u - 24);
  heap.release(node, 17);
  EXPECT_EQ(heap.largest_free(), 98304u);
  EXPECT_EQ(heap.allocate(98304), buffer);
  EXPECT_EQ(heap.total_free(), 0u);
  EXPECT_EQ(heap.allocate(1), nullptr);
  heap.release(nullptr, 8);  // nothing to give back
  EXPECT_EQ(heap.total_free(), 0u);
}

}  // namespace
}  // namespace plix
