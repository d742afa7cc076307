// The XM stamper through the whole program: where the lines land, what of
// the module stays as it was, the 127-instrument limit, modules that already
// carry the lines, the layouts it walks or refuses, and reads and writes that
// fail on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "fixtures/module_builders.h"
#include "formats/stamp_run.h"
#include "support/test_host.h"

namespace plix::testing {
namespace {

using fixtures::Bytes;
using fixtures::put16;
using fixtures::put32;
using fixtures::read_file;
using fixtures::write_file;
using fixtures::XmLayout;
using fixtures::XmProperty;
using fixtures::XmSpec;

constexpr size_t kNameWidth = 22;
const std::vector<std::string> kUntouched = {"PLIX.CFG", "SONG.XM"};

// Lines "stamp 1" to "stamp <count>", each after the keyword and one blank.
std::string xm_config(unsigned count) {
  std::string cfg;
  for (unsigned k = 1; k <= count; ++k) cfg += "XM stamp " + std::to_string(k) + "\n";
  return cfg;
}

std::string stamp_line(unsigned k) {
  std::string line = "stamp " + std::to_string(k);
  line.resize(kNameWidth, '\0');
  return line;
}

uint8_t type_of(size_t instrument) { return static_cast<uint8_t>(0x40 + instrument); }

// Over 8,192 bytes even without instruments, so that it is listed; every
// instrument has a type byte of its own.
XmSpec xm_recipe(std::vector<std::string> names) {
  XmSpec recipe;
  recipe.instrument_names = std::move(names);
  recipe.patterns = 8;
  recipe.channels = 16;
  recipe.sample_length = 1000;
  for (size_t i = 0; i < recipe.instrument_names.size(); ++i) recipe.instrument_types.push_back(type_of(i));
  return recipe;
}

int stamp(Sandbox& box, const Bytes& module, unsigned lines, const std::vector<std::string>& switches = {}) {
  write_text(box.path("PLIX.CFG"), xm_config(lines));
  write_file(box.path("SONG.XM"), module);
  std::vector<std::string> params{"SONG.XM"};
  params.insert(params.end(), switches.begin(), switches.end());
  return box.run(params);
}

// The module as the rules leave it: lines 1, 2, ... in slots first,
// first + 1, ...; the slots behind the last instrument appended as empty
// 33-byte instruments of the given type; the instrument count set to count.
Bytes expected_xm(const Bytes& module, const XmLayout& layout, unsigned first, unsigned lines, unsigned count,
                  uint8_t type) {
  Bytes out = module;
  const size_t existing = layout.instrument_offsets.size();
  for (unsigned k = 1; k <= lines; ++k) {
    const unsigned slot = first + k - 1;
    const std::string line = stamp_line(k);
    if (slot <= existing) {
      std::copy(line.begin(), line.end(), out.begin() + layout.instrument_offsets[slot - 1] + 4);
      continue;
    }
    Bytes appended(33, 0);
    put32(appended, 0, 33);
    std::copy(line.begin(), line.end(), appended.begin() + 4);
    appended[26] = type;
    put32(appended, 29, 40);
    out.insert(out.end(), appended.begin(), appended.end());
  }
  put16(out, 72, count);
  return out;
}

struct Placement {
  const char* what;
  std::vector<std::string> names;
  unsigned lines;
  unsigned first;  // the slot that takes line 1
  unsigned count;  // instruments afterwards
};

TEST(XmStamper, LinesGoIntoTheFinalBlankRunThenIntoAppendedInstruments) {
  const std::vector<Placement> cases = {
      {"last name set: all appended", {"lead", "bass"}, 3, 3, 5},
      {"17 lines appended", {"lead", "bass"}, 17, 3, 19},
      {"blank run longer than the lines", {"lead", "", "", ""}, 2, 2, 4},
      {"blank run shorter than the lines", {"lead", "", ""}, 3, 2, 4},
      {"a blank name before a named one is not used", {"", "lead", ""}, 2, 3, 4},
      {"no name set: from slot 1", {"", "   ", std::string("\0 \0 ", 4)}, 2, 1, 3},
      {"no name set, fewer instruments than lines", {"", ""}, 3, 1, 3},
      {"no instruments", {}, 2, 1, 2},
      {"a character in the last byte makes a name", {"lead", std::string(21, ' ') + "x"}, 1, 3, 3},
  };
  for (const Placement& c : cases) {
    Sandbox box;
    XmLayout layout;
    const Bytes module = fixtures::build_xm(xm_recipe(c.names), &layout);
    ASSERT_GT(module.size(), 8192u) << c.what;
    EXPECT_EQ(stamp(box, module, c.lines), 0) << c.what;
    // Appended instruments copy the type byte of the last instrument there was.
    const uint8_t type = c.names.empty() ? 0 : type_of(c.names.size() - 1);
    EXPECT_EQ(read_file(box.path("SONG.XM")), expected_xm(module, layout, c.first, c.lines, c.count, type)) << c.what;
    EXPECT_EQ(box.dir.names(), kUntouched) << c.what;
  }
}

struct LimitCase {
  const char* what;
  unsigned named;   // instruments 1 to named have names
  unsigned blanks;  // blank-named instruments behind them
  unsigned lines;
  bool dont_kill;
  bool stamped;
  unsigned first;
  unsigned count;
};

TEST(XmStamper, NoLinePassesInstrument127) {
  const std::vector<LimitCase> cases = {
      {"up to 127 with /D", 124, 0, 3, true, true, 125, 127},
      {"17 lines up to 127 with /D", 110, 0, 17, true, true, 111, 127},
      {"past 127 with /D", 125, 0, 3, true, false, 0, 0},
      {"past 127 without /D: 128 - C on", 125, 0, 3, false, true, 125, 127},
      {"17 lines over named instruments", 127, 0, 17, false, true, 111, 127},
      {"128 instruments with /D", 128, 0, 2, true, false, 0, 0},
      {"128 instruments without /D: 128 keeps its name", 128, 0, 2, false, true, 126, 128},
      {"128 instruments, blank run from 128 - C", 124, 4, 3, true, true, 125, 128},
      {"128 instruments, blank run from 128 - C + 1, /D", 125, 3, 3, true, false, 0, 0},
      {"128 instruments, blank run from 128 - C + 1", 125, 3, 3, false, true, 125, 128},
  };
  for (const LimitCase& c : cases) {
    std::vector<std::string> names;
    for (unsigned i = 1; i <= c.named; ++i) names.push_back("instrument " + std::to_string(i));
    names.resize(c.named + c.blanks);
    XmSpec recipe = xm_recipe(names);
    recipe.default_samples = 0;
    recipe.samples_per_instrument = {1};
    XmLayout layout;
    const Bytes module = fixtures::build_xm(recipe, &layout);
    Sandbox box;
    const int level =
        stamp(box, module, c.lines, c.dont_kill ? std::vector<std::string>{"/D"} : std::vector<std::string>{});
    const Bytes after = read_file(box.path("SONG.XM"));
    if (c.stamped) {
      EXPECT_EQ(level, 0) << c.what;
      EXPECT_EQ(after, expected_xm(module, layout, c.first, c.lines, c.count, type_of(names.size() - 1))) << c.what;
      // Every name a line wrote over is told behind "Working... ".
      std::string told;
      for (unsigned n = c.first; n < c.first + c.lines && n <= names.size(); ++n) {
        if (!names[n - 1].empty()) told += "\n          Replaced: \"" + names[n - 1] + "\"";
      }
      if (!told.empty()) told += "\n";
      EXPECT_NE(box.con.text().find("Working... " + told + "OK !!\n"), std::string::npos) << c.what << box.con.text();
    } else {
      EXPECT_EQ(level, 1) << c.what;
      EXPECT_EQ(after, module) << c.what;
      EXPECT_NE(box.con.text().find("Sample-Lines would be overwritten"), std::string::npos) << c.what;
    }
    EXPECT_EQ(box.dir.names(), kUntouched) << c.what;
  }
}

// Names "instrument n" for 1 to `named`, then `blanks` blank ones; the
// given ones as given.
std::vector<std::string> xm_names(unsigned named, unsigned blanks,
                                  std::initializer_list<std::pair<unsigned, std::string>> given = {}) {
  std::vector<std::string> names;
  for (unsigned i = 1; i <= named; ++i) names.push_back("instrument " + std::to_string(i));
  names.resize(named + blanks);
  for (const auto& [n, name] : given) names[n - 1] = name;
  return names;
}

// Most instruments without samples, to keep modules of many small.
Bytes xm_module(const std::vector<std::string>& names) {
  XmSpec recipe = xm_recipe(names);
  recipe.default_samples = 0;
  recipe.samples_per_instrument = {1};
  return fixtures::build_xm(recipe);
}

TEST(XmStamper, AModuleThatAlreadyCarriesTheLinesIsLeftAlone) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    unsigned lines;  // "stamp 1" on
    bool carried;
    bool dont_kill;
  };
  std::vector<std::string> top;
  for (unsigned i = 0; i < 17; ++i) top.push_back(stamp_line(i + 1));
  auto with_top = [&](unsigned count, unsigned lines) {
    std::vector<std::string> names = xm_names(count, 0);
    for (unsigned i = 0; i < lines; ++i) names[128 - lines + i - 1] = top[i];
    return names;
  };
  const std::vector<Case> cases = {
      {"the last named ones", xm_names(2, 0, {{2, "stamp 1"}}), 1, true, false},
      {"blank names behind them", xm_names(3, 4, {{2, "stamp 1"}, {3, "stamp 2"}}), 2, true, false},
      {"a named one behind them", xm_names(4, 0, {{2, "stamp 1"}, {3, "stamp 2"}}), 2, false, false},
      {"in the other order", xm_names(3, 0, {{2, "stamp 2"}, {3, "stamp 1"}}), 2, false, false},
      {"moved back to end at 127, 128 named", with_top(128, 2), 2, true, false},
      {"moved back to end at 127, 130 named, with /D", with_top(130, 17), 17, true, true},
      {"other names at 111 to 127, 130 named, with /D", xm_names(130, 0), 17, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes module = xm_module(c.names);
    ASSERT_GT(module.size(), 8192u);
    Sandbox box;
    const std::vector<std::string> switches = c.dont_kill ? std::vector<std::string>{"/D"} : std::vector<std::string>{};
    const int level = stamp(box, module, c.lines, switches);
    const StampRun got{level, box.con.text(), read_file(box.path("SONG.XM")), box.dir.names()};
    if (c.carried) {
      expect_already_stamped(got, "SONG.XM", module);
    } else if (c.dont_kill) {
      expect_not_stamped(got, "SONG.XM", module, kRefusalText);
    } else {
      EXPECT_EQ(got.level, 0) << got.out;
      EXPECT_NE(got.after, module);
    }
  }
}

// The same lines twice: the module does not grow by an instrument per line
// per run; other lines go behind the first ones.
TEST(XmStamper, StampedTwice) {
  XmLayout layout;
  const Bytes module = fixtures::build_xm(xm_recipe({"lead", "bass"}), &layout);
  const Rerun same = stamp_twice("SONG.XM", module, "XM", numbered_lines(3), numbered_lines(3));
  ASSERT_EQ(same.once.level, 0);
  ASSERT_EQ(fixtures::get16(same.once.after, 72), 5);
  expect_already_stamped(same.again, "SONG.XM", same.once.after);
  const Rerun other = stamp_twice("SONG.XM", module, "XM", numbered_lines(3), numbered_lines(2));
  EXPECT_EQ(other.again.level, 0);
  EXPECT_EQ(fixtures::get16(other.again.after, 72), 7);
  EXPECT_EQ(other.again.after.size(), other.once.after.size() + 2 * 33);
}

// The stamper opens the module again by name, while the extension check has
// already announced the new extension.
TEST(XmStamper, ReopensTheModuleUnderItsNameOnDisk) {
  XmLayout layout;
  const Bytes module = fixtures::build_xm(xm_recipe({"lead"}), &layout);
  Sandbox box;
  write_text(box.path("PLIX.CFG"), xm_config(1));
  write_file(box.path("SONG.DAT"), module);
  EXPECT_EQ(box.run({"SONG.DAT"}), 0);
  EXPECT_EQ(box.dir.names(), (std::vector<std::string>{"PLIX.CFG", "SONG.XM"}));
  EXPECT_EQ(read_file(box.path("SONG.XM")), expected_xm(module, layout, 2, 1, 2, type_of(0)));
}

TEST(XmStamper, TellsWhatItFound) {
  XmSpec recipe = xm_recipe({"lead", "bass"});
  recipe.orders = {0, 1, 0, 1, 0};
  Bytes module = fixtures::build_xm(recipe);
  // Every byte of the name that is not 0 is shown, also those behind a 0.
  module[21] = 0;
  Sandbox box;
  EXPECT_EQ(stamp(box, module, 1), 0);
  EXPECT_NE(box.con.text().find("Processing: SONG.XM\n\n"
                                "XM detected...\n\n"
                                "plixfixture        "
                                " Samples:   2  Pattern:   8  Orders:   5\n\n"
                                "Working... OK !!\n"),
            std::string::npos)
      << box.con.text();
  const std::vector<uint8_t>& colors = box.con.colors();
  const auto from = std::find(colors.begin(), colors.end(), kLightMagenta);
  EXPECT_EQ(std::vector<uint8_t>(from, colors.end()), (std::vector<uint8_t>{kLightMagenta, kMagenta, kLightGrey}));
}

TEST(XmStamper, RefusalAtTheLimitIsShownInRed) {
  std::vector<std::string> names;
  for (unsigned i = 1; i <= 127; ++i) names.push_back("instrument " + std::to_string(i));
  XmSpec recipe = xm_recipe(names);
  recipe.default_samples = 0;
  recipe.samples_per_instrument = {1};
  const Bytes module = fixtures::build_xm(recipe);
  Sandbox box;
  EXPECT_EQ(stamp(box, module, 1, {"/D"}), 1);
  EXPECT_NE(box.con.text().find("  Orders:   3\n\nWorking... \n\n"
                                "          Module will not be stamped, Sample-Lines would be overwritten !\n"
                                "\n\a                   SONG.XM COULD NOT BE STAMPED CORRECTLY !!!\n"),
            std::string::npos)
      << box.con.text();
  const std::vector<uint8_t>& colors = box.con.colors();
  const auto from = std::find(colors.begin(), colors.end(), kLightMagenta);
  // Red for the refusal, light grey behind it, white for the failure report.
  EXPECT_EQ(std::vector<uint8_t>(from, colors.end()),
            (std::vector<uint8_t>{kLightMagenta, kMagenta, kRed, kLightGrey, kWhite, kLightGrey}));
  EXPECT_EQ(read_file(box.path("SONG.XM")), module);
}

// Sample data are copied whole whatever their length; a block of up to
// 64,000 bytes is read at once, and one byte more takes one more read.
TEST(XmStamper, SampleDataAroundTheBlockSize) {
  XmSpec recipe = xm_recipe({"", "lead"});
  recipe.samples_per_instrument = {0, 1};
  // The lead's data lies behind its 263-byte header and one sample header,
  // at the same offset in the work file; a block there ends on a 32 KB
  // boundary of it.
  XmLayout probe;
  fixtures::build_xm(recipe, &probe);
  const auto block = static_cast<uint32_t>(block_to_boundary(probe.instrument_offsets[1] + 263 + 40, 64000));
  std::vector<int> reads;
  for (uint32_t length : {0u, 1u, block, block + 1}) {
    recipe.sample_length = length;
    XmLayout layout;
    const Bytes module = fixtures::build_xm(recipe, &layout);
    Sandbox box;
    EXPECT_EQ(stamp(box, module, 1), 0) << length;
    EXPECT_EQ(read_file(box.path("SONG.XM")), expected_xm(module, layout, 3, 1, 3, type_of(1))) << length;
    reads.push_back(box.fs.calls(FsOp::kRead));
  }
  EXPECT_EQ(reads[3], reads[2] + 1);
}

// A block of `from` bytes at `at` made `to` bytes long (zeros added or
// bytes taken from its end), its size field at `field` set to `to`.
void resize_block(Bytes& b, size_t at, uint32_t from, uint32_t to, size_t field) {
  if (to < from) {
    b.erase(b.begin() + at + to, b.begin() + at + from);
  } else {
    b.insert(b.begin() + at + from, to - from, 0);
  }
  put32(b, field, to);
}

// The header size counts from offset 60; as built it is 276.
void resize_header(Bytes& b, uint32_t to) { resize_block(b, 60, 276, to, 60); }

// Instrument 1 has no samples (33-byte header), instrument 2 one sample
// (263-byte header, then a 40-byte sample header).
void resize_drum(Bytes& b, const XmLayout& l, uint32_t to) {
  resize_block(b, l.instrument_offsets[0], 33, to, l.instrument_offsets[0]);
}
void resize_lead(Bytes& b, const XmLayout& l, uint32_t to) {
  resize_block(b, l.instrument_offsets[1], 263, to, l.instrument_offsets[1]);
}

// Layout changes, each to one module whose last instrument is named, so a
// stamped module is the old one with one instrument appended. A refused
// layout is stored as its fields say, so that only the refusal keeps the
// stamper from copying it.
struct LayoutCase {
  const char* what;
  std::function<void(XmSpec&)> recipe_change;
  std::function<void(Bytes&, const XmLayout&)> patch;
  bool stamped;
};

TEST(XmStamper, WalksTheLayoutsItKnowsAndRefusesTheRest) {
  using L = const XmLayout&;
  const auto built = [](XmSpec&) {};
  const auto as_built = [](Bytes&, L) {};
  const auto many_patterns = [](XmSpec& s) {
    s.patterns = 256;
    s.channels = 2;
  };
  const std::vector<LayoutCase> cases = {
      {"as built", built, as_built, true},
      {"header size 20, no order table", built, [](Bytes& b, L) { resize_header(b, 20); }, true},
      {"header size 19", built, [](Bytes& b, L) { resize_header(b, 19); }, false},
      {"header size 65,539", built, [](Bytes& b, L) { resize_header(b, 65539); }, true},
      {"header size 65,540", built, [](Bytes& b, L) { resize_header(b, 65540); }, false},
      {"version 1.03", [](XmSpec& s) { s.version = 0x0103; }, as_built, false},
      {"version 1.05", built, [](Bytes& b, L) { put16(b, 58, 0x0105); }, false},
      {"pattern header of 10 bytes", [](XmSpec& s) { s.pattern_header_length = 10; }, as_built, true},
      {"pattern header of 65,535 bytes", [](XmSpec& s) { s.pattern_header_length = 65535; }, as_built, true},
      {"pattern header of 65,536 bytes", [](XmSpec& s) { s.pattern_header_length = 65536; }, as_built, false},
      {"pattern header length 8", built, [](Bytes& b, L l) { put32(b, l.pattern_offsets[3], 8); }, false},
      {"256 patterns", many_patterns, as_built, true},
      {"no patterns", [](XmSpec& s) { s.patterns = 0; s.sample_length = 9000; }, as_built, true},
      {"a pattern without packed data", built,
       [](Bytes& b, L l) {
         b.erase(b.begin() + l.pattern_offsets[3] + 9, b.begin() + l.pattern_offsets[4]);
         put16(b, l.pattern_offsets[3] + 7, 0);
       },
       true},
      {"no samples, sample header size 0", built, [](Bytes& b, L l) { put32(b, l.instrument_offsets[0] + 29, 0); },
       true},
      {"no samples, instrument header of 29 bytes", built, [](Bytes& b, L l) { resize_drum(b, l, 29); }, true},
      {"no samples, instrument header of 28 bytes", built, [](Bytes& b, L l) { resize_drum(b, l, 28); }, false},
      {"instrument header of 65,539 bytes", built, [](Bytes& b, L l) { resize_drum(b, l, 65539); }, true},
      {"instrument header of 65,540 bytes", built, [](Bytes& b, L l) { resize_drum(b, l, 65540); }, false},
      {"samples, instrument header of 33 bytes", built, [](Bytes& b, L l) { resize_lead(b, l, 33); }, true},
      {"samples, instrument header of 32 bytes", built, [](Bytes& b, L l) { resize_lead(b, l, 32); }, false},
      {"sample headers of 39 bytes", [](XmSpec& s) { s.sample_header_size = 39; },
       [](Bytes& b, L l) { b.erase(b.begin() + l.instrument_offsets[1] + 263 + 39); }, false},
      {"sample header size 0", [](XmSpec& s) { s.sample_header_size = 0; }, as_built, false},
      {"sample headers of 41 bytes", [](XmSpec& s) { s.sample_header_size = 41; },
       [](Bytes& b, L l) { b.insert(b.begin() + l.instrument_offsets[1] + 263 + 40, 0); }, false},
      {"sample header size 41 and a byte behind the sample data", [](XmSpec& s) { s.sample_header_size = 41; },
       [](Bytes& b, L) { b.push_back(0); }, false},
      {"a byte behind the sample data", [](XmSpec& s) { s.trailing_garbage = 1; }, as_built, false},
      {"sample data one byte short", built, [](Bytes& b, L) { b.pop_back(); }, false},
      {"ends inside the last sample header", built, [](Bytes& b, L l) { b.resize(l.instrument_offsets[1] + 263 + 20); },
       false},
      {"ends inside the last pattern", built, [](Bytes& b, L l) { b.resize(l.pattern_offsets.back() + 20); }, false},
  };
  for (const LayoutCase& c : cases) {
    XmSpec recipe = xm_recipe({"drum", "lead"});
    recipe.samples_per_instrument = {0, 1};
    c.recipe_change(recipe);
    XmLayout layout;
    Bytes module = fixtures::build_xm(recipe, &layout);
    c.patch(module, layout);
    ASSERT_GT(module.size(), 8192u) << c.what;
    Sandbox box;
    const int level = stamp(box, module, 1);
    EXPECT_EQ(level, c.stamped ? 0 : 1) << c.what;
    EXPECT_EQ(read_file(box.path("SONG.XM")), c.stamped ? expected_xm(module, layout, 3, 1, 3, type_of(1)) : module)
        << c.what;
    EXPECT_EQ(box.dir.names(), kUntouched) << c.what;
  }
}

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Chunks as trackers write them behind the sample data, the instrument
// properties with values of their own for each instrument.
XmSpec chunked_recipe(std::vector<std::string> names) {
  XmSpec recipe = xm_recipe(std::move(names));
  recipe.chunks = {{"text", bytes_of("A song message\rof two lines")},
                   {"MIDI", Bytes(100, 'm')},
                   {"PNAM", bytes_of(std::string(64, 'p'))},
                   {"CNAM", bytes_of(std::string(40, 'c'))},
                   {"FX00", Bytes(70, 7)},
                   {"F123", Bytes(3, 1)},
                   {"CHFX", Bytes(16, 0)}};
  recipe.instrument_properties = {{"..RV", 2, {300, 2, 3}}, {"..VG", 4, {20, 64, 30}}, {"...R", 4, {1, 5, 2}},
                                  {"HOVP", 1, {0, 1, 3}}};
  recipe.song_properties = {'.', '.', 'T', 'D', 4, 0, 125, 0, 0, 0, '.', 'B', 'P', 'R', 1, 0, 4};
  return recipe;
}

// The recipe as the rules leave it stamped: lines 1, 2, ... in slots first,
// first + 1, ...; slots behind the last instrument appended as instruments
// without samples of the last one's type, each property given `defaults`
// (one per property) for them.
XmSpec stamped_recipe(XmSpec recipe, unsigned first, unsigned lines, const std::vector<uint32_t>& defaults) {
  const size_t existing = recipe.instrument_names.size();
  const uint8_t type = existing == 0 ? 0 : recipe.instrument_types.back();
  recipe.samples_per_instrument.resize(existing, recipe.default_samples);
  for (unsigned k = 1; k <= lines; ++k) {
    const unsigned slot = first + k - 1;
    if (slot > recipe.instrument_names.size()) {
      recipe.instrument_names.emplace_back();
      recipe.samples_per_instrument.push_back(0);
      recipe.instrument_types.push_back(type);
    }
    recipe.instrument_names[slot - 1] = "stamp " + std::to_string(k);
  }
  for (size_t p = 0; p < recipe.instrument_properties.size(); ++p) {
    std::vector<uint32_t>& values = recipe.instrument_properties[p].values;
    values.resize(existing, 0);
    values.resize(recipe.instrument_names.size(), defaults[p]);
  }
  return recipe;
}

// Names only: the chunks are copied as they are. Instruments appended go in
// front of them, and each instrument property gains a value for each.
TEST(XmStamper, ChunksBehindTheSampleDataFollowTheInstruments) {
  const std::vector<Placement> cases = {
      {"names only", {"lead", "", "", ""}, 3, 2, 4},
      {"one appended", {"lead", "bass", ""}, 2, 3, 4},
      {"17 appended", {"lead", "bass", "pad"}, 17, 4, 20},
      {"no name set", {"", "", ""}, 5, 1, 5},
  };
  const std::vector<uint32_t> defaults = {0, 64, 5, 2};
  for (const Placement& c : cases) {
    SCOPED_TRACE(c.what);
    const XmSpec recipe = chunked_recipe(c.names);
    const Bytes module = fixtures::build_xm(recipe);
    Sandbox box;
    EXPECT_EQ(stamp(box, module, c.lines), 0);
    EXPECT_EQ(read_file(box.path("SONG.XM")), fixtures::build_xm(stamped_recipe(recipe, c.first, c.lines, defaults)));
    EXPECT_EQ(box.dir.names(), kUntouched);
  }
}

// Every instrument property trackers write into XM modules, of the sizes
// they have been written in, gets the value a tracker gives a new
// instrument.
TEST(XmStamper, AppendedInstrumentsTakeEachPropertysDefault) {
  const std::vector<std::pair<XmProperty, uint32_t>> known = {
      {{"..RV", 2}, 0},    {{".PiM", 1}, 0},    {{"..CM", 1}, 0},    {{"..PM", 1}, 0},   {{"..BM", 2}, 0},
      {{"...P", 4}, 128},  {{"..VG", 4}, 64},   {{"..OF", 4}, 0},    {{"...R", 4}, 5},   {{"...R", 1}, 5},
      {{"..SC", 1}, 0},    {{"..SR", 1}, 0},    {{"..MF", 1}, 0xFF}, {{"NREP", 1}, 0xFF}, {{"NREA", 1}, 0xFF},
      {{"NREV", 1}, 0xFF}, {{"LTTP", 2}, 0},    {{"PTTF", 2}, 0},    {{"HEVP", 1}, 0},   {{"HOVP", 1}, 2},
      {{"HOVP", 4}, 2},    {{"..VG", 0}, 64},
  };
  XmSpec recipe = xm_recipe({"lead", "bass"});
  std::vector<uint32_t> defaults;
  for (const auto& [property, value] : known) {
    XmProperty p = property;
    p.values = {7, 9};
    recipe.instrument_properties.push_back(p);
    defaults.push_back(value);
  }
  const Bytes module = fixtures::build_xm(recipe);
  Sandbox box;
  EXPECT_EQ(stamp(box, module, 3), 0);
  EXPECT_EQ(read_file(box.path("SONG.XM")), fixtures::build_xm(stamped_recipe(recipe, 3, 3, defaults)));
}

// What cannot be walked whole to the end of the module, or grown where
// instruments would be appended, leaves the module as it was.
TEST(XmStamper, ChunksItCannotWalkWholeLeaveTheModule) {
  struct Case {
    const char* what;
    std::function<void(XmSpec&)> change;
    std::function<void(Bytes&)> patch;
    bool names_only_stamped;  // with a blank name for the line
    bool appended_stamped;    // with the line appended
  };
  const auto none = [](Bytes&) {};
  const std::vector<Case> cases = {
      {"as built", [](XmSpec&) {}, none, true, true},
      {"chunks only", [](XmSpec& s) { s.instrument_properties.clear(); s.song_properties.clear(); }, none, true, true},
      {"instrument properties only", [](XmSpec& s) { s.chunks.clear(); s.song_properties.clear(); }, none, true, true},
      {"song properties only", [](XmSpec& s) { s.chunks.clear(); s.instrument_properties.clear(); }, none, true, true},
      {"XTPM with no property", [](XmSpec& s) { s.instrument_properties.clear(); },
       [](Bytes& b) {
         // "XTPM" in front of "STPM" and the song properties.
         const Bytes id = bytes_of("XTPM");
         b.insert(b.end() - 21, id.begin(), id.end());
       },
       true, true},
      {"an unknown property", [](XmSpec& s) { s.instrument_properties.push_back({"..K[", 2, {1, 2}}); }, none, true,
       false},
      {"an unknown chunk", [](XmSpec& s) { s.chunks.push_back({"MODU", Bytes(8, 0)}); }, none, false, false},
      {"a plugin chunk of another name", [](XmSpec& s) { s.chunks.push_back({"FXA1", Bytes(8, 0)}); }, none, false,
       false},
      {"a chunk running past the end", [](XmSpec& s) { s.instrument_properties.clear(); s.song_properties.clear(); },
       [](Bytes& b) { b.pop_back(); }, false, false},
      {"a property running past the end", [](XmSpec& s) { s.song_properties.clear(); }, [](Bytes& b) { b.pop_back(); },
       false, false},
      {"a song property running past the end", [](XmSpec&) {}, [](Bytes& b) { b.pop_back(); }, false, false},
      {"a byte behind the song properties", [](XmSpec& s) { s.trailing_garbage = 1; }, none, false, false},
      {"three bytes behind the sample data", [](XmSpec& s) { s = xm_recipe(s.instrument_names); s.trailing_garbage = 3; },
       none, false, false},
  };
  for (const Case& c : cases) {
    for (bool names_only : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (names_only ? ", names only" : ", appended"));
      XmSpec recipe = chunked_recipe(names_only ? std::vector<std::string>{"lead", "", ""}
                                                : std::vector<std::string>{"lead", "bass", "pad"});
      c.change(recipe);
      Bytes module = fixtures::build_xm(recipe);
      c.patch(module);
      Sandbox box;
      const int level = stamp(box, module, 1);
      const Bytes after = read_file(box.path("SONG.XM"));
      if (names_only ? c.names_only_stamped : c.appended_stamped) {
        EXPECT_EQ(level, 0);
        EXPECT_GT(after.size(), module.size() - (names_only ? 1 : 0));
        EXPECT_EQ(after.size() == module.size(), names_only);
      } else {
        EXPECT_EQ(level, 1);
        EXPECT_EQ(after, module);
      }
      EXPECT_EQ(box.dir.names(), kUntouched);
    }
  }
}

