// The S3M stamper, run through the whole program: which instruments take the
// lines, how the front of the module is rebuilt when instruments are
// appended, a panning table read inside the instrument block, modules that
// already carry the lines, which modules it refuses and what happens when a
// file operation fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/module_builders.h"
#include "formats/stamp_run.h"

namespace plix::testing {
namespace {

using fixtures::Bytes;
using fixtures::get16;
using fixtures::put16;
using fixtures::S3mSpec;

constexpr size_t kWidth = 27;
const std::string kFile = "SONG.S3M";

// ------------------------------------------------ reading a module's front

size_t instrument_table(const Bytes& b) { return 96 + b[32]; }
size_t pattern_table(const Bytes& b) { return instrument_table(b) + 2 * b[34]; }
size_t tables_end(const Bytes& b) { return pattern_table(b) + 2 * b[36] + (b[53] == 252 ? 32 : 0); }
uint16_t instrument_pointer(const Bytes& b, unsigned n) { return get16(b, instrument_table(b) + 2 * (n - 1)); }
uint16_t pattern_pointer(const Bytes& b, unsigned g) { return get16(b, pattern_table(b) + 2 * g); }
size_t header_at(const Bytes& b, unsigned n) { return 16 * size_t{instrument_pointer(b, n)}; }
uint32_t sample_pointer(const uint8_t* header) { return uint32_t{header[13]} << 16 | header[14] | header[15] << 8; }
size_t block_end(const Bytes& b) { return header_at(b, 1) + 80 * b[34]; }

// Up to n bytes from `at`, fewer at the end of the file.
Bytes slice(const Bytes& b, size_t at, size_t n) {
  if (at >= b.size()) return {};
  return Bytes(b.begin() + at, b.begin() + std::min(b.size(), at + n));
}

std::string name_of(const Bytes& b, unsigned n) {
  std::string name(reinterpret_cast<const char*>(b.data() + header_at(b, n) + 48), kWidth);
  return name.substr(0, name.find_last_not_of('\0') + 1);
}

std::vector<std::string> names_of(const Bytes& b) {
  std::vector<std::string> names;
  for (unsigned n = 1; n <= b[34]; ++n) names.push_back(name_of(b, n));
  return names;
}

std::string line(unsigned i) {
  std::string text = "line " + std::to_string(i);
  text.resize(kWidth, '\0');
  return text;
}

// ------------------------------------------------ building and stamping

std::vector<std::string> named_up_to(unsigned last, unsigned count) {
  std::vector<std::string> names(count);
  for (unsigned n = 1; n <= last; ++n) names[n - 1] = "instrument " + std::to_string(n);
  return names;
}

// The builder's module with these instrument names, changed by `tweak`.
S3mSpec recipe_of(std::vector<std::string> names, const std::function<void(S3mSpec&)>& tweak = {}) {
  S3mSpec recipe;
  recipe.instrument_names = std::move(names);
  if (tweak) tweak(recipe);
  return recipe;
}

// All `named` instruments named, `orders` orders, `patterns` patterns,
// `gap` paragraphs between the tables and the block.
S3mSpec front(unsigned named, unsigned orders = 3, unsigned patterns = 2, unsigned gap = 0, bool panning = false) {
  S3mSpec recipe;
  recipe.instrument_names = named_up_to(named, named);
  recipe.orders.assign(orders, 0);
  recipe.patterns = patterns;
  recipe.gap_paragraphs = gap;
  recipe.default_panning = panning;
  return recipe;
}

StampRun stamp(const Bytes& module, unsigned lines, bool dont_kill = false,
               const std::function<void(Sandbox&)>& prepare = {}) {
  return stamp_file(kFile, module, "S3M", numbered_lines(lines),
                    dont_kill ? std::vector<std::string>{"/D"} : std::vector<std::string>{}, prepare);
}

Bytes build(const S3mSpec& recipe) {
  Bytes module = fixtures::build_s3m(recipe);
  // Files of 8,192 bytes or less are not listed.
  if (module.size() <= 8192) module.resize(8200, 0);
  return module;
}

void expect_refused(const StampRun& got, const Bytes& module, bool refusal_message = false) {
  expect_not_stamped(got, kFile, module, refusal_message ? kRefusalText : "Working... ");
}

// The new module against the old: lines 1 to `lines` in instruments `first`
// on, appended instruments where they go behind the old ones, and
// everything behind the old instrument block moved on by `shift`
// paragraphs, found through the rebuilt parapointers.
void expect_rebuilt(const Bytes& old, const StampRun& got, unsigned first, unsigned lines, unsigned shift) {
  const Bytes& neu = got.after;
  EXPECT_EQ(got.level, 0) << got.out;
  EXPECT_EQ(got.files, (std::vector<std::string>{"PLIX.CFG", kFile}));
  const unsigned had = old[34];
  const unsigned last = first + lines - 1;
  const unsigned total = std::max(had, last);
  ASSERT_EQ(neu[34], total);
  ASSERT_EQ(neu.size(), old.size() + 16 * shift);

  std::vector<std::string> want_names = names_of(old);
  want_names.resize(total);
  for (unsigned i = 1; i <= lines; ++i) want_names[first + i - 2] = "line " + std::to_string(i);
  EXPECT_EQ(names_of(neu), want_names);

  for (size_t at = 0; at < instrument_table(old); ++at) {
    const bool rewritten = at == 34 || at == 62 || at == 63;  // the count and the special-data pointer
    if (!rewritten) {
      EXPECT_EQ(neu[at], old[at]) << "header byte " << at;
    }
  }
  const size_t old_block = header_at(old, 1), new_block = header_at(neu, 1);
  const size_t behind = block_end(old) / 16;  // paragraphs from here on move
  auto moved = [&](uint32_t pointer) { return pointer != 0 && pointer >= behind ? pointer + shift : pointer; };
  for (unsigned n = 1; n <= total; ++n) {
    EXPECT_EQ(instrument_pointer(neu, n), new_block / 16 + 5 * (n - 1)) << "instrument " << n;
  }
  EXPECT_GE(new_block, tables_end(neu));
  for (size_t at = tables_end(neu); at < new_block; ++at) {
    if (at < old_block) {
      EXPECT_EQ(neu[at], old[at]) << "room byte " << at;
    } else {
      EXPECT_EQ(neu[at], 128) << "room byte " << at;
    }
  }
  if (old[53] == 252) {
    EXPECT_EQ(slice(neu, pattern_table(neu) + 2 * neu[36], 32), slice(old, pattern_table(old) + 2 * old[36], 32))
        << "panning table";
  }
  for (unsigned g = 0; g < old[36]; ++g) {
    const uint16_t was = pattern_pointer(old, g);
    ASSERT_EQ(pattern_pointer(neu, g), moved(was)) << "pattern " << g;
    if (was == 0) continue;
    const size_t length = get16(old, 16 * size_t{was});
    EXPECT_TRUE(slice(neu, 16 * size_t{moved(was)}, length) == slice(old, 16 * size_t{was}, length)) << "pattern " << g;
  }
  for (unsigned n = 1; n <= total; ++n) {
    Bytes want(80, 0);
    if (n <= had) {
      want = slice(old, header_at(old, n), 80);
      const uint32_t pointer = moved(sample_pointer(want.data()));
      want[13] = static_cast<uint8_t>(pointer >> 16);
      put16(want, 14, static_cast<uint16_t>(pointer));
    } else {
      want[28] = 64;  // volume
      fixtures::put32(want, 32, 8363);
    }
    if (n >= first && n <= last) std::memcpy(want.data() + 48, line(n - first + 1).data(), kWidth);
    const Bytes header = slice(neu, header_at(neu, n), 80);
    EXPECT_EQ(header, want) << "instrument " << n;
    if (n > had || old[header_at(old, n)] != 1) continue;
    const uint32_t length = fixtures::get32(want, 16);
    EXPECT_TRUE(slice(neu, 16 * size_t{sample_pointer(header.data())}, length) ==
                slice(old, 16 * size_t{sample_pointer(old.data() + header_at(old, n))}, length))
        << "sample data of instrument " << n;
  }
  // Only with flag bit 7 set does the special-data pointer count and move.
  const uint16_t special = (old[38] & 0x80) != 0 ? get16(old, 62) : 0;
  EXPECT_EQ(get16(neu, 62), special != 0 ? moved(special) : get16(old, 62));
  if (special != 0) {
    EXPECT_EQ(slice(neu, 16 * size_t{moved(special)}, 16), slice(old, 16 * size_t{special}, 16)) << "special data";
  }
  EXPECT_TRUE(slice(neu, new_block + 80 * total, neu.size()) == slice(old, block_end(old), old.size()))
      << "the rest of the module must follow the new instrument block unchanged";
  // Every name a line wrote over is told behind "Working... " (the names
  // of these modules have no NULs inside and no blanks behind).
  std::string told;
  for (unsigned n = first; n <= std::min(last, had); ++n) {
    const std::string name = name_of(old, n);
    if (name.find_first_not_of(std::string(" \0", 2)) != std::string::npos) {
      told += "\n          Replaced: \"" + name + "\"";
    }
  }
  if (!told.empty()) told += "\n";
  EXPECT_NE(got.out.find("Working... " + told + "OK !!\n"), std::string::npos) << got.out;
}

// ------------------------------------------------ where the lines go

struct SlotCase {
  const char* what;
  S3mSpec recipe;
  unsigned lines;
  bool dont_kill;
  unsigned first;  // 0: refused with the refusal message
  unsigned shift;
};

TEST(S3mStamper, LinesGoBehindTheLastNamedInstrument) {
  std::vector<std::string> ninth_blank = named_up_to(8, 10);
  ninth_blank[8] = std::string(27, ' ') + "X";  // the 28th byte is neither tested nor written
  std::vector<std::string> last_named(95);
  last_named[94] = "last";
  std::vector<std::string> named_82(95);
  named_82[81] = "named";
  // Three orders and two patterns unless said otherwise: the tables end at
  // 96 + 3 + 2 I + 4.
  const std::vector<SlotCase> cases = {
      // Block at 128, grown tables end at 133: one paragraph of room.
      {"10 named: 11 to 15 appended", front(10), 5, true, 11, 26},
      {"10 named, room to spare", front(10, 3, 2, 1), 5, true, 11, 25},
      {"9 and 10 blank: they take lines and keep their samples", recipe_of(ninth_blank), 5, true, 9, 16},
      {"20 blank: 2 to 6, nothing appended", recipe_of(named_up_to(0, 20)), 5, true, 2, 0},
      {"1 named", front(1), 3, true, 2, 15},
      {"1 blank: instrument 1 never takes a line", recipe_of(named_up_to(0, 1)), 3, true, 2, 15},
      {"95, the last named, 17 lines: 83 to 99", recipe_of(last_named), 17, false, 83, 20},
      {"95, the last named, 17 lines with /D", recipe_of(last_named), 17, true, 0, 0},
      {"95, 82 named, 17 lines with /D: 83 to 99 fit", recipe_of(named_82), 17, true, 83, 20},
      {"99 named: the line replaces name 99", front(99), 1, false, 99, 0},
      {"99 named with /D", front(99), 1, true, 0, 0},
  };
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes module = build(c.recipe);
    const StampRun got = stamp(module, c.lines, c.dont_kill);
    if (c.first == 0) {
      expect_refused(got, module, true);
    } else {
      expect_rebuilt(module, got, c.first, c.lines, c.shift);
    }
  }
}

TEST(S3mStamper, PrintsTitleAndTheCountsBeforeStamping) {
  S3mSpec recipe;
  recipe.title = std::string("song\0hidden", 11);  // the title ends at its first zero byte
  recipe.instrument_names = named_up_to(10, 10);
  const StampRun got = stamp(build(recipe), 5);
  EXPECT_EQ(got.level, 0);
  EXPECT_NE(got.out.find("Processing: SONG.S3M\n\nS3M detected...\n\nsong   Samples:  10   Pattern:   2   Orders:   3"
                         "\n\nWorking... OK !!\n"),
            std::string::npos)
      << got.out;
}

// ------------------------------------------------ room for the grown tables

struct RoomCase {
  const char* what;
  S3mSpec recipe;
  unsigned lines;
  unsigned shift;
  size_t new_block;  // byte offset of the first instrument header afterwards
};

TEST(S3mStamper, GrownTablesGetRoomInWholeParagraphs) {
  const std::vector<RoomCase> cases = {
      // Tables end at 156; grown they end at 166, in front of a block at 176.
      {"20 orders, 10 patterns, block at 176", front(10, 20, 10, 1), 5, 25, 176},
      // Grown to 128 with four orders, to 127 with three; the block is at 128.
      {"grown tables end exactly at the block", front(10, 4), 2, 11, 144},
      {"grown tables end one byte before the block", front(10), 2, 10, 128},
      // Block at 112, grown tables end at 139: two paragraphs.
      {"17 appended", front(1), 17, 87, 144},
      // With the 32-byte panning table: block at 144, grown tables end at 171.
      {"17 appended behind a panning table", front(1, 3, 2, 0, true), 17, 87, 176},
      {"panning table moved without room", front(10, 3, 2, 1, true), 5, 25, 176},
  };
  for (const RoomCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes module = build(c.recipe);
    const StampRun got = stamp(module, c.lines);
    expect_rebuilt(module, got, module[34] + 1, c.lines, c.shift);
    EXPECT_EQ(header_at(got.after, 1), c.new_block);
  }
}

// Lines that end at the last instrument append nothing, yet the block
// still moves up a paragraph when the tables end right where it starts.
TEST(S3mStamper, TablesEndingAtTheBlockGetRoomWithoutAppending) {
  struct Case {
    const char* what;
    bool panning;
    size_t block;      // byte offset of the first instrument header
    size_t new_block;  // and afterwards
  };
  // Eight orders, ten instruments (five named), two patterns: the tables
  // end at 128, or at 160 with the panning table, which stays in place.
  const std::vector<Case> cases = {
      {"tables ending at 128", false, 128, 144},
      {"a panning table ending at 160", true, 160, 176},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    S3mSpec recipe = front(5, 8, 2, 0, c.panning);
    recipe.instrument_names.resize(10);
    const Bytes module = build(recipe);
    ASSERT_EQ(header_at(module, 1), c.block);
    ASSERT_EQ(tables_end(module), c.block);
    const StampRun got = stamp(module, 5);
    expect_rebuilt(module, got, 6, 5, 1);
    EXPECT_EQ(header_at(got.after, 1), c.new_block);
  }
}

TEST(S3mStamper, OneParagraphOfRoomByteForByte) {
  // 20 orders, 10 instruments, 10 patterns, the block at 160 behind tables
  // ending at 156; 5 appended make them end at 166. Room filled with 128
  // moves the block to 176, and the rest, from old byte 960, follows the
  // 15 headers at 1376.
  const Bytes module = build(front(10, 20, 10));
  ASSERT_EQ(header_at(module, 1), 160u);
  const StampRun got = stamp(module, 5);
  expect_rebuilt(module, got, 11, 5, 26);
  const Bytes& neu = got.after;
  EXPECT_EQ(slice(neu, 166, 10), Bytes(10, 128));
  EXPECT_EQ(header_at(neu, 1), 176u);
  EXPECT_EQ(header_at(neu, 15) + 80, 1376u);
  EXPECT_TRUE(slice(neu, 1376, neu.size()) == slice(module, 960, module.size()));
}

// ------------------------------------------------ parapointers behind the block

using Patches = std::vector<std::pair<size_t, uint16_t>>;  // 16-bit values put into a module

Bytes patched(Bytes module, const Patches& patches) {
  for (const auto& [at, value] : patches) put16(module, at, value);
  return module;
}

TEST(S3mStamper, ParapointersBehindTheBlockFollowIt) {
  struct Case {
    const char* what;
    S3mSpec recipe;
    Patches patches;
  };
  const std::vector<std::string> ten = named_up_to(10, 10);
  // Block at 128: instrument 2's header is at 208, its sample pointer at
  // 221 (high byte) and 222, its length at 224.
  const std::vector<Case> cases = {
      {"a pattern not stored stays 0", recipe_of(ten, [&](S3mSpec& s) { s.empty_patterns = {1}; }), {}},
      {"AdLib instruments have no sample pointer",
       recipe_of(ten,
               [&](S3mSpec& s) {
                 s.instrument_types = {1, 2, 1, 2};
               }),
       {}},
      {"special data behind the block", recipe_of(ten, [&](S3mSpec& s) { s.special_data = true; }), {}},
      {"special data in front of the block stays", recipe_of(ten), {{62, 1}, {38, 0x80}}},
      // The pointer is stale without the flag: it is copied as it is.
      {"a stale pointer behind the block stays", recipe_of(ten), {{62, 100}}},
      {"a stale pointer into the block stays", recipe_of(ten), {{62, 57}}},
      {"a stale pointer into the tables stays", recipe_of(ten), {{62, 7}}},
      {"an empty sample pointing in front of the block stays", recipe_of(ten), {{224, 0}, {226, 0}, {222, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes module = patched(build(c.recipe), c.patches);
    ASSERT_EQ(header_at(module, 2), 208u);
    expect_rebuilt(module, stamp(module, 5), 11, 5, 26);
  }
}

// Ten instruments whose 16-byte samples lie beyond 1 MiB, at paragraphs
// 0xFFE5 to 0xFFEE: moved by 26, all but the first carry into the high byte.
Bytes module_beyond_one_mib() {
  S3mSpec recipe = front(10);
  recipe.sample_length = 16;
  fixtures::S3mLayout layout;
  fixtures::build_s3m(recipe, &layout);
  recipe.padding_before_samples = 0xFFE5 - layout.sample_offsets[0] / 16;
  const Bytes module = fixtures::build_s3m(recipe, &layout);
  EXPECT_EQ(layout.sample_offsets[0], 16u * 0xFFE5);
  return module;
}

TEST(S3mStamper, SamplePointersCarryIntoTheirHighByte) {
  const Bytes module = module_beyond_one_mib();
  const StampRun got = stamp(module, 5);
  expect_rebuilt(module, got, 11, 5, 26);
  const Bytes& neu = got.after;
  EXPECT_EQ(sample_pointer(neu.data() + header_at(neu, 1)), 0xFFFFu);
  EXPECT_EQ(sample_pointer(neu.data() + header_at(neu, 2)), 0x10000u);
  EXPECT_EQ(sample_pointer(neu.data() + header_at(neu, 10)), 0x10008u);
}

TEST(S3mStamper, RefusesParapointersThatWouldOverflow) {
  const Bytes module = module_beyond_one_mib();
  const size_t pattern_1 = pattern_table(module) + 2;
  struct Case {
    const char* what;
    size_t at;
    uint16_t value;
    uint16_t flags;  // bit 7: the special data is in use
    uint16_t after;  // 0: refused with a shift of 26
  };
  const std::vector<Case> cases = {
      {"a pattern at 0xFFE5 moves to 0xFFFF", pattern_1, 0xFFE5, 0, 0xFFFF},
      {"a pattern at 0xFFE6", pattern_1, 0xFFE6, 0, 0},
      {"special data at 0xFFE5 moves to 0xFFFF", 62, 0xFFE5, 0x80, 0xFFFF},
      {"special data at 0xFFE6", 62, 0xFFE6, 0x80, 0},
      {"a stale special-data pointer at 0xFFE6 stays", 62, 0xFFE6, 0, 0xFFE6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes bent = patched(module, {{c.at, c.value}, {38, c.flags}});
    const StampRun got = stamp(bent, 5);
    if (c.after != 0) {
      expect_rebuilt(bent, got, 11, 5, 26);
      EXPECT_EQ(get16(got.after, c.at == 62 ? 62 : pattern_table(got.after) + 2), c.after);
    } else {
      expect_refused(got, bent);
    }
  }
}

// ------------------------------------------------ a panning table inside the block

// The panning flag with the first header less than the table's 32 bytes
// behind the pattern parapointers: players read the table there, into the
// header. The block moves behind the grown tables and the 32 bytes go in
// front of it as they were read, also where nothing is appended.
TEST(S3mStamper, APanningTableReadInsideTheBlockIsKept) {
  struct Case {
    const char* what;
    Bytes module;
    unsigned first;  // the instrument that takes line 1 of 5
    unsigned shift;
    size_t new_block;
  };
  const Bytes ten = build(front(10));
  S3mSpec early = front(10, 3, 2, 0, true);
  early.panning_in_block = true;
  S3mSpec blank_tail = recipe_of(named_up_to(3, 20), [](S3mSpec& s) {
    s.default_panning = true;
    s.panning_in_block = true;
    s.gap_paragraphs = 1;
  });
  S3mSpec tight = front(10, 4, 4, 0, true);
  tight.panning_in_block = true;
  // Tables end at 123 (at 143 for 20 instruments, at 128 for four orders
  // and four patterns); the block is at 128 (at 160 and 128).
  const std::vector<Case> cases = {
      {"the flag set on a module without the table", patched(ten, {{52, static_cast<uint16_t>(252 << 8 | ten[52])}}),
       11, 28, 176},
      {"five bytes of the table in front of the block", build(early), 11, 28, 176},
      {"nothing appended: the block still moves", build(blank_tail), 4, 1, 176},
      {"the whole table inside the first header", build(tight), 11, 28, 176},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.module[53], 252);
    ASSERT_LT(header_at(c.module, 1), tables_end(c.module));
    const StampRun got = stamp(c.module, 5);
    expect_rebuilt(c.module, got, c.first, 5, c.shift);
    EXPECT_EQ(header_at(got.after, 1), c.new_block);
  }
}

// A sample pointer has three bytes: one that the move would take past
// 0xFFFFFF refuses the module.
TEST(S3mStamper, RefusesSamplePointersThatWouldPassTheirThreeBytes) {
  const Bytes module = module_beyond_one_mib();
  struct Case {
    const char* what;
    uint32_t pointer;  // of instrument 10, with a shift of 26
    bool stamped;
  };
  const std::vector<Case> cases = {
      {"0xFFFFE5 moves to 0xFFFFFF", 0xFFFFE5, true},
      {"0xFFFFE6", 0xFFFFE6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bent = module;
    const size_t header = header_at(bent, 10);
    bent[header + 13] = static_cast<uint8_t>(c.pointer >> 16);
    put16(bent, header + 14, static_cast<uint16_t>(c.pointer));
    const StampRun got = stamp(bent, 5);
    if (c.stamped) {
      expect_rebuilt(bent, got, 11, 5, 26);
      EXPECT_EQ(sample_pointer(got.after.data() + header_at(got.after, 10)), 0xFFFFFFu);
    } else {
      expect_refused(got, bent);
    }
  }
}

// ------------------------------------------------ modules that do not fit

TEST(S3mStamper, RefusesModulesThatDoNotFitTheRebuild) {
  const Bytes ten = build(front(10));
  // Orders 96 to 98, instrument pointers from 99 (8, 13, ... 53), pattern
  // pointers from 119, tables end at 123, block 128 to 928.
  ASSERT_EQ(instrument_pointer(ten, 1), 8);
  ASSERT_EQ(block_end(ten), 928u);
  struct Case {
    const char* what;
    Bytes module;
  };
  Bytes swapped = patched(ten, {{99, 13}, {101, 8}});
  Bytes lowered = ten;
  for (unsigned n = 1; n <= 10; ++n) put16(lowered, 99 + 2 * (n - 1), 8 + 5 * (n - 1) - 1);
  Bytes beyond = ten;
  for (unsigned n = 1; n <= 10; ++n) put16(beyond, 99 + 2 * (n - 1), 8 + 5 * (n - 1) + 4000);
  Bytes pcm_in_front = ten;
  pcm_in_front[208 + 13] = 0;
  put16(pcm_in_front, 208 + 14, 57);  // inside the block: instrument 10's header
  const std::vector<Case> cases = {
      {"high byte of the order count", patched(ten, {{32, 0x0103}})},
      {"high byte of the instrument count", patched(ten, {{34, 0x010A}})},
      {"high byte of the pattern count", patched(ten, {{36, 0x0102}})},
      {"no instruments", build(recipe_of({}, [&](S3mSpec& s) { s.patterns = 20; }))},
      {"255 instruments", build(recipe_of(named_up_to(255, 255), [&](S3mSpec& s) { s.sample_length = 0; }))},
      {"instrument 3 not behind instrument 2", patched(ten, {{103, 19}})},
      {"instruments 1 and 2 swapped", swapped},
      {"block in front of the tables' end", lowered},
      {"a panning flag and the block inside the pattern parapointers",
       patched(lowered, {{52, static_cast<uint16_t>(252 << 8 | ten[52])}})},
      {"block outside the bytes read", beyond},
      {"a pattern inside the block", patched(ten, {{119, 57}})},
      {"a pattern in front of the block", patched(ten, {{121, 7}})},
      {"sample data in front of the block's end", pcm_in_front},
      {"special data in the paragraph of the first parapointers", patched(ten, {{62, 6}, {38, 0x80}})},
      {"special data in the pattern parapointers", patched(ten, {{62, 7}, {38, 0x80}})},
      {"special data inside the block", patched(ten, {{62, 57}, {38, 0x80}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_refused(stamp(c.module, 5), c.module);
  }
}

// A name is only looked up through a parapointer of 630 at most, both when
// the scan steps past a blank name and when a name takes a line.
TEST(S3mStamper, NameParapointersAbove630AreRefused) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    unsigned first_pointer;
    bool stamped;
  };
  const std::vector<Case> cases = {
      {"appended instrument at 630", {"one"}, 625, true},
      {"appended instrument at 631", {"one"}, 626, false},
      {"blank instrument stepped past at 630", {"one", "", ""}, 620, true},
      {"blank instrument stepped past at 631", {"one", "", ""}, 621, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The tables end at 105 or 109: the block would start at paragraph 7.
    const Bytes module = build(recipe_of(c.names, [&](S3mSpec& s) { s.gap_paragraphs = c.first_pointer - 7; }));
    ASSERT_EQ(instrument_pointer(module, 1), c.first_pointer);
    const StampRun got = stamp(module, 1);
    if (c.stamped) {
      expect_rebuilt(module, got, 2, 1, c.names.size() == 1 ? 5 : 0);
    } else {
      expect_refused(got, module);
    }
  }
}

// Lines moved down to end at instrument 99 overwrite named instruments,
// whose names are written only through a parapointer of 630 at most, too.
TEST(S3mStamper, LinesMovedDownOverNamesAbove630AreRefused) {
  struct Case {
    const char* what;
    unsigned pointer_99;
    bool stamped;
  };
  const std::vector<Case> cases = {
      {"instrument 99 at 630", 630, true},
      {"instrument 99 at 631", 631, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The tables end at 301: the block would start at paragraph 19, and
    // instrument 99 lies 490 paragraphs behind the first.
    const Bytes module = build(front(99, 3, 2, c.pointer_99 - 490 - 19));
    ASSERT_EQ(instrument_pointer(module, 99), c.pointer_99);
    const StampRun got = stamp(module, 1);
    if (c.stamped) {
      expect_rebuilt(module, got, 99, 1, 0);
    } else {
      expect_refused(got, module);
    }
  }
}

// ------------------------------------------------ what is shown of a module

// The counts are shown before the module is checked, by their low bytes;
// a title without a zero byte is shown whole.
TEST(S3mStamper, ShowsTheWholeTitleAndTheLowBytesOfTheCounts) {
  struct Case {
    const char* what;
    std::string title;
    Patches patches;
    bool stamped;
  };
  const std::vector<Case> cases = {
      {"a title of all 28 bytes", "twenty-eight bytes of title!", {}, true},
      {"counts with a high byte", "song", {{32, 0x0103}, {34, 0x010A}, {36, 0x0102}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_LE(c.title.size(), 28u);
    S3mSpec recipe = front(10);
    recipe.title = c.title;
    const Bytes module = patched(build(recipe), c.patches);
    const StampRun got = stamp(module, 5);
    EXPECT_NE(got.out.find("S3M detected...\n\n" + c.title +
                           "   Samples:  10   Pattern:   2   Orders:   3\n\nWorking... "),
              std::string::npos)
        << got.out;
    if (c.stamped) {
      expect_rebuilt(module, got, 11, 5, 26);
    } else {
      expect_refused(got, module);
    }
  }
}

// ------------------------------------------------ already stamped

Bytes named_instruments(std::vector<std::string> names) {
  return build(recipe_of(std::move(names), [](S3mSpec& s) { s.sample_length = 0; }));
}

// Names 1 to `last`, "instrument n", but those given.
std::vector<std::string> names_with(unsigned last, unsigned count,
                                    std::initializer_list<std::pair<unsigned, std::string>> given) {
  std::vector<std::string> names = named_up_to(last, count);
  for (const auto& [n, name] : given) names[n - 1] = name;
  return names;
}

TEST(S3mStamper, AModuleThatAlreadyCarriesTheLinesIsLeftAlone) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::vector<std::string> lines;
    bool carried;
    std::vector<std::string> switches;
  };
  const std::vector<std::string> two = {"line 1", "line 2"};
  std::vector<std::string> seventeen = numbered_lines(17);
  std::vector<std::string> past_99 = named_up_to(120, 120);
  for (unsigned i = 0; i < 17; ++i) past_99[82 + i] = seventeen[i];
  const std::vector<Case> cases = {
      {"the last named ones", names_with(5, 5, {{4, "line 1"}, {5, "line 2"}}), two, true, {}},
      {"blank names behind them", names_with(5, 8, {{4, "line 1"}, {5, "line 2"}}), two, true, {}},
      {"a blank line in a blank name behind them", names_with(4, 6, {{4, "line 1"}, {5, " "}}), {"line 1", " "}, true,
       {}},
      {"a blank line, NUL-filled where the stamp has a blank", names_with(4, 6, {{4, "line 1"}}), {"line 1", " "},
       false, {}},
      {"in instrument 1 and 2", {"line 1", "line 2"}, two, true, {}},
      {"a named one behind them", names_with(6, 6, {{4, "line 1"}, {5, "line 2"}}), two, false, {}},
      {"only the last line", names_with(5, 5, {{5, "line 2"}}), two, false, {}},
      {"a different 28th byte",
       names_with(5, 5, {{4, "line 1"}, {5, std::string("line 2") + std::string(21, '\0') + "x"}}), two, true, {}},
      {"moved down to end at 99, names behind", past_99, seventeen, true, {}},
      {"moved down to end at 99, names behind, with /D", past_99, seventeen, true, {"/D"}},
      {"other names at 83 to 99, names behind, with /D", named_up_to(120, 120), seventeen, false, {"/D"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes module = named_instruments(c.names);
    const StampRun got = stamp_file(kFile, module, "S3M", c.lines, c.switches);
    if (c.carried) {
      expect_already_stamped(got, kFile, module);
    } else if (c.switches.empty()) {
      EXPECT_EQ(got.level, 0) << got.out;
      EXPECT_NE(got.after, module);
    } else {
      expect_refused(got, module, true);
    }
  }
}

TEST(S3mStamper, StampedTwice) {
  struct Case {
    const char* what;
    Bytes module;
  };
  S3mSpec early = front(10, 3, 2, 0, true);
  early.panning_in_block = true;
  const std::vector<Case> cases = {
      {"appended instruments", build(front(10))},
      {"lines into blank names", build(recipe_of(named_up_to(3, 20)))},
      {"a panning table read inside the block", build(early)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same lines leave the module as the first run left it.
    const Rerun same = stamp_twice(kFile, c.module, "S3M", numbered_lines(5), numbered_lines(5));
    ASSERT_EQ(same.once.level, 0);
    expect_already_stamped(same.again, kFile, same.once.after);
    // Other lines go behind the first ones, as into any module.
    const Rerun other = stamp_twice(kFile, c.module, "S3M", numbered_lines(5), numbered_lines(3));
    EXPECT_EQ(other.again.level, 0) << other.again.out;
    std::vector<std::string> want = names_of(other.once.after);
    size_t last = want.size();
    while (last > 1 && want[last - 1].empty()) --last;
    want.resize(std::max(want.size(), last + 3));
    for (unsigned i = 0; i < 3; ++i) want[last + i] = "line " + std::to_string(i + 1);
    EXPECT_EQ(names_of(other.again.after), want);
    EXPECT_TRUE(other.again.after == stamp(other.once.after, 3).after);
  }
}

// ------------------------------------------------ failing file operations

// Calls of `op` made before the module is reached: those of reading the
// configuration, counted in a run that finds no module.
int calls_before_module(FsOp op) {
  Sandbox box;
  write_text(box.path("PLIX.CFG"), "S3M line 1\n");
  box.run({"NONE.S3M"});
  return box.fs.calls(op);
}

TEST(S3mStamper, AFailingFileOperationLeavesTheModuleWhole) {
  struct Case {
    const char* what;
    FsOp op;
    bool cut;        // a short transfer in place of an error
    size_t max = 0;  // bytes the short transfer moves
  };
  const std::vector<Case> cases = {
      {"the work file cannot be created", FsOp::kCreate, false},
      {"the front cannot be written", FsOp::kWrite, false},
      {"the front is written short", FsOp::kWrite, true, 100},
      {"the module cannot be positioned behind the block", FsOp::kSeek, false},
      {"the first read ends inside the tables", FsOp::kRead, true, 100},
      {"the first read ends inside the instrument block", FsOp::kRead, true, 500},
  };
  const Bytes module = build(front(10));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int nth = calls_before_module(c.op) + 1;
    const StampRun got = stamp(module, 5, false, [&](Sandbox& box) {
      if (c.cut) {
        box.fs.cut_short(c.op, nth, c.max);
      } else {
        box.fs.fail_call(c.op, nth);
      }
    });
    expect_refused(got, module);
  }
}

}  // namespace
}  // namespace plix::testing
