// Whether a table of names seen one after another already ends with a run's
// stamp lines, also for tables longer than the names it keeps.
#include "formats/stamped_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plix::testing {
namespace {

constexpr size_t kWidth = 6;

std::string padded(const std::string& text) {
  std::string name = text;
  name.resize(kWidth, '\0');
  return name;
}

void add(StampedNames& names, const std::string& text, bool counts_as_used = false) {
  names.add(reinterpret_cast<const uint8_t*>(padded(text).data()), counts_as_used);
}

StampLineList line_list(const std::vector<std::string>& texts) {
  StampLineList list;
  list.width = kWidth;
  for (const std::string& text : texts) list.lines.push_back(padded(text));
  return list;
}

// `stem` and the number: appended, as GCC 12 takes a short literal plus a
// string for an overlapping copy.
std::string numbered(const char* stem, unsigned i) {
  std::string text = stem;
  text += std::to_string(i);
  return text;
}

// "L1" to "Ln".
std::vector<std::string> lines_up_to(unsigned n) {
  std::vector<std::string> lines;
  for (unsigned i = 1; i <= n; ++i) lines.push_back(numbered("L", i));
  return lines;
}

// `before` names "nK", then `lines`, then `blanks` blank names.
std::vector<std::string> table(unsigned before, const std::vector<std::string>& lines, unsigned blanks) {
  std::vector<std::string> names;
  for (unsigned i = 1; i <= before; ++i) names.push_back(numbered("n", i));
  names.insert(names.end(), lines.begin(), lines.end());
  names.resize(names.size() + blanks);
  return names;
}

struct Case {
  const char* what;
  std::vector<std::string> names;
  std::vector<std::string> lines;
  size_t count;  // of the lines held against the names
  bool used_first;  // the first name counts as used
  bool carried;
};

TEST(StampedNames, TellsWhetherTheNamesEndWithTheLines) {
  const std::vector<std::string> two = lines_up_to(2), seventeen = lines_up_to(17);
  std::vector<std::string> blank_last = lines_up_to(16);
  blank_last.push_back(" ");
  std::vector<std::string> blank_first = {" ", " "};
  for (unsigned i = 3; i <= 17; ++i) blank_first.push_back(numbered("L", i));
  const std::vector<Case> cases = {
      {"the last names", table(3, two, 0), two, 2, false, true},
      {"blank names behind them", table(3, two, 5), two, 2, false, true},
      {"nothing in front of them", table(0, two, 0), two, 2, false, true},
      {"a name behind them", table(3, {"L1", "L2", "x"}, 0), two, 2, false, false},
      {"a blank name between them", table(3, {"L1", "", "L2"}, 0), two, 2, false, false},
      {"only the last line", table(3, {"L2"}, 2), two, 2, false, false},
      {"the other order", table(3, {"L2", "L1"}, 0), two, 2, false, false},
      {"a line cut one byte short", table(3, {"L1", "L"}, 0), two, 2, false, false},
      {"the first line only, counted so", table(3, {"L1"}, 0), two, 1, false, true},
      {"no lines held", table(3, two, 0), two, 0, false, false},
      {"more lines held than there are", table(3, two, 0), two, 3, false, false},
      {"a blank line in a blank name behind the last used one", table(2, {"L1", " "}, 3), {"L1", " "}, 2, false, true},
      {"a blank line where the name is NULs", table(2, {"L1"}, 3), {"L1", " "}, 2, false, false},
      {"blank lines only, in blank names", table(2, {" ", " "}, 3), {" ", " "}, 2, false, true},
      {"blank lines only, in the first name counted as used", {" ", ""}, {" "}, 1, true, true},
      {"17 lines behind 40 names and 30 blanks", table(40, seventeen, 30), seventeen, 17, false, true},
      {"17 lines, the last blank, behind 40 names and 30 blanks", table(40, blank_last, 30), blank_last, 17, false,
       true},
      {"17 lines but the first behind 40 names", table(40, {seventeen.begin() + 1, seventeen.end()}, 0), seventeen, 17,
       false, false},
      {"17 lines, the first two blank, after a run of 30 blank names", [&] {
         std::vector<std::string> names = table(5, {}, 30);
         names.insert(names.end(), blank_first.begin(), blank_first.end());
         names.resize(names.size() + 2);
         return names;
       }(), blank_first, 17, false, true},
      {"the same, but the first blank line is NULs in the names", [&] {
         std::vector<std::string> names = table(5, {}, 30);
         names.insert(names.end(), blank_first.begin() + 1, blank_first.end());
         names.insert(names.end() - 16, "");
         return names;
       }(), blank_first, 17, false, false},
      {"17 lines, another name 20 blanks behind them", [&] {
         std::vector<std::string> names = table(5, seventeen, 20);
         names.push_back("x");
         return names;
       }(), seventeen, 17, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StampedNames names(kWidth);
    for (size_t i = 0; i < c.names.size(); ++i) add(names, c.names[i], i == 0 && c.used_first);
    EXPECT_EQ(names.end_with(line_list(c.lines), c.count), c.carried);
  }
}

TEST(StampedNames, TheLastUsedName) {
  StampedNames names(kWidth);
  EXPECT_EQ(names.last_used(), 0u);
  for (const char* name : {"", "a", "", " ", "b", "", ""}) add(names, name);
  EXPECT_EQ(names.last_used(), 5u);
  StampedNames counted(kWidth);
  add(counted, "", true);
  add(counted, "");
  EXPECT_EQ(counted.last_used(), 1u);
}

// Lines of another width are never taken for the names'.
TEST(StampedNames, LinesOfAnotherWidthAreNotHeld) {
  StampedNames names(kWidth);
  for (const char* name : {"n1", "L1"}) add(names, name);
  StampLineList other;
  other.width = kWidth - 1;
  other.lines.push_back(padded("L1").substr(0, kWidth - 1));
  EXPECT_FALSE(names.end_with(other, 1));
  EXPECT_TRUE(names.end_with(line_list({"L1"}), 1));
}

}  // namespace
}  // namespace plix::testing