// libxmp reads the first 33 bytes of an instrument header at once and drops
// an instrument that ends the module sooner: such an instrument counts as
// used, and the lines go behind it, where libxmp reads them and it.
TEST(XmStamper, AnInstrumentTooShortToReadAtTheEndTakesNoLine) {
  struct Case {
    const char* what;
    uint32_t header;   // of the last instrument, which has no samples
    bool chunks;       // behind it
    unsigned first;    // the slot of line 1
  };
  const std::vector<Case> cases = {
      {"29 bytes ending the module", 29, false, 3},
      {"32 bytes ending the module", 32, false, 3},
      {"33 bytes ending the module", 33, false, 2},
      {"29 bytes, chunks behind", 29, true, 2},
  };
  for (const Case& c : cases) {
    for (unsigned lines : {1u, 3u}) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(lines) + " lines");
      XmSpec recipe = c.chunks ? chunked_recipe({"lead", ""}) : xm_recipe({"lead", ""});
      recipe.samples_per_instrument = {1, 0};
      recipe.empty_header_sizes = {33, c.header};
      const Bytes module = fixtures::build_xm(recipe);
      Sandbox box;
      EXPECT_EQ(stamp(box, module, lines), 0);
      EXPECT_EQ(read_file(box.path("SONG.XM")), fixtures::build_xm(stamped_recipe(recipe, c.first, lines, {0, 64, 5, 2})));
      // Stamped, it is read whole: the same lines again are found.
      const Rerun again = stamp_twice("SONG.XM", module, "XM", numbered_lines(lines), numbered_lines(lines));
      expect_already_stamped(again.again, "SONG.XM", again.once.after);
    }
  }
}

