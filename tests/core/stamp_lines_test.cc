#include "core/stamp_lines.h"

#include <gtest/gtest.h>

#include "dos/heap.h"

namespace plix {
namespace {

TEST(StampLines, EachListHasItsFormatsWidth) {
  const StampLines lines;
  for (size_t t = 0; t < kModuleTypeCount; ++t) {
    const auto type = static_cast<ModuleType>(t);
    EXPECT_EQ(lines[type].width, kModuleTypes[t].line_width) << kModuleTypes[t].keyword;
    EXPECT_TRUE(lines[type].empty());
  }
}

TEST(StampLines, CutPaddedAndAtMostSeventeen) {
  StampLines lines;
  Heap heap;
  EXPECT_FALSE(lines.add(k669, "", &heap));
  EXPECT_TRUE(lines.add(k669, "exactly13char", &heap));
  EXPECT_TRUE(lines.add(k669, "much longer than thirteen", &heap));
  EXPECT_TRUE(lines.add(k669, std::string("a\0b", 3), &heap));
  EXPECT_EQ(lines[k669].lines, (std::vector<std::string>{"exactly13char", "much longer t", std::string("a\0b", 3) + std::string(10, '\0')}));
  for (int i = 0; i < 20; ++i) lines.add(kDmf, "x", &heap);
  EXPECT_EQ(lines[kDmf].count(), kMaxStampLines);
  EXPECT_FALSE(lines.add(kDmf, "one more", &heap));
  EXPECT_EQ(lines[kMod].count(), 0u);
  // Each line costs its width and a link, in 8-byte units: 669 lines 24
  // bytes, DMF lines 48.
  EXPECT_EQ(heap.total_free(), Heap::kSize - 3 * 24 - 17 * 48);
}

TEST(BlankLine, OnlyBlanksAndNuls) {
  EXPECT_TRUE(is_blank_line(""));
  EXPECT_TRUE(is_blank_line(std::string(22, '\0')));
  EXPECT_TRUE(is_blank_line(std::string(22, ' ')));
  EXPECT_TRUE(is_blank_line(std::string("\0 \0 ", 4)));
  EXPECT_FALSE(is_blank_line(std::string("\0\0\0x", 4)));
  EXPECT_FALSE(is_blank_line("x                     "));
  EXPECT_FALSE(is_blank_line("\t"));
  // Any other byte, wherever it stands, makes a line used.
  for (int b = 1; b < 256; ++b) {
    if (b == ' ') continue;
    std::string name(22, ' ');
    name[b % 22] = static_cast<char>(b);
    EXPECT_FALSE(is_blank_line(name)) << b;
  }
}

}  // namespace
}  // namespace plix
