// The 669 stamper, run through the whole program: which sample names take
// the lines, what is printed, and that no other byte of the module changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/module_builders.h"
#include "formats/stamp_run.h"

namespace plix::testing {
namespace {

using fixtures::Bytes;
using fixtures::S669Spec;

// Slot n starts at 497 + 25 * (n - 1), so slot 8 is at 672. Only 13 of each 25 bytes are the name;
// the other 12 must come through a run unchanged.
const NameSlots kSlots{497, 25, 13};
const std::string kFile = "SONG.669";

// Each call gets a fresh sandbox, so no case sees the module or configuration of another.
StampRun stamp(const Bytes& module, const std::vector<std::string>& lines, bool dont_kill) {
  return stamp_file(kFile, module, "669", lines,
                    dont_kill ? std::vector<std::string>{"/D"} : std::vector<std::string>{});
}

// lines[i] is expected in slots[i], so slots may be shorter than lines but never longer.
struct SlotCase {
  const char* what;
  unsigned samples;
  std::vector<std::string> names;
  std::vector<std::string> lines;
  bool dont_kill;
  std::vector<unsigned> slots;  // empty: not stamped
};

// Lines start right behind the last name that is not blank. If too few slots are left, the block
// moves back to end at the last slot, over used names: three lines with slot 8 named take 6 to 8.
// /D refuses that, and also keeps slot 1 out of reach when it is blank: of 8 blank slots, 7 lines
// fit and 8 do not.
TEST(Six69Stamper, LinesGoBehindTheLastUsedName) {
  const std::vector<std::string> one = numbered_lines(1), two = numbered_lines(2), three = numbered_lines(3);
  const std::vector<SlotCase> cases = {
      {"slot N named: the last slots", 8, named({8}), three, false, slot_range(6, 8)},
      {"slot N named with /D", 8, named({8}), one, true, {}},
      {"the last 4 blank: later blanks stay blank", 8, named({4}), two, true, slot_range(5, 6)},
      {"blank names before the last used one are never used", 8, named({1, 6}), two, true, slot_range(7, 8)},
      {"2 to N blank: slot 1 keeps its blank name",
       8,
       {std::string(13, ' ')},
       numbered_lines(7),
       true,
       slot_range(2, 8)},
      {"2 to N blank: slot 1 keeps its name", 8, named({1}), three, true, slot_range(2, 4)},
      {"2 to N blank, as many lines as slots", 8, {}, numbered_lines(8), false, slot_range(1, 8)},
      {"2 to N blank, as many lines as slots with /D", 8, {}, numbered_lines(8), true, {}},
      {"more lines than slots: the first lines fill them", 3, named({2}), numbered_lines(5), false, slot_range(1, 3)},
      {"a line of 13 characters fills the name",
       8,
       named({1}),
       {"Thirteen char", "and one longer"},
       true,
       slot_range(2, 3)},
      {"no samples", 0, {}, one, false, {}},
      {"no samples with /D", 0, {}, one, true, {}},
  };
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.what);
    S669Spec recipe;
    recipe.samples = c.samples;
    recipe.sample_names = c.names;
    recipe.patterns = 6;  // over 8,192 bytes even without samples, so that it is listed
    const Bytes module = fixtures::build_669(recipe);
    // A failed ASSERT leaves the whole test, so the cases behind it do not run.
    ASSERT_GT(module.size(), 8192u);
    const StampRun got = stamp(module, c.lines, c.dont_kill);
    expect_slots(got, kFile, module, kSlots, c.samples, c.lines, c.slots, c.dont_kill);
  }
}

TEST(Six69Stamper, PrintsTheMessageStartSamplesAndPatterns) {
  S669Spec recipe;
  // 45 bytes are shown, zero bytes skipped: "A" and 41 dots, not the "B".
  recipe.message = std::string("A").append(3, '\0').append(41, '.').append("B");
  recipe.samples = 8;
  recipe.patterns = 6;
  const StampRun got = stamp(fixtures::build_669(recipe), numbered_lines(1), false);
  EXPECT_EQ(got.level, 0);
  // The three zero bytes count towards the 45 but print nothing, which leaves 1 + 41 = 42
  // characters; "B" is byte 46. No "Replaced:" line may stand before "OK !!".
  EXPECT_NE(got.out.find("Processing: SONG.669\n\n669 detected...\n\nA" + std::string(41, '.') +
                         "   Samples:    8   Pattern:    6\n\nWorking... OK !!\n"),
            std::string::npos)
      << got.out;
}

}  // namespace
}  // namespace plix::testing
