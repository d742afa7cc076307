#include "dos/dos_names.h"

#include <gtest/gtest.h>

namespace plix {
namespace {

TEST(DosNamesUpper, ChangesOnlyTheLettersAToZ) {
  EXPECT_EQ(dos_upper("song.mod"), "SONG.MOD");
  EXPECT_EQ(dos_upper("MiXeD_1$~!"), "MIXED_1$~!");
  EXPECT_EQ(dos_upper("\x84\x94\xe4z"), "\x84\x94\xe4Z");  // no code-page folding
}

struct NameCase {
  const char* name;
  bool valid;
};

// Test names stay plain ASCII.
void PrintTo(const NameCase& c, std::ostream* os) {
  if (*c.name == '\0') *os << "(empty)";
  for (const char* p = c.name; *p; ++p) {
    const unsigned char b = static_cast<unsigned char>(*p);
    if (b > ' ' && b < 0x7F) {
      *os << *p;
    } else {
      *os << "\\x" << std::hex << int{b} << std::dec;
    }
  }
}

class DosNamesValid : public ::testing::TestWithParam<NameCase> {};

TEST_P(DosNamesValid, FollowsTheEightThreeRules) {
  EXPECT_EQ(is_valid_83_name(GetParam().name), GetParam().valid) << '"' << GetParam().name << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Names, DosNamesValid,
    ::testing::Values(NameCase{"A", true}, NameCase{"SONG.MOD", true}, NameCase{"song.mod", true},
                      NameCase{"ABCDEFGH.XYZ", true}, NameCase{"NOEXT", true}, NameCase{"A.B", true},
                      NameCase{"PLIX$$$.TMP", true}, NameCase{"PLIXTMP.$$$", true},
                      NameCase{"~1-_!@#%.&'(", true}, NameCase{"", false}, NameCase{".", false},
                      NameCase{"..", false}, NameCase{".MOD", false}, NameCase{"SONG.", false},
                      NameCase{"ABCDEFGHI", false}, NameCase{"ABCDEFGHI.MOD", false},
                      NameCase{"SONG.MODX", false}, NameCase{"A.B.C", false}, NameCase{"MY SONG", false},
                      NameCase{"SONG.M D", false}, NameCase{"SONG\t", false}, NameCase{"\x7f", false},
                      NameCase{"\x80.MOD", false}, NameCase{"caf\xc3\xa9", false},
                      NameCase{"A\"B", false}, NameCase{"A*", false}, NameCase{"A+B", false},
                      NameCase{"A,B", false}, NameCase{"A/B", false}, NameCase{"A:B", false},
                      NameCase{"A;B", false}, NameCase{"A<B", false}, NameCase{"A=B", false},
                      NameCase{"A>B", false}, NameCase{"A?", false}, NameCase{"A[B", false},
                      NameCase{"A\\B", false}, NameCase{"A]B", false}, NameCase{"A|B", false},
                      NameCase{"SONG.M|D", false}));

struct MatchCase {
  const char* pattern;
  const char* name;
  bool match;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.pattern << " vs " << c.name; }

class DosNamesWildcard : public ::testing::TestWithParam<MatchCase> {};

TEST_P(DosNamesWildcard, MatchesAsDosDoes) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(dos_wildcard_match(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, DosNamesWildcard,
    ::testing::Values(
        // "*.*" takes every name, with or without an extension.
        MatchCase{"*.*", "SONG.MOD", true}, MatchCase{"*.*", "README", true},
        // "*" alone leaves the extension blank: names without one only.
        MatchCase{"*", "README", true}, MatchCase{"*", "SONG.MOD", false},
        MatchCase{"*.", "README", true}, MatchCase{"*.", "SONG.MOD", false},
        MatchCase{"*.MOD", "SONG.MOD", true}, MatchCase{"*.MOD", "SONG.XM", false},
        MatchCase{"*.MOD", "SONG", false}, MatchCase{"SONG.*", "SONG", true},
        MatchCase{"SONG.*", "SONG.XM", true}, MatchCase{"SONG.*", "SONGS.XM", false},
        // '?' matches any character or the end of its part.
        MatchCase{"SONG?.MOD", "SONG.MOD", true}, MatchCase{"SONG?.MOD", "SONG1.MOD", true},
        MatchCase{"SONG?.MOD", "SONG12.MOD", false}, MatchCase{"?.M??", "A.M", true},
        MatchCase{"?.M??", "AB.MOD", false}, MatchCase{"????????.???", "ABCDEFGH.XYZ", true},
        MatchCase{"A?C", "AC", false},
        // '*' fills the rest of its part; what follows it there is ignored.
        MatchCase{"A*B", "AXYZ", true}, MatchCase{"A*B", "ABBB", true}, MatchCase{"A*B", "XB", false},
        MatchCase{"A*B", "A.B", false}, MatchCase{"*A.MOD", "SONG.MOD", true},
        MatchCase{"S*.M*X", "SONG.MOD", true},
        // Too long a part is cut to its field.
        MatchCase{"ABCDEFGHIJ.MODULE", "ABCDEFGH.MOD", true},
        // An empty name part matches no name.
        MatchCase{".*", "SONG.MOD", false}, MatchCase{".*", "README", false},
        // Letters compare in upper case.
        MatchCase{"song.mod", "SONG.MOD", true}, MatchCase{"*.mod", "song.MOD", true},
        // The directory's own entries.
        MatchCase{"*.*", ".", true}, MatchCase{"*.*", "..", true}, MatchCase{"*", "..", true},
        MatchCase{".", ".", true}, MatchCase{".", "..", false}, MatchCase{"*.MOD", ".", false},
        // Names that are not 8.3 never match.
        MatchCase{"*.*", "LONGFILENAME.MOD", false}, MatchCase{"*.*", "A.B.C", false}));

class DosNamesLongName : public ::testing::TestWithParam<MatchCase> {};

TEST_P(DosNamesLongName, MatchesEachPartWholeAtTheLastDot) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(long_name_match(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, DosNamesLongName,
    ::testing::Values(
        // Nothing is cut to 8.3, and letters compare in upper case.
        MatchCase{"CINDERELLA*.MOD", "Cinderella Song.mod", true},
        MatchCase{"CINDERELLA*.MOD", "cinderella.MOD", true}, MatchCase{"CINDERELLA*.MOD", "Cinder.mod", false},
        MatchCase{"CINDERELLA*.MOD", "Cinderella Song.mod.bak", false},
        MatchCase{"*SONG*.XM", "Ballz Song (remix).xm", true}, MatchCase{"BALLZ SONG.XM", "Ballz Song.xm", true},
        MatchCase{"*.MODULE", "a.module", true}, MatchCase{"*.MODULE", "a.mod", false},
        // The extension is what follows the last dot; '*' runs over dots
        // inside a part.
        MatchCase{"*.MOD", "v1.2 final.mod", true}, MatchCase{"*.TAR.GZ", "songs.tar.gz", true},
        MatchCase{"SONGS.*", "songs.tar.gz", false}, MatchCase{"*S.*", "songs.tar.gz", false},
        MatchCase{"*.*", "songs.tar.gz", true},
        // "*.*" takes every name; a name without extension matches a pattern
        // part "*" or nothing.
        MatchCase{"*.*", "README", true}, MatchCase{"*.*", ".hidden", true}, MatchCase{"README.*", "readme", true},
        MatchCase{"*", "readme", true}, MatchCase{"*", "read.me", false}, MatchCase{"*.", "readme", true},
        MatchCase{"*.", "read.me", false},
        // '?' is exactly one character; a UTF-8 character counts once.
        MatchCase{"SONG?.MOD", "song1.mod", true}, MatchCase{"SONG?.MOD", "song.mod", false},
        MatchCase{"M?LLER.MOD", "M\xc3\xbcller.mod", true}, MatchCase{"M??LLER.MOD", "M\xc3\xbcller.mod", false},
        MatchCase{"*?LLER.MOD", "\xc3\xbcller.mod", true}, MatchCase{"M\xc3\xbc*", "M\xc3\xbcller", true},
        // A byte that is no UTF-8 is one character.
        MatchCase{"?.MOD", "\xfc.mod", true},
        // Only a to z fold: other letters compare as they are.
        MatchCase{"M\xc3\x9c*", "M\xc3\xbcller", false}));

// A wildcard pattern takes a file by its DOS name or by its host name; one
// without wildcards names a DOS name.
TEST(DosNamesPattern, TakesTheDosNameOrTheHostName) {
  EXPECT_TRUE(pattern_matches("CINDERELLA*.MOD", "CINDER~1.MOD", "Cinderella Song.mod"));
  EXPECT_TRUE(pattern_matches("CINDER*.MOD", "CINDER~1.MOD", "Cinderella Song.mod"));
  EXPECT_TRUE(pattern_matches("CINDER~1.MOD", "CINDER~1.MOD", "Cinderella Song.mod"));
  EXPECT_FALSE(pattern_matches("CINDERELLA*.XM", "CINDER~1.MOD", "Cinderella Song.mod"));
  EXPECT_FALSE(pattern_matches("CINDERELLA SONG.MOD", "CINDER~1.MOD", "Cinderella Song.mod"));
  // The DOS rules still hold for the DOS name: '?' matches the end, the
  // name is cut to 8.3.
  EXPECT_TRUE(pattern_matches("SONG?.MOD", "SONG.MOD", "song.mod"));
  EXPECT_TRUE(pattern_matches("ABCDEFGHIJ*.MOD", "ABCDEFGH.MOD", "abcdefgh.mod"));
}

// The parts as a file operand is split (its cases are in
// command_line_test.cc), but nothing cut: a host name in the dry run's
// paths keeps its whole stem and extension.
TEST(DosNamesParts, NothingIsCut) {
  const NameParts long_name = name_parts("MODS/Long Song Name.module");
  EXPECT_EQ(long_name.dir, "MODS/");
  EXPECT_EQ(long_name.name, "Long Song Name");
  EXPECT_EQ(long_name.ext, ".module");
  const NameParts folder = name_parts("PLIXTMP.$$$\\");
  EXPECT_EQ(folder.dir, "PLIXTMP.$$$\\");
  EXPECT_EQ(folder.name + folder.ext, "");
  EXPECT_EQ(name_parts("SONG.").ext, ".");
}

TEST(DosNamesWildcards, AreTheStarAndTheQuestionMark) {
  EXPECT_TRUE(has_wildcard("*.MOD"));
  EXPECT_TRUE(has_wildcard("SONG?.MOD"));
  EXPECT_TRUE(has_wildcard("DIR\\*"));
  EXPECT_FALSE(has_wildcard("SONG.MOD"));
  EXPECT_FALSE(has_wildcard("[A-Z].MOD"));
  EXPECT_FALSE(has_wildcard(""));
}

}  // namespace
}  // namespace plix
