#include "dos/id_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace plix {
namespace {

// Records whose hashes the case chooses: all in one slot, around the end
// of the table, or spread; ids are taken out in the order given and every
// one left must still be found.
struct Case {
  const char* what;
  std::vector<size_t> hashes;  // of record i
  std::vector<uint32_t> erased;
};

class IdTableCases : public ::testing::TestWithParam<Case> {};

TEST_P(IdTableCases, EveryIdLeftIsFoundAfterOthersGo) {
  const Case& c = GetParam();
  const auto hash_of = [&](uint32_t id) { return c.hashes[id]; };
  IdTable table;
  for (uint32_t id = 0; id < c.hashes.size(); ++id) table.insert(id, c.hashes[id], hash_of);
  std::vector<bool> gone(c.hashes.size());
  for (uint32_t id : c.erased) {
    table.erase(id, c.hashes[id], hash_of);
    gone[id] = true;
    for (uint32_t other = 0; other < c.hashes.size(); ++other) {
      const uint32_t found = table.find(c.hashes[other], [&](uint32_t x) { return x == other; });
      EXPECT_EQ(found, gone[other] ? IdTable::kNone : other) << c.what << ": " << other << " after " << id;
    }
  }
  size_t left = 0;
  for (bool g : gone) left += g ? 0 : 1;
  EXPECT_EQ(table.size(), left) << c.what;
}

std::vector<size_t> spread(size_t n, size_t step) {
  std::vector<size_t> out;
  for (size_t i = 0; i < n; ++i) out.push_back(i * step);
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IdTableCases,
    ::testing::Values(Case{"one slot", {5, 5, 5, 5, 5}, {0, 2, 4, 1, 3}},
                      // 16 slots: a chain that wraps from the last slot to the first.
                      Case{"around the end", {15, 15, 0, 15, 1, 14}, {0, 3, 5, 1, 2, 4}},
                      Case{"after a chain", {3, 3, 4, 4, 3}, {1, 0, 2, 3, 4}},
                      // Past the first growth: the ids move to a table four times as large.
                      Case{"grown", spread(40, 7), {0, 39, 20, 21, 5, 6, 7}},
                      Case{"grown, one slot", std::vector<size_t>(20, 9), {19, 0, 10, 3}}));

TEST(IdTable, AnIdMissingFromTheProbeIsNotTakenOut) {
  const std::vector<size_t> hashes{2, 2, 3};
  const auto hash_of = [&](uint32_t id) { return hashes[id]; };
  IdTable table;
  table.insert(0, 2, hash_of);
  table.insert(2, 3, hash_of);
  table.erase(1, 2, hash_of);  // never put in
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table.find(3, [](uint32_t x) { return x == 2; }), 2u);
}

}  // namespace
}  // namespace plix
