#include "run/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "core/end_run.h"
#include "core/options.h"
#include "core/stamp_lines.h"
#include "dos/dos_names.h"
#include "dos/heap.h"
#include "support/test_host.h"

namespace plix::testing {
namespace {

std::string padded(std::string text, size_t width) {
  text.resize(width, '\0');
  return text;
}

struct LineCase {
  std::string line;
  ModuleType type;
  std::vector<std::string> expected;  // the list's lines afterwards
};

TEST(ConfigLine, StampLinesKeepTheirValueCutAndPadded) {
  Sandbox box;
  const std::vector<LineCase> cases = {
      {"MOD  Hello", kMod, {padded(" Hello", 22)}},  // the second blank belongs to the value
      {"mod Hello", kMod, {padded("Hello", 22)}},     // keyword in any case, value as written
      {"MOD", kMod, {}},                               // no value
      {"MOD ", kMod, {}},                              // empty value
      {"MOD  ", kMod, {padded(" ", 22)}},              // one blank
      {"S3M " + std::string(30, 'S'), kS3m, {std::string(27, 'S')}},
      {"669 " + std::string(20, '6'), k669, {std::string(13, '6')}},
      {"DMF tail blanks   ", kDmf, {padded("tail blanks   ", 40)}},
      {"ULT x", kUlt, {padded("x", 32)}},
      {"XM x", kXm, {padded("x", 22)}},
      {"MTM x", kMtm, {padded("x", 22)}},
      {"; MOD commented", kMod, {}},
      {" MOD leading blank", kMod, {}},
      {"MOD\tTab", kMod, {}},  // a tab is no blank: the keyword is "MOD\tTAB"
      {std::string("MOD a\0b", 7), kMod, {padded(std::string("a\0b", 3), 22)}},
  };
  for (const LineCase& c : cases) {
    OptionSet options;
    StampLines lines;
    apply_config_line(box.fs, c.line, &options, &lines, nullptr);
    EXPECT_EQ(lines[c.type].lines, c.expected) << c.line;
    size_t total = 0;
    for (size_t t = 0; t < kModuleTypeCount; ++t) total += lines[static_cast<ModuleType>(t)].count();
    EXPECT_EQ(total, c.expected.size()) << c.line;
  }
}

TEST(ConfigLine, Utf8BecomesEachFormatsCharactersBeforeTheCut) {
  Sandbox box;
  const std::vector<LineCase> cases = {
      // 22 characters of two bytes each: cut after mapping, not in a character.
      {"XM " + std::string(11, 'a') + [] { std::string u; for (int i = 0; i < 11; ++i) u += "\xc3\xa4"; return u; }(),
       kXm, {std::string(11, 'a') + std::string(11, '\x84')}},
      // MOD names are ISO-8859-1; IT takes code page 437.
      {"MOD M\xc3\xbcller \xe2\x82\xac", kMod, {padded("M\xfcller ?", 22)}},
      {"IT M\xc3\xbcller", kIt, {padded("M\x81ller", 25)}},
      {"MOD M\x81ller", kMod, {padded("M\x81ller", 22)}},
      {"669 Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac", k669, {padded("Gr\x81\xe1" "e ?", 13)}},
      // Not UTF-8: the bytes as written, as a DOS editor leaves them.
      {"XM Gr\x81\xe1" "e", kXm, {padded("Gr\x81\xe1" "e", 22)}},
  };
  for (const LineCase& c : cases) {
    OptionSet options;
    StampLines lines;
    apply_config_line(box.fs, c.line, &options, &lines, nullptr);
    EXPECT_EQ(lines[c.type].lines, c.expected) << c.line;
  }
}

TEST(ConfigLine, PathsAreWholeUpToTheHostLimit) {
  Sandbox box;
  OptionSet options;
  StampLines lines;
  const std::string deep = "/" + std::string(300, 'd') + "/";
  EXPECT_TRUE(apply_config_line(box.fs, "UTILS " + deep, &options, &lines, nullptr));
  EXPECT_EQ(options.archiver_dir, dos_upper(deep));
  EXPECT_FALSE(apply_config_line(box.fs, "UTILS /" + std::string(kHostPathMax, 'd'), &options, &lines, nullptr));
  EXPECT_EQ(options.archiver_dir, dos_upper(deep));
  EXPECT_FALSE(apply_config_line(box.fs, "comment " + std::string(kHostPathMax + 1, 'c'), &options, &lines, nullptr));
}

TEST(ConfigLine, SeventeenLinesPerListAtMost) {
  Sandbox box;
  OptionSet options;
  StampLines lines;
  Heap heap;
  for (int i = 1; i <= 18; ++i) {
    apply_config_line(box.fs, "MOD line " + std::to_string(i), &options, &lines, &heap);
    apply_config_line(box.fs, "DMF line " + std::to_string(i), &options, &lines, &heap);
  }
  EXPECT_EQ(lines[kMod].count(), 17u);
  EXPECT_EQ(lines[kDmf].count(), 17u);
  EXPECT_EQ(lines[kMod].lines.back(), padded("line 17", 22));
  // Each line costs its width and a link, in 8-byte units.
  EXPECT_EQ(heap.total_free(), Heap::kSize - 17 * 32 - 17 * 48);
}

TEST(ConfigLine, OptionKeywords) {
  Sandbox box;
  write_text(box.path("NOTES.TXT"), "comment");
  struct Case {
    std::vector<std::string> lines;
    std::function<bool(const OptionSet&)> holds;
  };
  const std::vector<Case> cases = {
      {{"FULL_BACKUP"}, [](const OptionSet& o) { return o.per_file_backups && !o.single_backup; }},
      {{"FULL_BACKUP", "SINGLE_BACKUP"}, [](const OptionSet& o) { return !o.per_file_backups && o.single_backup; }},
      {{"single_backup", "full_backup"}, [](const OptionSet& o) { return o.per_file_backups && !o.single_backup; }},
      {{"NO_ARCHIVES"}, [](const OptionSet& o) { return !o.archives_enabled; }},
      {{"MODS_ONLY"}, [](const OptionSet& o) { return o.modules_only; }},
      {{"DONT_KILL"}, [](const OptionSet& o) { return o.never_overwrite; }},
      {{"CONVERT"}, [](const OptionSet& o) { return o.always_convert; }},
      {{"PACK zip"}, [](const OptionSet& o) { return o.packer == kPackZip; }},
      {{"PACK SAME"}, [](const OptionSet& o) { return o.packer == kPackSame; }},
      {{"PACK LHA", "PACK TAR"}, [](const OptionSet& o) { return o.packer == kPackLha; }},
      {{"PACK"}, [](const OptionSet& o) { return o.packer == kPackArj; }},
      {{"UNPACK gus"}, [](const OptionSet& o) { return o.unpacker == kUnpackGus; }},
      {{"UNPACK GUS", "UNPACK PACKER"}, [](const OptionSet& o) { return o.unpacker == kUnpackPacker; }},
      {{"UTILS c:\\arc\\"}, [](const OptionSet& o) { return o.archiver_dir == "C:\\ARC\\"; }},
      // A path is never cut.
      {{"UTILS " + std::string(80, 'u')}, [](const OptionSet& o) { return o.archiver_dir == std::string(80, 'U'); }},
      {{"ARC_SPEC C:\\X\\*.MOD"}, [](const OptionSet& o) { return o.member_mask == "*.MOD"; }},
      {{"ARC_SPEC LONGNAME1.MOD"}, [](const OptionSet& o) { return o.member_mask == "LONGNAME"; }},
      {{"COMMENT notes.txt"}, [](const OptionSet& o) { return o.comment_file == "NOTES.TXT"; }},
      {{"COMMENT missing.txt"}, [](const OptionSet& o) { return o.comment_file.empty(); }},
      {{"DONT_DO_MOD", "dont_do_xm"},
       [](const OptionSet& o) { return !o.format_enabled[kMod] && !o.format_enabled[kXm] && o.format_enabled[kS3m]; }},
      {{"DONT_DO_S3M", "DONT_DO_669", "DONT_DO_MTM", "DONT_DO_DMF", "DONT_DO_ULT"},
       [](const OptionSet& o) {
         return !o.format_enabled[kS3m] && !o.format_enabled[k669] && !o.format_enabled[kMtm] &&
                !o.format_enabled[kDmf] && !o.format_enabled[kUlt] && o.format_enabled[kMod];
       }},
      {{"UNKNOWN_KEYWORD x", "", " FULL_BACKUP"}, [](const OptionSet& o) { return !o.per_file_backups; }},
      // Seconds an archiver may run: a whole number of 1 to 999999.
      {{}, [](const OptionSet& o) { return o.child_timeout == 600; }},
      {{"CHILD_TIMEOUT 30"}, [](const OptionSet& o) { return o.child_timeout == 30; }},
      {{"child_timeout 999999"}, [](const OptionSet& o) { return o.child_timeout == 999999; }},
      {{"CHILD_TIMEOUT 30", "CHILD_TIMEOUT 0", "CHILD_TIMEOUT", "CHILD_TIMEOUT -5", "CHILD_TIMEOUT 1000000",
        "CHILD_TIMEOUT 12s", "CHILD_TIMEOUT  40"},
       [](const OptionSet& o) { return o.child_timeout == 30; }},
  };
  for (const Case& c : cases) {
    OptionSet options;
    StampLines lines;
    for (const std::string& line : c.lines) apply_config_line(box.fs, line, &options, &lines, nullptr);
    EXPECT_TRUE(c.holds(options)) << (c.lines.empty() ? "no line" : c.lines[0]);
  }
}

// Reads a file through the whole configuration step and returns the MOD list.
std::vector<std::string> mod_lines_of(const std::string& file_text) {
  Sandbox box;
  write_text(box.path("PLIX.CFG"), file_text);
  OptionSet options;
  StampLines lines;
  read_configuration(box.fs, box.con, {}, "PLIX.CFG", true, &options, &lines, nullptr);
  EXPECT_TRUE(box.con.text().starts_with("\n\nPLIX.CFG will be used as Config-File !\n"));
  return lines[kMod].lines;
}

// What the user is told about a file's lines: each line ignored or cut,
// by its number, behind the line that names the file; the run goes on.
TEST(ConfigFile, EveryLineIgnoredOrCutIsNamed) {
  Sandbox box;
  std::string text =
      "; a comment\n"
      "MOD stamped\n"
      "MOD\ttext\n"
      "  MOD indented\n"
      "\n"
      "   \n"
      "S3M 123456789012345678901234567890\n"
      "XM Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln und \xc3\xbc" "berall\n"
      "PACK zop\n"
      "UNPACK\n"
      "COMMENT nothere.txt\n"
      "ARC_SPEC LONGMASKNAME.MOD\n"
      "CHILD_TIMEOUT 0\n"
      "MOD\n"
      "FULL_BACKUPS\n"
      "669 \xb0\xb1\xb2\xb3\xb4\xb5\xb6\xb7\xb8\xb9\xba\xbb\xbc\xbd\n";
  for (int i = 2; i <= 18; ++i) text += "MOD line " + std::to_string(i) + "\n";
  write_text(box.path("PLIX.CFG"), text + "PACK zip\n");
  OptionSet options;
  StampLines lines;
  read_configuration(box.fs, box.con, {}, "PLIX.CFG", true, &options, &lines, nullptr);
  EXPECT_EQ(box.con.text(),
            "\n\nPLIX.CFG will be used as Config-File !\n"
            "PLIX.CFG line 3: \"MOD<tab>text\" is no keyword - ignored\n"
            "PLIX.CFG line 4: \"  MOD indented\" begins with a blank - ignored\n"
            "PLIX.CFG line 7: S3M line cut to 27 characters: \"123456789012345678901234567\"\n"
            "PLIX.CFG line 8: XM line cut to 22 characters: \"Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln und \xc3\xbc" "be\"\n"
            "PLIX.CFG line 9: PACK \"zop\" is not known - ignored\n"
            "PLIX.CFG line 10: UNPACK \"\" is not known - ignored\n"
            "PLIX.CFG line 11: COMMENT file \"nothere.txt\" not found - ignored\n"
            "PLIX.CFG line 12: ARC_SPEC cut to 8 characters: \"LONGMASK\"\n"
            "PLIX.CFG line 13: CHILD_TIMEOUT \"0\" is no number from 1 to 999999 - ignored\n"
            "PLIX.CFG line 14: MOD line without text - ignored\n"
            "PLIX.CFG line 15: \"FULL_BACKUPS\" is no keyword - ignored\n"
            // Bytes that are no UTF-8 are the PC's characters, shown as such.
            "PLIX.CFG line 16: 669 line cut to 13 characters: \"\xb0\xb1\xb2\xb3\xb4\xb5\xb6\xb7\xb8\xb9\xba\xbb\xbc\"\n"
            "PLIX.CFG line 33: MOD line beyond the 17th - ignored\n");
  // The lines act as the rules say all the same.
  EXPECT_EQ(lines[kMod].count(), 17u);
  EXPECT_EQ(lines[kS3m].lines, std::vector<std::string>{"123456789012345678901234567"});
  EXPECT_EQ(options.packer, kPackZip);
  EXPECT_EQ(options.member_mask, "LONGMASK");
  EXPECT_EQ(options.child_timeout, 600u);
  EXPECT_FALSE(options.per_file_backups);
}

// A file that is nowhere: every place it was looked for, in order.
TEST(ConfigFile, TheSearchThatFailsNamesEveryPlace) {
  Sandbox box;
  ASSERT_EQ(mkdir(box.path("onpath").c_str(), 0755), 0);
  OptionSet options;
  StampLines lines;
  auto not_found = [&](const ConfigSearch& search, const std::string& name, bool found) {
    box.con.clear();
    try {
      read_configuration(box.fs, box.con, search, name, found, &options, &lines, nullptr);
      ADD_FAILURE() << "the run goes on";
    } catch (const EndRun& end) {
      EXPECT_EQ(end.level, 170);
    }
    return box.con.text();
  };
  EXPECT_EQ(not_found({box.path("onpath") + ";;/nonexistent/", "/home/me/.config/plix/"}, "PLIX.CFG", true),
            "\n                     Config-File could not be found !!! \n"
            "                     Looked for as:\n"
            "                       ./PLIX.CFG\n"
            "                       " + box.path("onpath") + "/PLIX.CFG\n"
            "                       /PLIX.CFG\n"
            "                       /nonexistent/PLIX.CFG\n"
            "                       /home/me/.config/plix/PLIX.CFG\n"
            "\n\n.....program terminated !\n");
  EXPECT_EQ(not_found({"", "", {"gone.cfg"}}, "GONE.CFG", false),
            "\n                     Config-File could not be found !!! \n"
            "                     Looked for as:\n"
            "                       gone.cfg\n"
            "\n\n.....program terminated !\n");
}

TEST(ConfigFile, LineEndsCtrlZAndLongLines) {
  EXPECT_EQ(mod_lines_of("MOD a\r\nMOD b\nMOD c\rMOD d"),
            (std::vector<std::string>{padded("a", 22), padded("b", 22), padded("c", 22), padded("d", 22)}));
  EXPECT_EQ(mod_lines_of("MOD a\nMOD b\x1aMOD c\n"), (std::vector<std::string>{padded("a", 22), padded("b", 22)}));
  // Only the first 255 characters of a line count; the rest is skipped.
  EXPECT_EQ(mod_lines_of("MOD " + std::string(100000, 'x') + "MOD not a line\nMOD next\n"),
            (std::vector<std::string>{std::string(22, 'x'), padded("next", 22)}));
  EXPECT_EQ(mod_lines_of(std::string(251, ' ') + "MOD x\nMOD " + std::string(251, 'y') + "MOD z\n"),
            (std::vector<std::string>{std::string(22, 'y')}));
  EXPECT_EQ(mod_lines_of(""), std::vector<std::string>{});
}

TEST(ConfigFile, ATooLongPathEndsWith206) {
  Sandbox box;
  write_text(box.path("PLIX.CFG"), "MOD a\nUTILS /" + std::string(5000, 'u') + "\nMOD b\n");
  OptionSet options;
  StampLines lines;
  try {
    read_configuration(box.fs, box.con, {}, "PLIX.CFG", true, &options, &lines, nullptr);
    ADD_FAILURE() << "the run goes on";
  } catch (const EndRun& end) {
    EXPECT_EQ(end.level, 206);
  }
  EXPECT_TRUE(options.archiver_dir.empty());
  EXPECT_EQ(box.con.text(), "\n\nPLIX.CFG will be used as Config-File !\n"
                            "\n\a          Path too long (more than 4095 characters) - program terminated !\n"
                            "          /" + std::string(59, 'u') + "...\n");
}

TEST(ConfigFile, UserFolderAfterPath) {
  Sandbox box;
  ASSERT_EQ(mkdir(box.path("home").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(box.path("home/.config").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(box.path("home/.config/plix").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(box.path("onpath").c_str(), 0755), 0);
  const std::string user_dir = box.path("home/.config/plix/");
  write_text(user_dir + "plix.cfg", "MOD mine\n");
  OptionSet options;
  StampLines lines;
  read_configuration(box.fs, box.con, {box.path("onpath"), user_dir}, "PLIX.CFG", true, &options, &lines, nullptr);
  EXPECT_EQ(lines[kMod].lines, std::vector<std::string>{padded("mine", 22)});
  EXPECT_EQ(box.con.text(), "\n\n" + user_dir + "PLIX.CFG will be used as Config-File !\n");
  // One along PATH comes first.
  write_text(box.path("onpath/PLIX.CFG"), "MOD path\n");
  box.con.clear();
  StampLines again;
  read_configuration(box.fs, box.con, {box.path("onpath"), user_dir}, "PLIX.CFG", true, &options, &again, nullptr);
  EXPECT_EQ(again[kMod].lines, std::vector<std::string>{padded("path", 22)});
  // An @ file that is missing is not looked for there.
  box.con.clear();
  try {
    read_configuration(box.fs, box.con, {"", user_dir}, "OTHER.CFG", false, &options, &again, nullptr);
    ADD_FAILURE() << "the run goes on";
  } catch (const EndRun& end) {
    EXPECT_EQ(end.level, 170);
  }
}

TEST(ConfigFile, UnreadableEndsWith128) {
  Sandbox box;
  write_text(box.path("PLIX.CFG"), "MOD a\n");
  OptionSet options;
  StampLines lines;
  box.fs.fail_call(FsOp::kOpen, 1);
  try {
    read_configuration(box.fs, box.con, {}, "PLIX.CFG", true, &options, &lines, nullptr);
    ADD_FAILURE() << "the run goes on";
  } catch (const EndRun& end) {
    EXPECT_EQ(end.level, 128);
  }
  EXPECT_EQ(box.con.text(), "\n\nPLIX.CFG will be used as Config-File !\n\nSEVERE CONFIG-ERROR !!!\n");
  EXPECT_EQ(box.con.colors(), (std::vector<uint8_t>{kCyan}));
}

TEST(ConfigFile, AtNameUsedAsWrittenAndPlixCfgSearched) {
  Sandbox box;
  ASSERT_EQ(mkdir(box.path("sub").c_str(), 0755), 0);
  write_text(box.path("sub/plix.cfg"), "MOD from path\n");
  OptionSet options;
  StampLines lines;
  // The default name goes along PATH.
  read_configuration(box.fs, box.con, {"/nonexistent;" + box.path("sub"), ""}, "PLIX.CFG", true, &options, &lines, nullptr);
  EXPECT_EQ(lines[kMod].lines, std::vector<std::string>{padded("from path", 22)});
  EXPECT_EQ(box.con.text(), "\n\n" + box.path("sub") + "\\PLIX.CFG will be used as Config-File !\n");
  // Any other name is used as written, even when a found flag says so.
  box.con.clear();
  StampLines other;
  read_configuration(box.fs, box.con, {}, "SUB/PLIX.CFG", true, &options, &other, nullptr);
  EXPECT_EQ(other[kMod].count(), 1u);
  EXPECT_EQ(box.con.text(), "\n\nSUB/PLIX.CFG will be used as Config-File !\n");
}

}  // namespace
}  // namespace plix::testing
