#include "run/file_id_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace plix {
namespace {

// Each case inserts its identities in order, each twice over, and the set
// must answer as a plain set of pairs does, for those and for neighbours.
struct Case {
  const char* what;
  std::vector<FileId> ids;
  size_t reserved = 0;  // room asked for first, and again halfway
};

std::vector<FileId> one_device(uint64_t device, uint64_t first, size_t count) {
  std::vector<FileId> out;
  for (size_t i = 0; i < count; ++i) out.push_back({device, first + i * 977});
  return out;
}

std::vector<FileId> joined(std::vector<FileId> a, const std::vector<FileId>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class FileIdSetCases : public ::testing::TestWithParam<Case> {};

TEST_P(FileIdSetCases, AnswersAsASetOfPairs) {
  FileIdSet set;
  std::set<std::pair<uint64_t, uint64_t>> model;
  const auto same = [&](const FileId& id) {
    EXPECT_EQ(set.contains(id), model.count({id.device, id.inode}) != 0)
        << GetParam().what << ": " << id.device << "/" << id.inode;
  };
  set.reserve(GetParam().reserved);
  for (const FileId& id : GetParam().ids) {
    if (model.size() == GetParam().ids.size() / 2) set.reserve(GetParam().reserved);
    same(id);
    EXPECT_EQ(set.insert(id), model.insert({id.device, id.inode}).second) << GetParam().what;
    EXPECT_FALSE(set.insert(id)) << GetParam().what;
    same(id);
    same({id.device, id.inode + 1});
    same({id.device + 1, id.inode});
  }
  EXPECT_EQ(set.size(), model.size()) << GetParam().what;
  for (const FileId& id : GetParam().ids) same(id);
}

constexpr uint64_t kBig = uint64_t{1} << 48;

std::vector<FileId> many_devices(size_t count) {
  std::vector<FileId> out;
  for (size_t i = 0; i < count; ++i) out.push_back({1000 + i, 7});
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileIdSetCases,
    ::testing::Values(Case{"one folder", one_device(64769, 12, 5000)},
                      Case{"one folder, room made first", one_device(64769, 12, 5000), 5000},
                      Case{"room for fewer than come", one_device(3, 1, 300), 100},
                      Case{"two devices, the same inodes", joined(one_device(1, 100, 300), one_device(2, 100, 300))},
                      Case{"inodes past 48 bits", {{5, kBig}, {5, kBig - 1}, {5, ~uint64_t{0}}, {5, 0}, {0, 0}}},
                      Case{"devices of every size", {{~uint64_t{0}, 1}, {0, 1}, {uint64_t{1} << 63, 1}}},
                      // More devices than an index holds: the last go to the set of their own.
                      Case{"more devices than indexes", many_devices(100)}));

}  // namespace
}  // namespace plix
