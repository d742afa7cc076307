// The MTM stamper, run through the whole program: which sample names take
// the lines, what is printed, and that no other byte of the module changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/module_builders.h"
#include "formats/stamp_run.h"

namespace plix::testing {
namespace {

using fixtures::Bytes;
using fixtures::MtmSpec;

// Name n starts at 66 + 37 * (n - 1) and is 22 bytes wide, so the name of sample 31 starts at
// 1176.
const NameSlots kSlots{66, 37, 22};
const std::string kFile = "SONG.MTM";

// Leaves no gap below the last name; the cases that need blank names in between use named()
// instead.
std::vector<std::string> named_up_to(unsigned last) {
  std::vector<std::string> names;
  for (unsigned n = 1; n <= last; ++n) names.push_back("sample " + std::to_string(n));
  return names;
}

// Runs the whole program on the module; /D forbids writing over names that are in use.
StampRun stamp(const Bytes& module, unsigned lines, bool dont_kill) {
  return stamp_file(kFile, module, "MTM", numbered_lines(lines),
                    dont_kill ? std::vector<std::string>{"/D"} : std::vector<std::string>{});
}

struct SlotCase {
  const char* what;
  unsigned samples;
  std::vector<std::string> names;
  unsigned lines;
  bool dont_kill;
  std::vector<unsigned> slots;  // empty: not stamped
};

TEST(MtmStamper, LinesGoBehindTheLastUsedName) {
  // Lines start behind the last used name if they fit there. With 31 samples and the last used at
  // 20, only 11 slots are left for 17 lines, so they take the last 17, from 31 - 17 + 1 = 15 on,
  // and write over name 20; under /D the module stays as it was. Unlike in a MOD, a blank sample 1
  // takes a line.
  const std::vector<SlotCase> cases = {
      {"1 to 20 named", 31, named_up_to(20), 5, true, slot_range(21, 25)},
      {"blank names below the last used one stay blank", 31, named({1, 5, 20}), 5, true, slot_range(21, 25)},
      {"all blank: sample 1 is used", 31, {std::string(22, ' ')}, 5, true, slot_range(1, 5)},
      {"last used at 20, 17 lines: the last 17 slots", 31, named({20}), 17, false, slot_range(15, 31)},
      {"last used at 20, 17 lines with /D", 31, named({20}), 17, true, {}},
      {"sample 31 named", 31, named({31}), 1, false, {31}},
      {"17 samples all named, 17 lines", 17, named_up_to(17), 17, false, slot_range(1, 17)},
      {"12 samples, last used at 10", 12, named({10}), 2, true, slot_range(11, 12)},
      {"fewer samples than lines: the first lines fill them", 3, named({2}), 5, false, slot_range(1, 3)},
      {"no samples", 0, {}, 1, false, {}},
      {"no samples with /D", 0, {}, 1, true, {}},
  };
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.what);
    MtmSpec recipe;
    // The number of slots varies with the case, so the last slot is that of the module's own last
    // sample, not always 31.
    recipe.samples = c.samples;
    recipe.sample_names = c.names;
    recipe.patterns = 12;  // over 8,192 bytes even without samples, so that it is listed
    const Bytes module = fixtures::build_mtm(recipe);
    // Stops here if the fixture ever gets too small, rather than failing later as if the lines
    // were misplaced.
    ASSERT_GT(module.size(), 8192u);
    const StampRun got = stamp(module, c.lines, c.dont_kill);
    expect_slots(got, kFile, module, kSlots, c.samples, numbered_lines(c.lines), c.slots, c.dont_kill);
  }
}

TEST(MtmStamper, PrintsTitleSamplesAndLastPatternNumber) {
  MtmSpec recipe;
  // The length 9 is given because a plain literal would end at the zero byte and leave only "two".
  recipe.title = std::string("two\0words", 9);  // zero bytes are skipped, not an end
  recipe.samples = 31;
  recipe.patterns = 12;  // byte 26 holds 11, the last pattern number
  const StampRun got = stamp(fixtures::build_mtm(recipe), 1, false);
  EXPECT_EQ(got.level, 0);
  EXPECT_NE(got.out.find("Processing: SONG.MTM\n\nMTM detected...\n\ntwowords      Samples:   31  Pattern:   11"
                         "\n\nWorking... OK !!\n"),
            std::string::npos)
      << got.out;
}

}  // namespace
}  // namespace plix::testing
