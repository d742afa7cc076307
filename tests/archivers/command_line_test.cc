/*
 * Checks how an archiver's command line is taken apart: words are sorted into switches and
 * operands, switches are compared in any case, operands are divided into archive, target and
 * masks, and a path is tested for an extension. The first test goes through split, which builds an
 * argv as main would get it; the others call their functions directly.
 */
#include "archivers/command_line.h"

#include <gtest/gtest.h>

namespace plix::archivers {
namespace {

using Strings = std::vector<std::string>;

// argv points into args, so the program's name is inserted before the pointers are taken. Reading
// starts at index 1, past that name.
Arguments split(Strings args, bool slash_switches) {
  args.insert(args.begin(), "PROGRAM");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return split_arguments(static_cast<int>(argv.size()), argv.data(), 1, slash_switches);
}

TEST(ArchiverArguments, AreSwitchesOrOperands) {
  // "/N" is a switch just where slash_switches is set, and even then "/MODS/PLIXARC.$$$" stays a
  // path. A lone "-" is an operand.
  const struct {
    Strings args;
    bool slash_switches;
    Strings switches;
    Strings operands;
  } table[] = {
      {{"-ja1", "-y", "DIR/PLIXARC.$$$", "PLIXTMP.$$$/", "*.*"}, false, {"-ja1", "-y"}, {"DIR/PLIXARC.$$$", "PLIXTMP.$$$/", "*.*"}},
      {{"/MODS/PLIXARC.$$$", "/N"}, false, {}, {"/MODS/PLIXARC.$$$", "/N"}},
      {{"/MODS/PLIXARC.$$$", "*.*", "PLIXTMP.$$$", "/N"}, true, {"/N"}, {"/MODS/PLIXARC.$$$", "*.*", "PLIXTMP.$$$"}},
      {{"/PLIXARC.$$$", "/N"}, true, {"/N"}, {"/PLIXARC.$$$"}},  // a dot makes a path
      {{"-", "=COMMENT.TXT"}, false, {}, {"-", "=COMMENT.TXT"}},
  };
  for (const auto& row : table) {
    const Arguments a = split(row.args, row.slash_switches);
    EXPECT_EQ(a.switches, row.switches);
    EXPECT_EQ(a.operands, row.operands);
  }
}

TEST(ArchiverArguments, SwitchesCompareInAnyCase) {
  EXPECT_TRUE(switch_is("-JA1", "-ja1"));
  EXPECT_TRUE(switch_is("/n", "/N"));
  // Whole switches are compared, not their beginnings.
  EXPECT_FALSE(switch_is("-ja", "-ja1"));
  EXPECT_TRUE(all_known({"-Y", "-e"}, {"-y", "-e", "-jm"}));
  EXPECT_FALSE(all_known({"-y", "-hcRM"}, {"-y"}));
  EXPECT_TRUE(all_known({}, {}));
}

TEST(ArchiverArguments, UnpackOperandsNameArchiveTargetAndMasks) {
  // The target is known by its closing slash, before or after the masks; two of them are refused,
  // and so is a line without an archive.
  const struct {
    Strings operands;
    bool ok;
    std::string archive;
    std::string target;
    Strings masks;
  } table[] = {
      {{"DIR/PLIXARC.$$$", "PLIXTMP.$$$/", "*.*"}, true, "DIR/PLIXARC.$$$", "PLIXTMP.$$$/", {"*.*"}},
      {{"PLIXARC.$$$", "*.*", "PLIXTMP.$$$/"}, true, "PLIXARC.$$$", "PLIXTMP.$$$/", {"*.*"}},
      {{"A.ZIP"}, true, "A.ZIP", "", {}},
      {{"A.ZIP", "*.MOD", "*.XM"}, true, "A.ZIP", "", {"*.MOD", "*.XM"}},
      {{"A.ZIP", "ONE/", "TWO/"}, false, "", "", {}},
      {{}, false, "", "", {}},
  };
  for (const auto& row : table) {
    std::string archive;
    std::string target;
    Strings masks;
    EXPECT_EQ(take_unpack_operands(row.operands, &archive, &target, &masks), row.ok);
    if (!row.ok) continue;
    EXPECT_EQ(archive, row.archive);
    EXPECT_EQ(target, row.target);
    EXPECT_EQ(masks, row.masks);
  }
}

TEST(ArchiverArguments, ExtensionsAreThoseOfTheLastComponent) {
  // The dot in "MY.DIR/SONGS" belongs to the directory and does not count.
  const std::pair<std::string, bool> table[] = {
      {"SONGS", false}, {"SONGS.ARJ", true}, {"MY.DIR/SONGS", false}, {"DIR/PLIXARC.$$$", true}, {"", false},
  };
  for (const auto& [path, has] : table) EXPECT_EQ(has_extension(path), has) << path;
}

}  // namespace
}  // namespace plix::archivers
