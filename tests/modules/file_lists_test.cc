#include "modules/file_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/work_names.h"

namespace plix::testing {
namespace {

DirEntry entry(const std::string& name, uint64_t size) {
  DirEntry e;
  e.name = name;
  e.size = size;
  return e;
}

std::vector<std::string> listed(std::vector<DirEntry> entries, Heap& heap, const ListRules& rules, bool* whole,
                                std::vector<uint8_t*>* nodes) {
  std::vector<std::string> names;
  *whole = list_files(entries, heap, rules, nodes, [&](DirEntry& e) { names.push_back(e.name); });
  return names;
}

// What every list leaves out, whoever builds it, and that the caller is
// asked only about the rest, in the order found.
TEST(FileLists, EveryListLeavesOutSmallFilesAndBackups) {
  Heap heap;
  std::vector<std::string> asked;
  const ListRules rules{[&](const DirEntry& e, const std::string& ext) {
                          asked.push_back(e.name + "|" + ext);
                          return e.name != "NOT.MOD";
                        },
                        kMemberThreshold};
  std::vector<uint8_t*> nodes;
  bool whole = false;
  const auto names = listed({entry("SMALL.MOD", kMinimumModuleSize), entry("B.MOD", kMinimumModuleSize + 1),
                             entry("OLD.BAK", 100000), entry("NOT.MOD", 100000), entry("A.XM", 100000),
                             entry("OLD.BAKX", 100000)},
                            heap, rules, &whole, &nodes);
  EXPECT_TRUE(whole);
  EXPECT_EQ(names, (std::vector<std::string>{"B.MOD", "A.XM", "OLD.BAKX"}));
  EXPECT_EQ(asked, (std::vector<std::string>{"B.MOD|.MOD", "NOT.MOD|.MOD", "A.XM|.XM", "OLD.BAKX|.BAKX"}));
  // One node a listed file, charged to the heap.
  EXPECT_EQ(nodes.size(), names.size());
  for (uint8_t* node : nodes) heap.release(node, kListNodeSize);
  EXPECT_EQ(heap.total_free(), Heap::kSize);
}

// A heap that cannot keep the reserve free and may not grow cuts the list
// there: the files before it stay listed.
TEST(FileLists, AHeapThatGivesNoMoreCutsTheList) {
  Heap heap(0);
  uint8_t* taken = heap.allocate(Heap::kSize - kListThreshold - 2 * Heap::kUnit * 3);
  ASSERT_NE(taken, nullptr);
  const ListRules rules{[](const DirEntry&, const std::string&) { return true; }, kListThreshold};
  std::vector<uint8_t*> nodes;
  bool whole = true;
  std::vector<DirEntry> entries;
  for (const char* name : {"F0.MOD", "F1.MOD", "F2.MOD", "F3.MOD", "F4.MOD"}) entries.push_back(entry(name, 9000));
  const auto names = listed(entries, heap, rules, &whole, &nodes);
  EXPECT_FALSE(whole);
  ASSERT_FALSE(names.empty());
  EXPECT_LT(names.size(), entries.size());
  EXPECT_EQ(names.front(), "F0.MOD");
  for (uint8_t* node : nodes) heap.release(node, kListNodeSize);
  heap.release(taken, Heap::kSize - kListThreshold - 2 * Heap::kUnit * 3);
}

}  // namespace
}  // namespace plix::testing
