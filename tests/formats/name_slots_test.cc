// Placing stamp lines in name slots, on a small table: which slots take the
// lines, when the refusal is shown, and that no byte outside the chosen
// names changes; and telling a table that already carries the lines. Then
// the three stampers that place them (MOD, MTM, 669) run through the whole
// program, for the colours of their texts and for a second run.
#include "formats/name_slots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/module_builders.h"
#include "formats/stamp_run.h"
#include "core/options.h"
#include "core/stamp_lines.h"
#include "support/memory_file_system.h"
#include "support/test_host.h"

namespace plix::testing {
namespace {

// Names of 4 bytes in records of 6, behind 3 bytes of something else.
constexpr size_t kFirst = 3, kStride = 6, kWidth = 4;
constexpr uint8_t kOther = 0xA5;  // every byte that is no name
const std::string kRefusal = "\n\n          Module will not be stamped, Sample-Lines would be overwritten !\n";

// What place_stamp_lines is handed: a job with a recording console, in a
// real run or a dry one.
struct SlotJob {
  explicit SlotJob(bool dry_run = false) { options.dry_run = dry_run; }
  MemoryFileSystem fs;
  RecordingConsole con;
  OptionSet options;
  StampLines lines;
  TransferBuffer buffer;
  CurrentFile file;
  ModuleJob job{fs, con, options, lines, buffer, file};
};

std::string padded(const std::string& text) {
  std::string line = text;
  line.resize(kWidth, '\0');
  return line;
}

// The table's bytes and 5 more behind it: names[n - 1] in slot n, NUL-filled,
// the slots behind the names given all NULs.
std::vector<uint8_t> table_bytes(const NameSlotTable& table, const std::vector<std::string>& names) {
  std::vector<uint8_t> bytes(table.end() + 5, kOther);
  for (size_t n = 1; n <= table.slots; ++n) {
    const std::string name = padded(n <= names.size() ? names[n - 1] : "");
    std::memcpy(bytes.data() + table.first + table.stride * (n - 1), name.data(), kWidth);
  }
  return bytes;
}

StampLineList line_list(const std::vector<std::string>& texts) {
  StampLineList list;
  list.width = kWidth;
  for (const std::string& text : texts) list.lines.push_back(padded(text));
  return list;
}

struct Case {
  const char* what;
  size_t slots;
  std::vector<std::string> names;  // slots 1, 2, ...; the rest blank
  std::vector<std::string> lines;
  bool examine_slot_1;
  bool overwrite_allowed;
  std::vector<unsigned> chosen;  // slot of each line written; empty: not stamped
  bool refused;
  std::vector<std::string> replaced = {};  // the names told as written over
};

std::vector<Case> placement_cases() {
  const std::vector<std::string> two = {"L1", "L2"}, three = {"L1", "L2", "L3"};
  const std::vector<std::string> five = {"L1", "L2", "L3", "L4", "L5"};
  return {
      {"behind the last used slot", 5, {"a", "b"}, two, false, true, {3, 4}, false},
      {"a blank slot below the last used one stays blank", 5, {"a", "", "c"}, {"L1"}, false, true, {4}, false},
      {"blanks and NULs are blank, one other byte is not",
       5,
       {"a", std::string(" \0 ", 3), std::string("\0\0x", 3), "    "},
       {"L1"},
       false,
       true,
       {4},
       false},
      {"slot 1 examined: a blank slot 1 takes a line", 5, {}, two, true, true, {1, 2}, false},
      {"slot 1 examined and named", 5, {"a"}, two, true, true, {2, 3}, false},
      {"slot 1 not examined: a blank slot 1 counts as used", 5, {}, two, false, true, {2, 3}, false},
      {"just room at the end, overwriting not allowed", 5, {"", "", "c"}, two, false, false, {4, 5}, false},
      {"no room: the last slots, over names", 5, {"", "", "", "d"}, two, false, true, {4, 5}, false, {"d"}},
      {"over two names, shown without NULs and padding",
       5,
       {"", "", "", std::string("d\0e ", 4), "e"},
       two,
       false,
       true,
       {4, 5},
       false,
       {"de", "e"}},
      {"no room, overwriting not allowed: refused", 5, {"", "", "", "d"}, two, true, false, {}, true},
      {"the last slot used: over it", 5, {"", "", "", "", "e"}, {"L1"}, true, true, {5}, false, {"e"}},
      {"as many lines as slots, slot 1 not examined: over slot 1", 3, {}, three, false, true, {1, 2, 3}, false},
      {"as many lines as slots, slot 1 examined and blank", 3, {}, three, true, false, {1, 2, 3}, false},
      {"fewer slots than lines: the first lines fill every slot", 3, {"", "b"}, five, true, true, {1, 2, 3}, false,
       {"b"}},
      {"fewer slots than lines, overwriting not allowed: refused", 3, {}, five, true, false, {}, true},
      {"one slot, not examined", 1, {}, {"L1"}, false, true, {1}, false},
      {"one slot, not examined, overwriting not allowed: refused", 1, {}, {"L1"}, false, false, {}, true},
      {"no slots: not stamped, no refusal", 0, {}, {"L1"}, false, true, {}, false},
      {"no slots, overwriting not allowed: refused", 0, {}, {"L1"}, true, false, {}, true},
      {"a line of the full width, a short one NUL-filled over blanks",
       5,
       {"a", "    ", "    "},
       {"WXYZ", "b"},
       false,
       false,
       {2, 3},
       false},
  };
}

TEST(NameSlots, PlacesLinesBehindTheLastUsedSlot) {
  for (const Case& c : placement_cases()) {
    SCOPED_TRACE(c.what);
    const NameSlotTable table{kFirst, kStride, kWidth, c.slots};
    std::vector<uint8_t> bytes = table_bytes(table, c.names);
    std::vector<uint8_t> want = bytes;
    for (size_t i = 0; i < c.chosen.size(); ++i) {
      std::memcpy(want.data() + table.first + table.stride * (c.chosen[i] - 1), padded(c.lines[i]).data(), kWidth);
    }
    SlotJob slot_job;
    RecordingConsole& con = slot_job.con;
    const bool placed = place_stamp_lines(slot_job.job, bytes.data(), table, line_list(c.lines),
                                          {.examine_slot_1 = c.examine_slot_1, .overwrite_allowed = c.overwrite_allowed});
    EXPECT_EQ(placed, !c.chosen.empty());
    EXPECT_TRUE(bytes == want) << "bytes other than the chosen names changed, or a chosen name is wrong";
    // Each name written over on a line of its own, behind "Working... ".
    std::string told;
    for (const std::string& name : c.replaced) told += "\n          Replaced: \"" + name + "\"";
    if (!told.empty()) told += "\n";
    EXPECT_EQ(con.text(), c.refused ? kRefusal : told);
    const std::vector<uint8_t> refusal_colors = {kRed, kLightGrey};
    EXPECT_EQ(con.colors(), c.refused ? refusal_colors : std::vector<uint8_t>());
  }
}

// In a dry run the same bytes change in the buffer, and where the lines
// go is told before the names they write over.
TEST(NameSlots, ADryRunTellsWhereTheLinesGo) {
  const NameSlotTable table{kFirst, kStride, kWidth, 3};
  std::vector<uint8_t> bytes = table_bytes(table, {"a", "b", "c"});
  SlotJob slot_job(true);
  ASSERT_TRUE(place_stamp_lines(slot_job.job, bytes.data(), table, line_list({"L1", "L2"}),
                                {.examine_slot_1 = true, .overwrite_allowed = true}));
  EXPECT_EQ(slot_job.con.text(),
            "\n          Lines 1 to 2 would take the sample names 2 to 3"
            "\n          Replaced: \"b\"\n          Replaced: \"c\"\n");
  std::vector<uint8_t> one = table_bytes(table, {"a", "", ""});
  SlotJob single(true);
  ASSERT_TRUE(place_stamp_lines(single.job, one.data(), table, line_list({"L1"}),
                                {.examine_slot_1 = true, .overwrite_allowed = true}));
  EXPECT_EQ(single.con.text(), "\n          Line 1 would take the sample name 2\n");
}

// What place_stamp_lines wrote is carried; none of the tables carried the
// lines before.
TEST(NameSlots, WhatIsPlacedIsCarried) {
  for (const Case& c : placement_cases()) {
    SCOPED_TRACE(c.what);
    const NameSlotTable table{kFirst, kStride, kWidth, c.slots};
    const SlotRules rules{.examine_slot_1 = c.examine_slot_1, .overwrite_allowed = c.overwrite_allowed};
    std::vector<uint8_t> bytes = table_bytes(table, c.names);
    EXPECT_FALSE(carries_stamp_lines(bytes.data(), table, line_list(c.lines), rules));
    SlotJob slot_job;
    if (!place_stamp_lines(slot_job.job, bytes.data(), table, line_list(c.lines), rules)) continue;
    EXPECT_TRUE(carries_stamp_lines(bytes.data(), table, line_list(c.lines), rules));
  }
}

struct CarriedCase {
  const char* what;
  size_t slots;
  std::vector<std::string> names;
  std::vector<std::string> lines;
  bool examine_slot_1;
  bool carried;
};

TEST(NameSlots, TellsATableThatAlreadyCarriesTheLines) {
  const std::vector<std::string> two = {"L1", "L2"};
  const std::vector<std::string> five = {"L1", "L2", "L3", "L4", "L5"};
  const std::vector<CarriedCase> cases = {
      {"the last used slots", 5, {"a", "L1", "L2"}, two, false, true},
      {"the last slots", 3, {"a", "L1", "L2"}, two, true, true},
      {"a name behind them", 5, {"L1", "L2", "a"}, two, false, false},
      {"in slots 1 and 2, slot 1 not examined", 5, {"L1", "L2"}, two, false, true},
      {"only the second line", 5, {"a", "", "L2"}, two, false, false},
      {"fewer slots than lines: the first lines in every slot", 3, {"L1", "L2", "L3"}, five, true, true},
      {"fewer slots than lines: another name in the last", 3, {"L1", "L2", "x"}, five, true, false},
      {"a blank last line in the blank slot behind", 5, {"a", "L1", " "}, {"L1", " "}, false, true},
      {"a blank last line, the slot behind NULs", 5, {"a", "L1"}, {"L1", " "}, false, false},
      {"a blank line in slot 1, examined", 3, {" "}, {" "}, true, true},
      {"no slots", 0, {}, {"L1"}, true, false},
  };
  for (const CarriedCase& c : cases) {
    SCOPED_TRACE(c.what);
    const NameSlotTable table{kFirst, kStride, kWidth, c.slots};
    const std::vector<uint8_t> bytes = table_bytes(table, c.names);
    EXPECT_EQ(carries_stamp_lines(bytes.data(), table, line_list(c.lines),
                                  {.examine_slot_1 = c.examine_slot_1, .overwrite_allowed = true}),
              c.carried);
  }
}

TEST(NameSlots, TableEndsBehindItsLastRecord) {
  EXPECT_EQ((NameSlotTable{kFirst, kStride, kWidth, 0}.end()), kFirst);
  EXPECT_EQ((NameSlotTable{kFirst, kStride, kWidth, 5}.end()), kFirst + 5 * kStride);
}

// From the detection on: the format's two colours, then light grey behind
// "OK !!", or red and light grey for the refusal and white for the failure
// report. Each module has its last slot named, so that one line goes over it
// unless /D forbids that.
TEST(SlotStampers, ShowTheirTextsInTheirColours) {
  fixtures::ModSpec mod;
  mod.sample_names = named({31});
  fixtures::MtmSpec mtm;
  mtm.sample_names = named({31});
  mtm.patterns = 12;
  fixtures::S669Spec six69;
  six69.sample_names = named({8});
  six69.patterns = 6;
  struct Case {
    std::string file;
    fixtures::Bytes module;
    std::vector<uint8_t> colors;  // of the detection and of "Working... "
  };
  const std::vector<Case> cases = {
      {"SONG.MOD", fixtures::build_mod(mod), {kLightRed, kRed}},
      {"SONG.MTM", fixtures::build_mtm(mtm), {kLightCyan, kCyan}},
      {"SONG.669", fixtures::build_669(six69), {kLightGrey, kDarkGrey}},
  };
  for (const Case& c : cases) {
    for (const bool dont_kill : {false, true}) {
      SCOPED_TRACE(c.file + (dont_kill ? " refused under /D" : " stamped"));
      Sandbox box;
      write_text(box.path("PLIX.CFG"), c.file.substr(c.file.find('.') + 1) + " line 1\n");
      fixtures::write_file(box.path(c.file), c.module);
      EXPECT_EQ(box.run(dont_kill ? std::vector<std::string>{c.file, "/D"} : std::vector<std::string>{c.file}),
                dont_kill ? 1 : 0);
      std::vector<uint8_t> want = c.colors;
      const std::vector<uint8_t> after = dont_kill ? std::vector<uint8_t>{kRed, kLightGrey, kWhite, kLightGrey}
                                                   : std::vector<uint8_t>{kLightGrey};
      want.insert(want.end(), after.begin(), after.end());
      const std::vector<uint8_t>& colors = box.con.colors();
      const auto from = std::search(colors.begin(), colors.end(), c.colors.begin(), c.colors.end());
      EXPECT_EQ(std::vector<uint8_t>(from, colors.end()), want);
    }
  }
}

// A second run with the same lines leaves each module as the first left it,
// under /D too; other lines go in again.
TEST(SlotStampers, StampedTwice) {
  fixtures::ModSpec mod;
  mod.sample_names = named({1, 2});
  fixtures::MtmSpec mtm;
  mtm.sample_names = named({1, 2});
  fixtures::S669Spec six69;
  six69.sample_names = named({1, 2});
  fixtures::MtmSpec few;
  few.samples = 3;
  few.sample_length = 3000;
  struct Case {
    std::string file;
    fixtures::Bytes module;
  };
  const std::vector<Case> cases = {
      {"SONG.MOD", fixtures::build_mod(mod)},
      {"SONG.MTM", fixtures::build_mtm(mtm)},
      {"SONG.669", fixtures::build_669(six69)},
      {"SMALL.MTM", fixtures::build_mtm(few)},  // three slots for five lines: the first three in them
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_GT(c.module.size(), 8192u);
    const std::string keyword = c.file.substr(c.file.find('.') + 1);
    const StampRun once = stamp_file(c.file, c.module, keyword, numbered_lines(5));
    ASSERT_EQ(once.level, 0) << once.out;
    ASSERT_NE(once.after, c.module);
    expect_already_stamped(stamp_file(c.file, once.after, keyword, numbered_lines(5)), c.file, once.after);
    expect_already_stamped(stamp_file(c.file, once.after, keyword, numbered_lines(5), {"/D"}), c.file, once.after);
    const StampRun other = stamp_file(c.file, once.after, keyword, numbered_lines(2));
    EXPECT_EQ(other.level, 0) << other.out;
    EXPECT_NE(other.after, once.after);
  }
}

}  // namespace
}  // namespace plix::testing