// Sample data of more than one block and appended instruments, so that
// every kind of read and write the stamper makes is reached; each asks for
// bytes, so that each can come up short.
Bytes failure_module() {
  XmSpec recipe = xm_recipe({"lead", "bass"});
  recipe.samples_per_instrument = {2, 1};
  recipe.sample_length = 64002;  // no transfer of a single byte
  return fixtures::build_xm(recipe);
}

struct CleanRun {
  int config_reads = 0;  // the configuration's, before the module's first read
  int config_opens = 0;
  int reads = 0;
  int writes = 0;
  int opens = 0;
};

CleanRun clean_run(const Bytes& module) {
  CleanRun counts;
  {
    Sandbox box;
    write_text(box.path("PLIX.CFG"), xm_config(2));
    EXPECT_EQ(box.run({"NONE.XM"}), 2);
    counts.config_reads = box.fs.calls(FsOp::kRead);
    counts.config_opens = box.fs.calls(FsOp::kOpen);
  }
  Sandbox box;
  EXPECT_EQ(stamp(box, module, 2), 0);
  counts.reads = box.fs.calls(FsOp::kRead);
  counts.writes = box.fs.calls(FsOp::kWrite);
  counts.opens = box.fs.calls(FsOp::kOpen);
  return counts;
}

void expect_untouched(Sandbox& box, int level, const Bytes& module, const std::string& what) {
  EXPECT_EQ(level, 1) << what;
  EXPECT_EQ(read_file(box.path("SONG.XM")), module) << what;
  EXPECT_EQ(box.dir.names(), kUntouched) << what;
}

