// The IT stamper, run through the whole program: lines into blank sample
// names behind the last used one, or into the song message at the end of
// the file when those are too few; modules that already carry the lines;
// MPTM modules left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/module_builders.h"
#include "formats/stamp_run.h"

namespace plix::testing {
namespace {

using fixtures::Bytes;
using fixtures::get16;
using fixtures::get32;
using fixtures::ItSpec;

const std::string kFile = "SONG.IT";

StampRun stamp(const Bytes& module, const std::vector<std::string>& lines) {
  return stamp_file(kFile, module, "IT", lines);
}

std::vector<std::string> names_of(unsigned n, std::initializer_list<unsigned> blank = {}) {
  std::vector<std::string> names;
  for (unsigned i = 1; i <= n; ++i) {
    bool is_blank = false;
    for (unsigned b : blank) is_blank = is_blank || b == i;
    names.push_back(is_blank ? "" : "sample " + std::to_string(i));
  }
  return names;
}

// The 26-byte name of every sample, found through the offset table.
std::vector<std::string> names_in(const Bytes& b) {
  std::vector<std::string> names;
  const size_t table = 192 + get16(b, 32) + 4 * size_t{get16(b, 34)};
  for (unsigned n = 0; n < get16(b, 36); ++n) {
    const size_t at = get32(b, table + 4 * n) + 20;
    names.emplace_back(b.begin() + at, b.begin() + at + 26);
  }
  return names;
}

std::string name26(const std::string& text) {
  std::string name = text.substr(0, 25);
  name.resize(26, '\0');
  return name;
}

// The message the header points at, and what lies in front of it.
std::string message_of(const Bytes& b) {
  const size_t length = get16(b, 54), at = get32(b, 56);
  return std::string(b.begin() + at, b.begin() + at + length);
}

TEST(ItStamper, LinesGoIntoBlankNamesBehindTheLastUsedOne) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::vector<std::string> lines;
    unsigned first;  // the sample that takes line 1
  };
  const std::string long_line(40, 'x');  // cut to 25 and a NUL
  const std::vector<Case> cases = {
      {"three named of six", names_of(3), {"one", "two"}, 4},
      {"a blank name below the last used one stays", names_of(5, {2, 3}), {"one"}, 6},
      {"no name used: from sample 1", {}, {"one", long_line}, 1},
      {"blanks and NULs are blank", {"a", std::string(26, ' ')}, {"one"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItSpec recipe;
    recipe.sample_names = c.names;
    const Bytes module = fixtures::build_it(recipe);
    const StampRun got = stamp(module, c.lines);
    ASSERT_EQ(got.level, 0) << got.out;
    std::vector<std::string> want = names_in(module);
    for (size_t i = 0; i < c.lines.size(); ++i) want[c.first - 1 + i] = name26(c.lines[i]);
    EXPECT_EQ(names_in(got.after), want);
    EXPECT_EQ(got.after.size(), module.size()) << "nothing is added to the names' route";
    size_t differing = 0;
    for (size_t i = 0; i < module.size(); ++i) differing += module[i] != got.after[i];
    EXPECT_LE(differing, 26 * c.lines.size()) << "only names change";
    EXPECT_NE(got.out.find("IT detected...\n\nplix fixture   Samples:   6   Pattern:   2   Orders:   4\n\nWorking... OK !!"),
              std::string::npos)
        << got.out;
    const StampRun again = stamp(got.after, c.lines);
    EXPECT_NE(again.out.find("Module is already stamped with these lines !"), std::string::npos) << again.out;
  }
}

// Too few blank names: the old text, its line ends kept, then the lines,
// behind four zero bytes at the end; the old message's bytes are zeroed.
TEST(ItStamper, TooFewBlankNamesPutTheLinesIntoTheMessage) {
  struct Case {
    const char* what;
    std::string message;
    std::string want;  // the new message without its NUL
  };
  const std::vector<Case> cases = {
      {"no message", "", "one\rtwo"},
      {"a message of CR lines", "old\rtext", "old\rtext\rone\rtwo"},
      {"a message of CR LF lines", "old\r\ntext\r\n", "old\r\ntext\r\none\r\ntwo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItSpec recipe;
    recipe.sample_names = names_of(6, {6});
    recipe.message = c.message;
    fixtures::ItLayout layout;
    const Bytes module = fixtures::build_it(recipe, &layout);
    const StampRun got = stamp(module, {"one", "two"});
    ASSERT_EQ(got.level, 0) << got.out;
    const Bytes& after = got.after;
    ASSERT_EQ(after.size(), module.size() + 4 + c.want.size() + 1);
    EXPECT_EQ(get32(after, 56), module.size() + 4);
    EXPECT_EQ(message_of(after), c.want + std::string(1, '\0'));
    EXPECT_EQ(after[46] & 1, 1) << "the message bit is set";
    EXPECT_EQ(names_in(after), names_in(module));
    for (size_t i = 0; i < module.size(); ++i) {
      const bool header_field = i == 46 || (i >= 54 && i < 60);
      const bool old_text = layout.message != 0 && i >= layout.message && i <= layout.message + c.message.size();
      if (old_text) {
        EXPECT_EQ(after[i], 0) << "old message byte " << i;
      } else if (!header_field) {
        ASSERT_EQ(after[i], module[i]) << "byte " << i;
      }
    }
    EXPECT_EQ(get32(after, module.size()), 0u) << "four zero bytes in front of the message";
    EXPECT_NE(stamp(after, {"one", "two"}).out.find("Module is already stamped with these lines !"), std::string::npos);
  }
}

// A message stamped once lies at the end; other lines go behind it in turn.
TEST(ItStamper, OtherLinesGoBehindTheStampedMessage) {
  ItSpec recipe;
  recipe.sample_names = names_of(6);
  recipe.message = "old";
  const Rerun runs = stamp_twice(kFile, fixtures::build_it(recipe), "IT", {"one"}, {"two"});
  ASSERT_EQ(runs.again.level, 0) << runs.again.out;
  EXPECT_EQ(message_of(runs.again.after), std::string("old\rone\rtwo") + '\0');
  EXPECT_EQ(runs.again.after.size(), runs.once.after.size() + 4 + 12);
}

// The old message's bytes are cleared only where no other part of the
// module lies: a message over the tables, a sample header, sample data or
// a pattern leaves the module refused.
TEST(ItStamper, AMessageOverOtherPartsOfTheModuleIsRefused) {
  ItSpec recipe;
  recipe.sample_names = names_of(6);
  recipe.message = "old text";
  fixtures::ItLayout layout;
  const Bytes module = fixtures::build_it(recipe, &layout);
  const uint32_t first_sample_data = get32(module, layout.sample_headers[0] + 72);
  const uint32_t first_pattern = get32(module, 192 + 4 + 4 * 6);
  struct Case {
    const char* what;
    uint32_t at;
    uint16_t length;
    bool stamped;
  };
  const std::vector<Case> cases = {
      {"where it is", layout.message, 9, true},
      {"up to the first sample header", layout.message, static_cast<uint16_t>(layout.sample_headers[0] - layout.message),
       true},
      {"into the first sample header", layout.message,
       static_cast<uint16_t>(layout.sample_headers[0] - layout.message + 1), false},
      {"over the tables", 192, 20, false},
      {"over a pattern's start", first_pattern, 4, false},
      {"inside sample data", first_sample_data + 10, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes odd = module;
    fixtures::put16(odd, 54, c.length);
    fixtures::put32(odd, 56, c.at);
    const StampRun got = stamp(odd, {"one"});
    if (c.stamped) {
      EXPECT_EQ(got.level, 0) << got.out;
    } else {
      expect_not_stamped(got, kFile, odd);
    }
  }
}

TEST(ItStamper, AMessageOfMoreThan8000BytesIsRefused) {
  ItSpec recipe;
  recipe.sample_names = names_of(6);
  recipe.message = std::string(7995, 'm');  // with "\r", the lines and the NUL: 8,004
  const Bytes module = fixtures::build_it(recipe);
  expect_not_stamped(stamp(module, {"one", "two"}), kFile, module);
  recipe.message = std::string(7980, 'm');  // with the line ends and the NUL: 7,988
  EXPECT_EQ(stamp(fixtures::build_it(recipe), {"one", "two"}).level, 0);
}

TEST(ItStamper, MptmModulesAreLeftAlone) {
  ItSpec recipe;
  recipe.version = 0x0891;
  const Bytes module = fixtures::build_it(recipe);
  const StampRun got = stamp(module, {"one"});
  EXPECT_TRUE(got.after == module);
  EXPECT_NE(got.out.find("File-Type unknown"), std::string::npos) << got.out;
}

}  // namespace
}  // namespace plix::testing
