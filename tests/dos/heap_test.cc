#include "dos/heap.h"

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

// A list longer than the DOS budget holds: the arena takes another region
// from the host, as large as it is so far, and fills the old one first.
TEST(Heap, MakeRoomGrowsTheArenaWhenNoBlockIsLargeEnough) {
  Heap heap;
  uint8_t* buffer = heap.allocate(65535);
  ASSERT_TRUE(heap.make_room(8000));  // there is room: nothing is taken
  EXPECT_EQ(heap.size(), Heap::kSize);
  ASSERT_TRUE(heap.make_room(70000));
  EXPECT_EQ(heap.size(), 2 * Heap::kSize);
  EXPECT_EQ(heap.total_free(), 2 * Heap::kSize - 65536);
  EXPECT_EQ(heap.largest_free(), Heap::kSize);
  // First fit: the rest of the first region goes first.
  uint8_t* rest = heap.allocate(Heap::kSize - 65536);
  EXPECT_EQ(rest, buffer + 65536);
  uint8_t* other = heap.allocate(70000);
  ASSERT_NE(other, nullptr);
  // Blocks of two regions never merge: each region gives back its own.
  heap.release(rest, Heap::kSize - 65536);
  heap.release(buffer, 65535);
  EXPECT_EQ(heap.largest_free(), Heap::kSize);
  heap.release(other, 70000);
  EXPECT_EQ(heap.largest_free(), Heap::kSize);
  EXPECT_EQ(heap.total_free(), 2 * Heap::kSize);
  EXPECT_EQ(heap.allocate(Heap::kSize + 8), nullptr);
  // A block larger than the arena so far gets a region of its own size.
  ASSERT_TRUE(heap.make_room(5 * Heap::kSize));
  EXPECT_EQ(heap.size(), 7 * Heap::kSize);
  EXPECT_NE(heap.allocate(5 * Heap::kSize), nullptr);
}

TEST(Heap, AHostThatGivesNoMoreLeavesTheArenaAsItIs) {
  Heap fixed(0);
  fixed.allocate(65535);
  EXPECT_FALSE(fixed.make_room(70000));
  EXPECT_EQ(fixed.size(), Heap::kSize);
  EXPECT_EQ(fixed.largest_free(), Heap::kSize - 65536);
  // Short of a doubling, the host may still give the block itself.
  Heap near_end(80000);
  near_end.allocate(65535);
  ASSERT_TRUE(near_end.make_room(70000));
  EXPECT_EQ(near_end.size(), Heap::kSize + 70000);
  EXPECT_FALSE(near_end.make_room(Heap::kSize));
}

}  // namespace
}  // namespace plix