// Recognition reads the first block; every read after it is the stamper's,
// since the replacement step reads nothing.
TEST(XmStamper, EveryReadCutShortOrFailingLeavesTheModule) {
  const Bytes module = failure_module();
  const CleanRun clean = clean_run(module);
  const int first = clean.config_reads + 2;
  ASSERT_GT(clean.reads, first + 8);
  for (int n = first; n <= clean.reads; ++n) {
    for (bool cut : {true, false}) {
      Sandbox box;
      if (cut) {
        box.fs.cut_short(FsOp::kRead, n, 1);
      } else {
        box.fs.fail_call(FsOp::kRead, n, kDosReadFault);
      }
      const std::string what = "read " + std::to_string(n) + (cut ? " short" : " fails");
      expect_untouched(box, stamp(box, module, 2), module, what);
      // Without its first 60 bytes the stamper creates no work file.
      if (n == first) {
        EXPECT_EQ(box.fs.calls(FsOp::kCreate), 0) << what;
      }
    }
  }
}

TEST(XmStamper, EveryWriteCutShortLeavesTheModule) {
  const Bytes module = failure_module();
  const CleanRun clean = clean_run(module);
  ASSERT_GT(clean.writes, 8);
  for (int n = 1; n <= clean.writes; ++n) {
    Sandbox box;
    box.fs.cut_short(FsOp::kWrite, n, 1);
    expect_untouched(box, stamp(box, module, 2), module, "write " + std::to_string(n));
  }
}

