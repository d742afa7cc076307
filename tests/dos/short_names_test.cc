#include "dos/short_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "dos/dos_names.h"

namespace plix {
namespace {

// Entries written as host names; a leading '@' marks one the search does
// not show (a link, a device).
std::vector<DirectoryNames::Entry> entries_of(const std::vector<std::string>& names) {
  std::vector<DirectoryNames::Entry> out;
  for (const std::string& n : names) {
    const bool hidden = !n.empty() && n[0] == '@';
    out.push_back({hidden ? n.substr(1) : n, !hidden});
  }
  return out;
}

using Shown = std::vector<std::pair<std::string, std::string>>;  // DOS name, host name

Shown shown(const DirectoryNames& names) {
  Shown out;
  for (const DirectoryNames::Reported& r : names.reported()) {
    const std::string dos(names.dos_name(r).view());
    const std::string host(names.host_name(r));
    EXPECT_EQ(names.alias(r), dos != dos_upper(host)) << dos;
    EXPECT_EQ(names.reported_as(dos).value_or(""), host) << dos;
    EXPECT_EQ(names.dos_name_of(host), dos) << host;
    out.emplace_back(dos, host);
  }
  return out;
}

TEST(ShortNames, CleanAPart) {
  const std::pair<const char*, const char*> table[] = {
      {"Ballz Song", "BALLZSONG"},
      {"a.b c.d", "ABCD"},
      {"x+y,z;w=v[1]", "X_Y_Z_W_V_1_"},
      {"a\"*/:<>?\\|b", "A_________B"},
      {"tab\there\x7f", "TAB_HERE_"},
      {"~!#$%&'()-@^_`{}", "~!#$%&'()-@^_`{}"},
      {"caf\xc3\xa9", "CAF_"},                  // two bytes, one character
      {"\xe2\x82\xac" "5", "_5"},               // three bytes
      {"\xf0\x9f\x8e\xb5" "x", "_X"},           // four bytes
      {"\xc3", "_"},                            // cut short
      {"\xe2\x82" "a", "__A"},                  // cut short before a letter
      {"\xc0\xaf", "__"},                       // overlong
      {"\xed\xa0\x80", "___"},                  // surrogate
      {"\xf4\x90\x80\x80", "____"},             // past U+10FFFF
      {"\xff\xfe", "__"},
      {"", ""},
  };
  for (const auto& [part, cleaned] : table) EXPECT_EQ(alias_clean(part), cleaned) << part;
}

TEST(ShortNames, SplitAtTheLastDot) {
  const std::pair<const char*, std::pair<const char*, const char*>> table[] = {
      {"Ballz Song.xm", {"Ballz Song", "xm"}}, {"a.b.c", {"a.b", "c"}}, {".hidden", {".hidden", ""}},
      {".hidden.bak", {".hidden", "bak"}},     {"song.", {"song", ""}}, {"..mod", {".", "mod"}},
      {"readme", {"readme", ""}},
  };
  for (const auto& [name, parts] : table) {
    const HostNameParts split = split_host_name(name);
    EXPECT_EQ(split.stem, parts.first) << name;
    EXPECT_EQ(split.ext, parts.second) << name;
  }
}

TEST(ShortNames, NamePartsFitEightCharacters) {
  const std::pair<std::pair<const char*, uint32_t>, const char*> table[] = {
      {{"BALLZS", 1}, "BALLZS~1"}, {{"BALLZS", 9}, "BALLZS~9"},   {{"BALLZS", 10}, "BALLZ~10"},
      {{"AB", 10}, "AB~10"},       {{"BALLZS", 123}, "BALL~123"}, {{"_", 999999}, "_~999999"},
      {{"_", 1000000}, ""},
  };
  for (const auto& [in, part] : table) EXPECT_EQ(alias_name_part(in.first, in.second), part) << in.first << in.second;
  EXPECT_EQ(alias_basis("Ballz Song"), "BALLZS");
  EXPECT_EQ(alias_basis("ab"), "AB");
  EXPECT_EQ(alias_basis(" ..."), "_");
}

struct DirCase {
  const char* what;
  std::vector<std::string> entries;
  Shown expected;
};

void PrintTo(const DirCase& c, std::ostream* os) { *os << c.what; }

class ShortNamesDirectory : public ::testing::TestWithParam<DirCase> {};

TEST_P(ShortNamesDirectory, ShowsEveryFileUnderOneName) {
  AliasParts parts;
  const DirectoryNames names(&parts, entries_of(GetParam().entries));
  EXPECT_EQ(shown(names), GetParam().expected);
}

// Ten stems of one basis each, whose tenth numbers shorten to one part.
std::vector<std::string> two_bases() {
  std::vector<std::string> out;
  const char* five[] = {" abcde", "a bcde", "ab cde", "abc de", "abcd e", "abcde ", "a b cde", "a bc de", "a bcd e",
                        "a bcde "};
  for (const char* stem : five) out.push_back(std::string(stem) + ".x");
  for (int i = 0; i < 10; ++i) out.push_back("abcdef " + std::to_string(i) + ".y");
  return out;
}

Shown two_bases_shown() {
  Shown out;
  const char* five[] = {" abcde", "a b cde", "a bc de", "a bcd e", "a bcde", "a bcde ", "ab cde", "abc de", "abcd e",
                        "abcde "};
  for (int i = 0; i < 10; ++i) {
    out.emplace_back("ABCDE~" + std::to_string(i + 1) + ".X", std::string(five[i]) + ".x");
  }
  for (int i = 0; i < 10; ++i) {
    out.emplace_back((i < 9 ? "ABCDEF~" + std::to_string(i + 1) : std::string("ABCDE~11")) + ".Y",
                     "abcdef " + std::to_string(i) + ".y");
  }
  std::sort(out.begin(), out.end());
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortNamesDirectory,
    ::testing::Values(
        DirCase{"long names", {"Ballz Song.xm", "ballz-data_finalman-quickie.xm", "My Mods", "song.flac"},
                {{"BALLZ-~1.XM", "ballz-data_finalman-quickie.xm"},
                 {"BALLZS~1.XM", "Ballz Song.xm"},
                 {"MYMODS~1", "My Mods"},
                 {"SONG~1.FLA", "song.flac"}}},
        DirCase{"dots", {"a.b.c", ".hidden", "....mod", "x.\xc3\xa9t\xc3\xa9"},
                {{"AB~1.C", "a.b.c"}, {"HIDDEN~1", ".hidden"}, {"X~1._T_", "x.\xc3\xa9t\xc3\xa9"}, {"_~1.MOD", "....mod"}}},
        DirCase{"8.3 names as they are", {"song.mod", "README", "a~1.b"},
                {{"A~1.B", "a~1.b"}, {"README", "README"}, {"SONG.MOD", "song.mod"}}},
        DirCase{"one stem shares its part", {"Ballz Song.xm", "Ballz Song.bak"},
                {{"BALLZS~1.BAK", "Ballz Song.bak"}, {"BALLZS~1.XM", "Ballz Song.xm"}}},
        DirCase{"stems of a basis count in byte order of the stems",
                {"Ballz Song two.mod", "Ballz Song.xm", "Ballzsong two.mod"},
                {{"BALLZS~1.XM", "Ballz Song.xm"},
                 {"BALLZS~2.MOD", "Ballz Song two.mod"},
                 {"BALLZS~3.MOD", "Ballzsong two.mod"}}},
        DirCase{"case variants", {"song.mod", "SONG.MOD", "Song.mod"},
                {{"SONG.MOD", "SONG.MOD"}, {"SONG~1.MOD", "Song.mod"}, {"SONG~2.MOD", "song.mod"}}},
        DirCase{"a real name", {"Ballz Song.xm", "BALLZS~1.XM"},
                {{"BALLZS~1.XM", "BALLZS~1.XM"}, {"BALLZS~2.XM", "Ballz Song.xm"}}},
        DirCase{"a real name part", {"Ballz Song.xm", "ballzs~1", "ballzs~2.txt"},
                {{"BALLZS~1", "ballzs~1"}, {"BALLZS~2.TXT", "ballzs~2.txt"}, {"BALLZS~3.XM", "Ballz Song.xm"}}},
        DirCase{"a link's name is real", {"Ballz Song.xm", "@BALLZS~1.XM", "@Long Link.mod"},
                {{"BALLZS~2.XM", "Ballz Song.xm"}}},
        DirCase{"a link takes the name from a later file", {"@Dup.mod", "dup.mod"}, {{"DUP~1.MOD", "dup.mod"}}},
        DirCase{"two bases alike at ten", two_bases(), two_bases_shown()},
        DirCase{"files of a stem whose extensions clean alike", {"Ballz Song.xm", "Ballz Song.XM", "x.abcd", "x.abce"},
                {{"BALLZS~1.XM", "Ballz Song.XM"},
                 {"BALLZS~2.XM", "Ballz Song.xm"},
                 {"X~1.ABC", "x.abcd"},
                 {"X~2.ABC", "x.abce"}}}));

TEST(ShortNames, NumbersTenAndOnShortenTheBasis) {
  std::vector<std::string> files;
  for (int i = 0; i < 12; ++i) files.push_back("Ballz Song " + std::string(1, static_cast<char>('a' + i)) + ".xm");
  AliasParts parts;
  const DirectoryNames names(&parts, entries_of(files));
  EXPECT_EQ(names.dos_name_of(files[0]), "BALLZS~1.XM");
  EXPECT_EQ(names.dos_name_of(files[8]), "BALLZS~9.XM");
  EXPECT_EQ(names.dos_name_of(files[9]), "BALLZ~10.XM");
  EXPECT_EQ(names.dos_name_of(files[11]), "BALLZ~12.XM");
}

TEST(ShortNames, AliasesStayWhileTheDirectoryChanges) {
  AliasParts parts;
  DirectoryNames names(&parts, entries_of({"Ballzsong two.mod", "Ballz Song.xm"}));
  EXPECT_EQ(shown(names), (Shown{{"BALLZS~1.XM", "Ballz Song.xm"}, {"BALLZS~2.MOD", "Ballzsong two.mod"}}));
  names.remove("Ballz Song.xm");
  names.add("Ballzs Aaa.mod", true);  // sorts first, but a stem once numbered keeps its number
  names.add("Ballz Song.bak", true);
  const Shown after{{"BALLZS~1.BAK", "Ballz Song.bak"},
                    {"BALLZS~2.MOD", "Ballzsong two.mod"},
                    {"BALLZS~3.MOD", "Ballzs Aaa.mod"}};
  EXPECT_EQ(shown(names), after);
  // Read again from the host: the same aliases.
  const DirectoryNames again(&parts, entries_of({"Ballzs Aaa.mod", "Ballz Song.bak", "Ballzsong two.mod"}));
  EXPECT_EQ(shown(again), after);
}

TEST(ShortNames, ANewRealNameMovesTheAliasOffIt) {
  AliasParts parts;
  DirectoryNames names(&parts, entries_of({"Ballz Song.xm", "Ballz Song.mod", "Ballzsong two.mod"}));
  names.add("BALLZS~1.TXT", true);
  EXPECT_EQ(shown(names), (Shown{{"BALLZS~1.TXT", "BALLZS~1.TXT"},
                                 {"BALLZS~2.MOD", "Ballzsong two.mod"},
                                 {"BALLZS~3.MOD", "Ballz Song.mod"},
                                 {"BALLZS~3.XM", "Ballz Song.xm"}}));
  names.remove("BALLZS~1.TXT");  // a number once moved away from stays free for new stems
  names.add("Ballzsong three.mod", true);
  EXPECT_EQ(names.dos_name_of("Ballzsong three.mod"), "BALLZS~1.MOD");
}

TEST(ShortNames, TheFirstSpellingOwnsTheName) {
  AliasParts parts;
  DirectoryNames names(&parts, entries_of({"song.mod"}));
  names.add("SONG.MOD", true);
  EXPECT_EQ(shown(names), (Shown{{"SONG.MOD", "SONG.MOD"}, {"SONG~1.MOD", "song.mod"}}));
  names.remove("SONG.MOD");
  EXPECT_EQ(shown(names), (Shown{{"SONG.MOD", "song.mod"}}));
  EXPECT_EQ(*names.first_spelling("SONG.MOD"), "song.mod");
  names.add("Long Name.mod", true);
  EXPECT_EQ(*names.first_spelling("LONG NAME.MOD"), "Long Name.mod");  // case variants of any name
  EXPECT_FALSE(names.reported_as("LONG NAME.MOD"));
}

struct NewCase {
  std::vector<std::string> entries;
  const char* asked;
  bool of_stem;
  const char* name;     // "" when it cannot be made
  bool pinned = false;  // shown under the alias only because it keeps it
};

void PrintTo(const NewCase& c, std::ostream* os) { *os << c.asked << " beside " << c.entries[0]; }

class ShortNamesNew : public ::testing::TestWithParam<NewCase> {};

TEST_P(ShortNamesNew, AnAliasPartMakesTheLongStem) {
  AliasParts parts;
  const DirectoryNames names(&parts, entries_of(GetParam().entries));
  const DirectoryNames::NewName made = names.new_name_for(GetParam().asked);
  EXPECT_EQ(made.of_stem, GetParam().of_stem);
  EXPECT_EQ(made.name, GetParam().name);
  EXPECT_EQ(made.pin, GetParam().pinned);
  if (!made.name.empty() && !made.pin) {
    EXPECT_TRUE(names.reports_new_as(made.name, GetParam().asked));
  }
}

TEST(ShortNames, ANamePinnedToItsAliasLeavesItsOwnNameFree) {
  AliasParts parts;
  DirectoryNames names(&parts, entries_of({"song.mod", "SONG.MOD"}));
  const DirectoryNames::NewName made = names.new_name_for("SONG~1.BAK");
  ASSERT_TRUE(made.pin);
  names.pin(made.name, "SONG~1.BAK");
  names.add("song.bak", true);
  EXPECT_EQ(names.dos_name_of("song.bak"), "SONG~1.BAK");
  EXPECT_EQ(*names.aliased("SONG~1.BAK"), "song.bak");
  // SONG.BAK, the backup of SONG.MOD, is still to be made, and then is itself.
  EXPECT_FALSE(names.first_spelling("SONG.BAK"));
  EXPECT_FALSE(names.reported_as("SONG.BAK"));
  names.add("SONG.BAK", true);
  EXPECT_EQ(names.dos_name_of("SONG.BAK"), "SONG.BAK");
  EXPECT_EQ(names.dos_name_of("song.bak"), "SONG~1.BAK");
  // The pin outlasts a fresh reading of the directory.
  const DirectoryNames again(&parts, entries_of({"song.mod", "SONG.MOD", "song.bak", "SONG.BAK"}));
  EXPECT_EQ(again.dos_name_of("song.bak"), "SONG~1.BAK");
  EXPECT_EQ(again.dos_name_of("SONG.BAK"), "SONG.BAK");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortNamesNew,
    ::testing::Values(NewCase{{"Ballz Song.xm"}, "BALLZS~1.BAK", true, "Ballz Song.bak"},
                      NewCase{{"Ballz Song.XM"}, "BALLZS~1.BAK", true, "Ballz Song.BAK"},
                      NewCase{{"Ballz Song.xm", "Ballz Song.MOD"}, "BALLZS~1.BAK", true, "Ballz Song.BAK"},
                      NewCase{{"ballz song.669"}, "BALLZS~1.BAK", true, "ballz song.bak"},
                      NewCase{{"BALLZ SONG.669"}, "BALLZS~1.BAK", true, "BALLZ SONG.BAK"},
                      NewCase{{"ballz song"}, "BALLZS~1.BAK", true, "ballz song.bak"},
                      NewCase{{"@Ballz Song.MOD", "Ballz Song.xm"}, "BALLZS~1.BAK", true, "Ballz Song.bak"},
                      NewCase{{"Ballz Song.xm"}, "BALLZS~1", true, "Ballz Song"},
                      NewCase{{"Ballz Song.xm"}, "BALLZS~2.BAK", false, ""},
                      NewCase{{"Ballz Song.xm"}, "SONG.BAK", false, ""},
                      NewCase{{"Ballz Song.xm", "@Ballz Song.bak"}, "BALLZS~1.BAK", true, ""},  // a link is there
                      // song.bak would be SONG.BAK: it keeps the alias asked for.
                      NewCase{{"song.mod", "SONG.MOD"}, "SONG~1.BAK", true, "song.bak", true},
                      NewCase{{"song.mod", "SONG.MOD", "SONG.BAK"}, "SONG~1.BAK", true, "song.bak"},
                      NewCase{{"a.b.c"}, "AB~1", true, "a.b", true}));  // "a.b" would be A.B

TEST(ShortNames, AStemKeepsItsPartAfterItsFilesGo) {
  AliasParts parts;
  DirectoryNames names(&parts, entries_of({"ballz song.xm"}));
  names.remove("ballz song.xm");
  EXPECT_EQ(names.new_name_for("BALLZS~1.BAK").name, "ballz song.bak");
  names.add("ballz song.bak", true);
  EXPECT_EQ(names.dos_name_of("ballz song.bak"), "BALLZS~1.BAK");
}

TEST(ShortNames, PartsAndPinsTravelAsLines) {
  AliasParts parts;
  DirectoryNames names(&parts, entries_of({"Ballz Song.xm", "Ballz Song.XM", "song.mod", "SONG.MOD", "tab\tand\nline.mod"}));
  names.pin("song.bak", "SONG~1.BAK");
  std::string text;
  parts.write_to(&text);
  AliasParts copy;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    copy.read_line(std::string_view(text).substr(start, end - start));
  }
  // Read back, the parts give every file the alias it had.
  const DirectoryNames again(&copy, entries_of({"Ballz Song.xm", "Ballz Song.XM", "song.mod", "SONG.MOD", "tab\tand\nline.mod"}));
  for (const char* name : {"Ballz Song.xm", "Ballz Song.XM", "song.mod", "tab\tand\nline.mod"}) {
    EXPECT_EQ(again.dos_name_of(name), names.dos_name_of(name)) << name;
  }
  ASSERT_NE(copy.pin_of("song.bak"), nullptr);
  EXPECT_EQ(*copy.pin_of("song.bak"), "SONG~1.BAK");
  // Lines that do not parse change nothing.
  AliasParts hostile;
  for (const char* line : {"", "S", "S\tstem", "S\tstem\tNOT AN ALIAS", "X\ta\tA~1", "S\t\tA~1", "S\ta\tb\tc"}) {
    hostile.read_line(line);
  }
  std::string nothing;
  hostile.write_to(&nothing);
  EXPECT_EQ(nothing, "");
}

}  // namespace
}  // namespace plix
namespace plix {
namespace {

std::string numbered(const char* stem, int n, const char* ext) {
  return std::string(stem) + " " + std::to_string(n) + ext;
}

// What each name is shown as, and what each DOS name stands for.
void expect_same_view(const DirectoryNames& a, const DirectoryNames& b, const std::vector<std::string>& names,
                      const char* what) {
  EXPECT_EQ(shown(a), shown(b)) << what;
  for (const std::string& name : names) {
    EXPECT_EQ(a.has(name), b.has(name)) << what << ": " << name;
    EXPECT_EQ(a.dos_name_of(name), b.dos_name_of(name)) << what << ": " << name;
    EXPECT_EQ(a.first_spelling(dos_upper(name)), b.first_spelling(dos_upper(name))) << what << ": " << name;
  }
}

// A listing changed name by name shows what one read afresh (with the same
// parts) shows: while its block of names grows under the records, while
// names go and come back, and after the records of those gone are packed.
struct ChangeCase {
  const char* what;
  int listed;   // long names read with the directory, with an 8.3 name beside every third
  int added;    // then added one by one, the same way
  int removed;  // then removed from the first on
  int back;     // then added again
  int fresh;    // then new names added: one after many removed packs the records
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.what; }

class ShortNamesChanges : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ShortNamesChanges, AChangedListingShowsWhatAFreshOneShows) {
  const ChangeCase& c = GetParam();
  std::vector<std::string> all;
  for (int i = 0; i < c.listed + c.added; ++i) {
    all.push_back(numbered("Ballz Song", i, ".mod"));
    if (i % 3 == 0) all.push_back("SONG" + std::to_string(i % 1000) + (i % 2 == 0 ? ".xm" : ".XM"));
  }
  AliasParts parts;
  const std::vector<std::string> first(all.begin(), all.begin() + c.listed);
  DirectoryNames names(&parts, entries_of(first));
  for (size_t i = first.size(); i < all.size(); ++i) names.add(all[i], true);
  std::vector<std::string> there(all.begin(), all.end());
  for (int i = 0; i < c.removed; ++i) names.remove(all[i]);
  for (int i = 0; i < c.back; ++i) names.add(all[i], true);
  there.erase(there.begin() + c.back, there.begin() + c.removed);
  for (int i = 0; i < c.fresh; ++i) {
    const std::string name = numbered("New Song", i, i % 2 == 0 ? ".mod" : "");
    names.add(name, true);
    there.push_back(name);
    all.push_back(name);
  }
  const DirectoryNames fresh(&parts, entries_of(there));
  expect_same_view(names, fresh, all, c.what);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortNamesChanges,
    ::testing::Values(ChangeCase{"grown", 3, 400, 0, 0, 0},
                      ChangeCase{"gone and back", 50, 0, 30, 20, 5},
                      // More gone than there: the records are packed at the next new name.
                      ChangeCase{"packed", 100, 2400, 2000, 0, 3},
                      ChangeCase{"back, then packed", 2500, 0, 2200, 300, 40}));

// The parts a folder's real 8.3 names hold are skipped, whichever comes
// first: the number goes on to the next one free.
struct ChainCase {
  std::vector<std::string> entries;
  std::vector<std::pair<std::string, std::string>> aliases;  // host name, alias
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.entries[0]; }

class ShortNamesChains : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ShortNamesChains, ARealNameSendsTheNumberOn) {
  AliasParts parts;
  const DirectoryNames names(&parts, entries_of(GetParam().entries));
  for (const auto& [name, alias] : GetParam().aliases) EXPECT_EQ(names.dos_name_of(name), alias) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortNamesChains,
    ::testing::Values(ChainCase{{"BALLZS~1.MOD", "BALLZS~2", "Ballz Song.mod", "Ballz Tune.mod"},
                                {{"Ballz Song.mod", "BALLZS~3.MOD"}, {"Ballz Tune.mod", "BALLZT~1.MOD"}}},
                      ChainCase{{"Ballz Song.mod", "ballzs~1.txt", "Ballzsong two.mod", "BALLZS~3.X"},
                                {{"Ballz Song.mod", "BALLZS~2.MOD"}, {"Ballzsong two.mod", "BALLZS~4.MOD"}}},
                      // One stem shows its alias on two files; the third file of it takes its own.
                      ChainCase{{"a b.mod", "a b.MOD", "a b.m", "AB~2.MOD"},
                                {{"a b.MOD", "AB~1.MOD"}, {"a b.mod", "AB~3.MOD"}, {"a b.m", "AB~1.M"}}}));

}  // namespace
}  // namespace plix
