// The MOD stamper, run through the whole program: which sample names take
// the lines, what is printed, and that no other byte of the module changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/module_builders.h"
#include "formats/stamp_run.h"

namespace plix::testing {
namespace {

using fixtures::Bytes;
using fixtures::ModSpec;

const NameSlots kSlots{20, 30, 22};
const std::string kFile = "SONG.MOD";
const std::string kTitleLead = "MOD detected...\n\nplix fixture\n\n";  // no counts follow

StampRun stamp(const Bytes& module, unsigned lines, const std::vector<std::string>& switches = {}) {
  return stamp_file(kFile, module, "MOD", numbered_lines(lines), switches);
}

void expect_stamped(const StampRun& got, const Bytes& module, const std::vector<unsigned>& chosen, unsigned table) {
  expect_stamped_in(got, kFile, module, kSlots, table, numbered_lines(chosen.size()), chosen);
}

struct SlotCase {
  const char* what;
  std::vector<std::string> names;  // samples 1, 2, ...; the rest blank
  unsigned lines;
  bool dont_kill;
  std::vector<unsigned> slots;  // empty: refused
};

TEST(ModStamper, LinesGoBehindTheLastUsedName) {
  const std::string spaces(22, ' ');
  const std::string nuls_and_space = std::string(21, '\0') + " ";
  const std::string hidden_x = std::string(10, '\0') + "x";
  std::vector<std::string> all_blank(31, spaces);
  all_blank[7] = nuls_and_space;
  const std::vector<SlotCase> cases = {
      {"1 to 9 named", named({1, 2, 3, 4, 5, 6, 7, 8, 9}), 5, false, slot_range(10, 14)},
      {"gaps below the last name stay blank", named({1, 2, 5}), 3, false, slot_range(6, 8)},
      {"all blank: sample 1 is never used", all_blank, 17, false, slot_range(2, 18)},
      {"sample 1 named", named({1}), 1, false, {2}},
      {"last used at 14: 17 lines fit exactly", named({14}), 17, true, slot_range(15, 31)},
      {"last used at 20: the last 17 slots", named({20}), 17, false, slot_range(15, 31)},
      {"last used at 20 with /D", named({20}), 17, true, {}},
      {"sample 31 named", named({31}), 1, false, {31}},
      {"sample 31 named with /D", named({31}), 1, true, {}},
      {"a name of blanks and NULs is blank", {"a", spaces, nuls_and_space}, 2, false, {2, 3}},
      {"one visible byte behind NULs makes a name used", {"a", "", hidden_x}, 2, false, {4, 5}},
  };
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.what);
    ModSpec recipe;
    recipe.sample_names = c.names;
    const Bytes module = fixtures::build_mod(recipe);
    const StampRun got =
        stamp(module, c.lines, c.dont_kill ? std::vector<std::string>{"/D"} : std::vector<std::string>{});
    expect_slots(got, kFile, module, kSlots, 31, numbered_lines(c.lines), c.slots, c.dont_kill);
  }
}

TEST(ModStamper, PrintsTitleOrdersAndHighestPattern) {
  struct StatCase {
    const char* what;
    std::vector<uint8_t> orders;
    int song_length;  // -1: the number of orders
    const char* counts;
  };
  const std::vector<StatCase> cases = {
      {"the highest of the orders in use", {0, 5, 2}, 2, " Orders:    2 Pattern:    5"},
      {"entries behind the song length do not count", {0, 5, 2}, 1, " Orders:    1 Pattern:    0"},
      {"song length 0", {0, 5, 2}, 0, " Orders:    0 Pattern:    0"},
      {"song length 128", std::vector<uint8_t>(128, 3), -1, " Orders:  128 Pattern:    3"},
  };
  for (const StatCase& c : cases) {
    SCOPED_TRACE(c.what);
    ModSpec recipe;
    recipe.title = std::string("two\0words", 9);  // a zero byte does not end the title
    recipe.orders = c.orders;
    recipe.song_length_override = c.song_length;
    const StampRun got = stamp(fixtures::build_mod(recipe), 1);
    EXPECT_EQ(got.level, 0);
    EXPECT_NE(got.out.find("Processing: SONG.MOD\n\nMOD detected...\n\ntwowords\n\n" + std::string(c.counts) +
                           "\n\nWorking... OK !!\n"),
              std::string::npos)
        << got.out;
  }
}