// No other part of a run seeks, tells or asks a size, so each such call is
// the stamper's: the module is read where the window it is read through
// does not reach (from its first byte again, behind sample data the scan
// passes over, back at the first instrument for the copy), the module and
// work file sizes are
// compared, and the grown count is written at its place. Positions are
// kept, never asked for.
TEST(XmStamper, EverySeekTellOrSizeFailingLeavesTheModule) {
  const Bytes module = failure_module();
  struct Calls {
    FsOp op;
    const char* what;
    int count;  // in a clean run
  };
  const std::vector<Calls> cases = {{FsOp::kSeek, "seek", 4}, {FsOp::kTell, "tell", 0}, {FsOp::kSize, "size", 2}};
  for (const Calls& c : cases) {
    {
      Sandbox box;
      EXPECT_EQ(stamp(box, module, 2), 0) << c.what;
      EXPECT_EQ(box.fs.calls(c.op), c.count) << c.what;
    }
    for (int n = 1; n <= c.count; ++n) {
      Sandbox box;
      box.fs.fail_call(c.op, n);
      expect_untouched(box, stamp(box, module, 2), module, std::string(c.what) + " " + std::to_string(n));
    }
  }
}

TEST(XmStamper, CreatingTheWorkFileFails) {
  const Bytes module = failure_module();
  const CleanRun clean = clean_run(module);
  // The stamper reads the module through the handle recognition opened.
  ASSERT_EQ(clean.opens, clean.config_opens + 1);
  {
    Sandbox box;
    box.fs.fail_call(FsOp::kCreate, 1, kDosAccessDenied, "PLIX$$$.TMP");
    expect_untouched(box, stamp(box, module, 2), module, "create");
  }
}

}  // namespace
}  // namespace plix::testing