TEST(ModStamper, RefusesASongLongerThan128BeforeTheCounts) {
  ModSpec recipe;
  recipe.song_length_override = 129;
  const Bytes module = fixtures::build_mod(recipe);
  const StampRun got = stamp(module, 1);
  expect_not_stamped(got, kFile, module, kTitleLead);
}

// Without a signature, a .MOD file under /NO_MOD_SIG is stamped only in the
// layout its bytes show; the old layout has 15 slots.
TEST(ModStamper, ModuleWithoutTagIsStampedInTheLayoutItsBytesShow) {
  ModSpec old_recipe;
  old_recipe.fifteen_samples = true;
  old_recipe.sample_names = named({1, 2, 3});
  old_recipe.orders = {0, 2, 1, 0};
  const Bytes old_layout = fixtures::build_mod(old_recipe);

  SCOPED_TRACE("15 samples, 5 lines");
  StampRun got = stamp(old_layout, 5, {"/NO_MOD_SIG"});
  expect_stamped(got, old_layout, slot_range(4, 8), 15);
  EXPECT_NE(got.out.find("\n\n Orders:    4 Pattern:    2\n\nWorking... OK !!\n"), std::string::npos) << got.out;

  // Names of a 15-sample module tell players which Soundtracker made it:
  // they are never written over, with /D or without.
  for (const std::vector<std::string>& switches :
       {std::vector<std::string>{"/NO_MOD_SIG"}, std::vector<std::string>{"/NO_MOD_SIG", "/D"}}) {
    SCOPED_TRACE("15 samples, 13 lines behind 3 names, " + switches.back());
    got = stamp(old_layout, 13, switches);
    expect_not_stamped(got, kFile, old_layout, kRefusalText);
  }
  SCOPED_TRACE("15 samples, 12 lines fill the slots behind 3 names");
  got = stamp(old_layout, 12, {"/NO_MOD_SIG"});
  expect_stamped(got, old_layout, slot_range(4, 15), 15);

  // Old modules leave stale pattern numbers behind the song length.
  SCOPED_TRACE("15 samples, an unplayed order entry naming a missing pattern");
  Bytes stale = old_layout;
  stale[472 + 4] = 60;
  got = stamp(stale, 5, {"/NO_MOD_SIG"});
  expect_stamped(got, stale, slot_range(4, 8), 15);

  SCOPED_TRACE("31 samples under an unknown printable tag");
  ModSpec odd_tag;
  odd_tag.tag = "XYZW";
  odd_tag.sample_names = named({1, 2, 3});
  const Bytes tagged = fixtures::build_mod(odd_tag);
  got = stamp(tagged, 5, {"/NO_MOD_SIG"});
  expect_stamped(got, tagged, slot_range(4, 8), 31);
}

TEST(ModStamper, RefusesAModuleWithoutTagWhoseLayoutIsUnclear) {
  ModSpec old_recipe;
  old_recipe.fifteen_samples = true;
  const Bytes old_layout = fixtures::build_mod(old_recipe);
  // Long enough to hold pattern 128, so that only the order entry is wrong.
  old_recipe.default_sample_length = 9000;
  const Bytes long_old_layout = fixtures::build_mod(old_recipe);
  ModSpec odd_tag;
  odd_tag.tag = "XYZW";
  const Bytes tagged = fixtures::build_mod(odd_tag);
  struct Case {
    const char* what;
    Bytes module;
    size_t at;
    uint8_t value;
  };
  Bytes both = tagged;  // song length 1 at 470 and orders 0 behind it: the old layout fits as well
  both[470] = 1;
  std::fill(both.begin() + 472, both.begin() + 600, 0);
  // The old layout read through: song length 470, orders 472, samples 1 to 15.
  const std::vector<Case> cases = {
      {"old layout, song length 0", old_layout, 470, 0},
      {"old layout, song length 129", old_layout, 470, 129},
      {"old layout, an unused order entry of 128", long_old_layout, 472 + 100, 128},
      {"old layout, a pattern the song plays behind the end of the file", old_layout, 472 + 2, 9},
      {"old layout, a volume of 65", old_layout, kSlots.at(15) + 25, 65},
      {"old layout, a fine-tune of 16", old_layout, kSlots.at(2) + 24, 16},
      {"a tag ending in DEL", tagged, 1083, 0x7F},
      {"a tag beginning with a control byte", tagged, 1080, 0x1F},
      {"both layouts fit", both, 470, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes module = c.module;
    module[c.at] = c.value;
    const StampRun got = stamp(module, 1, {"/NO_MOD_SIG"});
    expect_not_stamped(got, kFile, module, kTitleLead);
  }
}

// ------------------------------------------------ what libxmp reads in the names

const std::string kFullWidth = "abcdefghijklmnopqrstuvwxyz";  // cut to 22 bytes

// An "M.K." module shaped as UNIC Tracker writes it: 768-byte patterns (the
// file's size says so), the header's fine-tune bytes 0 and the fine-tune in
// the names' last two bytes. Sample 5's name is blank but for its fine-tune.
Bytes unic_shaped() {
  ModSpec recipe;
  recipe.sample_names = named({1, 2, 3});
  recipe.sample_lengths = std::vector<uint32_t>(5, 1000);
  Bytes module = fixtures::build_mod(recipe);
  const unsigned patterns = 2;
  std::fill(module.begin() + 1084, module.begin() + 1084 + 1024 * patterns, 0);
  module.erase(module.begin() + 1084, module.begin() + 1084 + 256 * patterns);
  for (unsigned n = 1; n <= 31; ++n) module[20 + 30 * (n - 1) + 24] = 0;
  module[20 + 30 * 4 + 20] = 0xFF;
  module[20 + 30 * 4 + 21] = 0xF9;
  return module;
}

// libxmp reads such a module as UNIC: the lines go into the first 20 bytes
// of the names, and the last two stay as they were. A name blank in its
// first 20 bytes is blank.
TEST(ModStamper, UnicModulesKeepTheLastTwoBytesOfEachName) {
  const Bytes module = unic_shaped();
  const std::vector<std::string> lines = {kFullWidth, "short"};
  const StampRun got = stamp_file(kFile, module, "MOD", lines);
  Bytes want = module;
  const NameSlots first20{20, 30, 20};
  want = first20.with_lines(want, lines, {4, 5});
  EXPECT_EQ(got.level, 0) << got.out;
  EXPECT_TRUE(got.after == want) << "only the first 20 bytes of names 4 and 5 change";
  EXPECT_EQ(got.after[20 + 30 * 4 + 20], 0xFF);

  // Stamped once, the module carries the lines.
  const StampRun again = stamp_file(kFile, got.after, "MOD", lines);
  EXPECT_NE(again.out.find("Module is already stamped with these lines !"), std::string::npos) << again.out;
}

// The same module read as a MOD by libxmp (its size that of 1024-byte
// patterns) takes whole lines.
TEST(ModStamper, AModOfTheSameNamesTakesWholeLines) {
  ModSpec recipe;
  recipe.sample_names = named({1, 2, 3});
  const Bytes module = fixtures::build_mod(recipe);
  expect_stamped_in(stamp_file(kFile, module, "MOD", {kFullWidth}), kFile, module, kSlots, 31, {kFullWidth}, {4});
}

// Real modules of the corpus that libxmp reads otherwise: as UNIC (20
// characters), as NoiseRunner (no names: refused) and by its digest (any
// change is heard: refused).
TEST(ModStamper, RealModulesLibxmpReadsOtherwise) {
  const std::string corpus = PLIX_CORPUS_DIR;
  struct Case {
    const char* file;
    bool stamped;
  };
  const std::vector<Case> cases = {{"mod/mod.sad-song", true}, {"mod/WOC92.NRU", false}, {"mod/ode2ptk.mod", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = corpus + "/" + c.file;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "the corpus file " << path << " is missing";
    const Bytes module = fixtures::read_file(path);
    const StampRun got = stamp_file(kFile, module, "MOD", {kFullWidth});
    if (!c.stamped) {
      expect_not_stamped(got, kFile, module);
      continue;
    }
    // Behind sample 3: the names after it hold at most a fine-tune.
    const NameSlots first20{20, 30, 20};
    EXPECT_TRUE(got.after == first20.with_lines(module, {kFullWidth}, {4})) << got.out;
  }
}

}  // namespace
}  // namespace plix::testing
