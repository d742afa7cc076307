// The binary as a Linux command: shell globs and several operands, paths
// and directories, the end of the switches, --help and --version, paths
// of any length, the user's own configuration folder.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fixtures/module_builders.h"
#include "support/test_host.h"

namespace plix::testing {
namespace {

using fixtures::Bytes;

const std::map<std::string, std::string> kNoPath = {{"PATH", "/nonexistent-plix-path"}};
const std::string kBanner =
    "\n     Plixomat V3.01 - Tool for Stamping of MOD, S3M, DMF, XM, MTM & 669\n"
    "     plix for Linux: your message in every module, never a module changed in place\n"
    "     Problems and wishes: the plix project's issue tracker\n";
const std::string kConfigUsed = "\n\nPLIX.CFG will be used as Config-File !\n";
const std::string kNothingFound = "\a          NO VALID SOUND-MODULE / ARCHIVE COULD BE FOUND !!! :-( \a";

using fixtures::mod_named;

std::string name_at(const Bytes& b, size_t sample) {
  return std::string(reinterpret_cast<const char*>(b.data()) + 20 + 30 * (sample - 1), 22);
}

std::string padded(std::string text) {
  text.resize(22, '\0');
  return text;
}

// How many times the stamp line " mark" went into a MOD made by mod_named
// with two names.
int stamps_in(const std::string& path) {
  const Bytes b = fixtures::read_file(path);
  int n = 0;
  for (size_t slot = 3; slot <= 31; ++slot) n += name_at(b, slot) == padded(" mark") ? 1 : 0;
  return n;
}

class LinuxCommand : public ::testing::Test {
 protected:
  void SetUp() override { write_text(dir / "PLIX.CFG", "MOD  mark\n"); }
  void module(const std::string& name) { fixtures::write_file(dir / name, mod_named(name, {"kick", "snare"})); }
  TempDir dir;
};

TEST_F(LinuxCommand, AShellGlobStampsEveryFileItNames) {
  for (const char* name : {"a.mod", "B.MOD", "c.mod", "d.s3m", "Ballz Song.mod", "ballz-data_finalman-quickie.mod"}) {
    module(name);
  }
  const BinaryRun run = run_in_shell(dir.path(), "\"$PLIX\" *.mod *.MOD", kNoPath);
  EXPECT_EQ(run.status, 0);
  for (const char* name : {"a.mod", "B.MOD", "c.mod", "Ballz Song.mod", "ballz-data_finalman-quickie.mod"}) {
    EXPECT_EQ(stamps_in(dir / name), 1) << name;
  }
  EXPECT_NE(run.out.find("\nProcessing: BALLZS~1.MOD (Ballz Song.mod)\n"), std::string::npos);
  EXPECT_NE(run.out.find("\nProcessing: BALLZ-~1.MOD (ballz-data_finalman-quickie.mod)\n"), std::string::npos);
  // d.s3m holds a MOD and was named by no operand.
  EXPECT_EQ(stamps_in(dir / "d.s3m"), 0);
  // One banner, one configuration, one line end at the end.
  EXPECT_EQ(count_of(run.out, "Plixomat V3.01"), 1u);
  EXPECT_EQ(count_of(run.out, "Config-File"), 1u);
  // The shell sorts the names: "Ballz Song.mod" comes first.
  EXPECT_EQ(run.out.find("\nProcessing: BALLZS~1.MOD (Ballz Song.mod)\n"), kBanner.size() + kConfigUsed.size());
}

// Long names of every kind, stamped with per-file and with single backups.
TEST_F(LinuxCommand, AFolderOfLongNames) {
  const std::vector<std::string> names = {
      "Ballz Song.mod",      // a blank
      "Ballzsong remix.mod", // the same basis: the next number
      "my.best.tune.mod",    // several dots
      "Gr\xc3\xbc\xc3\x9f" "e.mod",      // UTF-8
      "SONG.MOD", "song.mod",                // a name differing only in case
  };
  const struct {
    const char* shown;
    const char* backup;
  } expected[] = {
      {"BALLZS~1.MOD (Ballz Song.mod)", "Ballz Song.bak"},
      {"BALLZS~2.MOD (Ballzsong remix.mod)", "Ballzsong remix.bak"},
      {"MYBEST~1.MOD (my.best.tune.mod)", "my.best.tune.bak"},
      {"GR__E~1.MOD (Gr\xc3\xbc\xc3\x9f" "e.mod)", "Gr\xc3\xbc\xc3\x9f" "e.bak"},
      {"SONG.MOD", "SONG.BAK"},
      {"SONG~1.MOD (song.mod)", "song.bak"},
  };
  for (const std::string& name : names) module(name);
  BinaryRun run = run_binary(dir.path(), {"*.*", "/B"}, kNoPath);
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> after = {"PLIX.CFG"};
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_NE(run.out.find(std::string("\nProcessing: ") + expected[i].shown + "\n"), std::string::npos)
        << expected[i].shown;
    EXPECT_EQ(stamps_in(dir / names[i]), 1) << names[i];
    // The backup holds the module as it was, under the module's own name.
    EXPECT_EQ(fixtures::read_file(dir / expected[i].backup), mod_named(names[i], {"kick", "snare"})) << names[i];
    after.push_back(names[i]);
    after.push_back(expected[i].backup);
  }
  std::sort(after.begin(), after.end());
  EXPECT_EQ(dir.names(), after);

  // A single backup: one PLIXMOD.BAK, the module stamped last.
  for (const std::string& backup : after) {
    if (backup.size() > 4 && backup.substr(backup.size() - 4) == ".bak") unlink((dir / backup).c_str());
  }
  unlink((dir / "SONG.BAK").c_str());
  write_text(dir / "PLIX.CFG", "MOD  mark\nMOD  more\n");  // other lines: stamped again
  run = run_binary(dir.path(), {"*.*", "/S"}, kNoPath);
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> modules = names;
  modules.push_back("PLIX.CFG");
  modules.push_back("PLIXMOD.BAK");
  std::sort(modules.begin(), modules.end());
  EXPECT_EQ(dir.names(), modules);
  for (const std::string& name : names) EXPECT_EQ(stamps_in(dir / name), 2) << name;
}

TEST_F(LinuxCommand, LongNamesTypedAsTheyAre) {
  ASSERT_EQ(mkdir((dir / "My Mods").c_str(), 0755), 0);
  module("My Mods/Ballz Song.mod");
  module("My Mods/other tune.mod");
  module("Top Song.mod");
  BinaryRun run = run_binary(dir.path(), {"Top Song.mod", "My Mods/", "/B"}, kNoPath);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("\nProcessing: TOPSON~1.MOD (Top Song.mod)\n"), std::string::npos);
  EXPECT_NE(run.out.find("\nProcessing: MYMODS~1/BALLZS~1.MOD (Ballz Song.mod)\n"), std::string::npos);
  for (const char* name : {"Top Song.mod", "My Mods/Ballz Song.mod", "My Mods/other tune.mod"}) {
    EXPECT_EQ(stamps_in(dir / name), 1) << name;
  }
  EXPECT_TRUE(exists(dir / "My Mods/Ballz Song.bak"));
  EXPECT_TRUE(exists(dir / "Top Song.bak"));
  // The aliases reach the same files, and so does a DOS wildcard; other
  // lines, so that the modules are stamped again.
  write_text(dir / "PLIX.CFG", "MOD  mark\nMOD  more\n");
  run = run_binary(dir.path(), {"MYMODS~1\\BALLZS~1.MOD"}, kNoPath);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(stamps_in(dir / "My Mods/Ballz Song.mod"), 2);
  run = run_binary(dir.path(), {"MYMODS~1/OTHER*.MOD"}, kNoPath);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(stamps_in(dir / "My Mods/other tune.mod"), 2);
}

TEST_F(LinuxCommand, ALongNamedXmUnderAModExtension) {
  fixtures::XmSpec xm;
  xm.sample_length = 9000;
  fixtures::write_file(dir / "Long Name.mod", fixtures::build_xm(xm));
  write_text(dir / "PLIX.CFG", "XM mark\n");
  const BinaryRun run = run_binary(dir.path(), {"Long Name.mod", "/B"}, kNoPath);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Processing: LONGNA~1.MOD (Long Name.mod)\n\n"
                         "\a\aWARNING:File-Extension of LONGNA~1.MOD does not match signature !\n\n"
                         "FileType: *.XM      Ext: *.MOD   File will be renamed !!!!!!!\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"Long Name.bak", "Long Name.xm", "PLIX.CFG"}));
  EXPECT_EQ(fixtures::read_file(dir / "Long Name.bak"), fixtures::build_xm(xm));
}

TEST_F(LinuxCommand, AFileIsStampedOnceHoweverManyOperandsNameIt) {
  module("song.mod");
  module("other.mod");
  ASSERT_EQ(link((dir / "other.mod").c_str(), (dir / "second.mod").c_str()), 0);
  const BinaryRun run = run_binary(dir.path(), {"*.mod", "song.mod", "SONG.MOD", "./song.mod", dir / "song.mod",
                                                "so?g.*", "second.mod"},
                                   kNoPath);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(stamps_in(dir / "song.mod"), 1);
  EXPECT_EQ(count_of(run.out, "Processing:"), 2u);
  // Two names of one file: one is stamped, the other keeps the old bytes.
  EXPECT_EQ(stamps_in(dir / "other.mod") + stamps_in(dir / "second.mod"), 1);
  // Operands whose files were all handled before print nothing of their own.
  EXPECT_EQ(run.out.find("NO VALID"), std::string::npos);
}

TEST_F(LinuxCommand, AModuleUnderItsCorrectedNameIsNotTakenAgain) {
  fixtures::XmSpec xm;
  xm.sample_length = 9000;
  fixtures::write_file(dir / "tune.mod", fixtures::build_xm(xm));
  write_text(dir / "PLIX.CFG", "XM  mark\n");
  const BinaryRun run = run_binary(dir.path(), {"tune.mod", "*.xm", "tune.xm"}, kNoPath);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(count_of(run.out, "Processing:"), 1u);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"PLIX.CFG", "tune.xm"}));
}

TEST_F(LinuxCommand, AbsolutePathsAndDirectories) {
  ASSERT_EQ(mkdir((dir / "mods").c_str(), 0755), 0);
  module("mods/a.mod");
  module("mods/b.mod");
  module("top.mod");
  // An absolute path is no switch /T; a directory means every file in it.
  BinaryRun run = run_binary(dir.path(), {dir / "top.mod", "mods", "/B"}, kNoPath);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(stamps_in(dir / "top.mod"), 1);
  EXPECT_EQ(stamps_in(dir / "mods/a.mod"), 1);
  EXPECT_EQ(stamps_in(dir / "mods/b.mod"), 1);
  EXPECT_TRUE(exists(dir / "mods/a.bak"));
  EXPECT_NE(run.out.find("\nProcessing: MODS/B.MOD\n"), std::string::npos);
  int runs = 0;
  for (const std::string& operand : {std::string("mods/"), dir / "mods", dir / "mods/"}) {
    // Other lines each time, so that the modules are stamped again.
    write_text(dir / "PLIX.CFG", "MOD  mark\nMOD  run " + std::to_string(++runs) + "\n");
    run = run_binary(dir.path(), {operand}, kNoPath);
    EXPECT_EQ(run.status, 0) << operand;
    EXPECT_EQ(count_of(run.out, "OK !!"), 2u) << operand;
  }
  EXPECT_EQ(stamps_in(dir / "mods/a.mod"), 4);
}

TEST_F(LinuxCommand, TheEndOfTheSwitches) {
  module("-b.mod");
  // "-b.mod" after "--" is a file, not the switch -B; "/X" after it a file.
  const BinaryRun run = run_binary(dir.path(), {"--", "-b.mod", "/X"}, kNoPath);
  EXPECT_EQ(stamps_in(dir / "-b.mod"), 1);
  EXPECT_FALSE(exists(dir / "-B.BAK"));
  EXPECT_NE(run.out.find("Processing: -B.MOD"), std::string::npos);
  EXPECT_EQ(run.status, 2);  // "/X" matched nothing
  // A '-' switch is never taken for the file pattern.
  module("song.mod");
  EXPECT_EQ(run_binary(dir.path(), {"-B", "song.mod"}, kNoPath).status, 0);
  EXPECT_EQ(stamps_in(dir / "song.mod"), 1);
  EXPECT_TRUE(exists(dir / "song.bak"));
}

TEST_F(LinuxCommand, HelpAndVersion) {
  const BinaryRun usage = run_binary(dir.path(), {}, kNoPath);
  ASSERT_EQ(usage.status, 255);
  EXPECT_NE(usage.out.find("Usage: PLIX.EXE [path\\]file.ext [@file.cfg] [/parameter(s)]"), std::string::npos);
  // --help and -h give the Linux usage alone, and no run.
  module("song.mod");
  const BinaryRun help = run_binary(dir.path(), {"*.mod", "--help"}, kNoPath);
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: plix [OPTION]... [FILE|DIR|PATTERN]...\n")) << help.out;
  EXPECT_TRUE(help.out.ends_with("\nSee plix(1).\n"));
  EXPECT_EQ(stamps_in(dir / "song.mod"), 0);
  EXPECT_EQ(run_binary(dir.path(), {"-h"}, kNoPath).out, help.out);
  const BinaryRun version = run_binary(dir.path(), {"--version"}, kNoPath);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "plix 3.01\n");
}

TEST_F(LinuxCommand, ExitLevelOfSeveralOperands) {
  module("good.mod");
  fixtures::write_file(dir / "full.mod", mod_named("full", std::vector<std::string>(31, "used")));
  struct Case {
    std::vector<std::string> params;
    int level;
  };
  // A module not stamped (1) tells more than an operand that matched nothing
  // (2), in either order; 2 only when nothing else went wrong.
  const std::vector<Case> cases = {
      {{"good.mod"}, 0},
      {{"missing.mod"}, 2},
      {{"good.mod", "missing.mod"}, 2},
      {{"missing.mod", "good.mod"}, 2},
      {{"/D", "missing.mod", "full.mod"}, 1},
      {{"/D", "full.mod", "missing.mod", "good.mod"}, 1},
      {{"/D", "full.mod", "good.mod"}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(run_binary(dir.path(), c.params, kNoPath).status, c.level) << c.params[0];
  // Each operand that matches nothing says so on a line of its own.
  const BinaryRun run = run_binary(dir.path(), {"missing.mod", "none.*"}, kNoPath);
  EXPECT_EQ(run.out, kBanner + kConfigUsed + kNothingFound + "\n" + kNothingFound + "\n");
}

TEST_F(LinuxCommand, PathsLongerThanTheHostTakesAreRefused) {
  module("song.mod");
  const std::string message = "\n\a          Path too long (more than 4095 characters) - program terminated !\n          ";
  const std::string long_path = std::string(2500, 'd') + "/" + std::string(2500, 'e') + "/song.mod";
  BinaryRun run = run_binary(dir.path(), {"song.mod", long_path}, kNoPath);
  EXPECT_EQ(run.status, 206);
  EXPECT_EQ(run.out, kBanner + kConfigUsed + message + std::string(60, 'd') + "...\n");
  EXPECT_EQ(stamps_in(dir / "song.mod"), 0);  // refused before anything is done
  run = run_binary(dir.path(), {"@" + long_path, "song.mod"}, kNoPath);
  EXPECT_EQ(run.status, 206);
  EXPECT_EQ(run.out, kBanner + message + std::string(60, 'd') + "...\n");
}

TEST_F(LinuxCommand, AModuleDeepInFolders) {
  std::string deep;
  for (char c = 'a'; c < 'f'; ++c) {
    deep += std::string(40, c) + "/";
    ASSERT_EQ(mkdir((dir / deep).c_str(), 0755), 0);
  }
  ASSERT_GT(deep.size(), 200u);
  module(deep + "song.mod");
  module(deep + "tune.mod");
  EXPECT_EQ(run_binary(dir.path(), {deep + "song.mod", "/B"}, kNoPath).status, 0);
  EXPECT_EQ(stamps_in(dir / (deep + "song.mod")), 1);
  EXPECT_TRUE(exists(dir / (deep + "song.bak")));
  EXPECT_EQ(run_binary("/", {dir / (deep + "*.mod")}, kNoPath).status, 170);  // no PLIX.CFG in /
  write_text(dir / "PLIX.CFG", "MOD  mark\nMOD  more\n");  // other lines: song.mod stamped again
  EXPECT_EQ(run_binary(dir.path(), {dir / (deep + "*.mod")}, kNoPath).status, 0);
  EXPECT_EQ(stamps_in(dir / (deep + "tune.mod")), 1);
  EXPECT_EQ(stamps_in(dir / (deep + "song.mod")), 2);
}

TEST_F(LinuxCommand, TheUsersOwnConfiguration) {
  module("song.mod");
  ASSERT_EQ(unlink((dir / "PLIX.CFG").c_str()), 0);
  TempDir home;
  ASSERT_EQ(mkdir((home / ".config").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((home / ".config/plix").c_str(), 0755), 0);
  write_text(home / ".config/plix/PLIX.CFG", "MOD  mark\n");
  std::map<std::string, std::string> env = kNoPath;
  env["HOME"] = home.path();
  env["XDG_CONFIG_HOME"] = "";
  BinaryRun run = run_binary(dir.path(), {"song.mod"}, env);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.substr(0, kBanner.size() + 2 + home.path().size() + 22),
            kBanner + "\n\n" + home.path() + "/.config/plix/PLIX.CFG");
  EXPECT_EQ(stamps_in(dir / "song.mod"), 1);
  // XDG_CONFIG_HOME names the folder when it is set.
  env["XDG_CONFIG_HOME"] = dir.path();
  EXPECT_EQ(run_binary(dir.path(), {"song.mod"}, env).status, 170);
}

TEST_F(LinuxCommand, Utf8StampLinesShowInTrackers) {
  module("song.mod");
  // MOD names are read as ISO-8859-1, as the Amiga wrote them.
  write_text(dir / "PLIX.CFG", "MOD  Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln\n");
  EXPECT_EQ(run_binary(dir.path(), {"song.mod"}, kNoPath).status, 0);
  EXPECT_EQ(name_at(fixtures::read_file(dir / "song.mod"), 3), padded(" Gr\xfc\xdf" "e aus K\xf6ln"));
}

// The DOS budget held about 1,180 list entries; here a folder of 10,000
// files is listed whole. Files of zeros are no modules; a module at each end
// of the list is stamped.
TEST_F(LinuxCommand, TenThousandFilesInOneFolderAreAllListed) {
  constexpr int kFiles = 10000;
  for (int i = 0; i < kFiles - 2; ++i) {
    const std::string path = dir / std::string("F").append(std::to_string(i)).append(".DAT");
    write_text(path, "");
    ASSERT_EQ(truncate(path.c_str(), 8193), 0);
  }
  module("aaa first.mod");
  module("zzz last.mod");
  const BinaryRun run = run_binary(dir.path(), {"*.*"}, kNoPath);
  EXPECT_EQ(run.out.find("Not enough memory"), std::string::npos);
  EXPECT_EQ(count_of(run.out, "\nProcessing: "), size_t{kFiles});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(stamps_in(dir / "aaa first.mod"), 1);
  EXPECT_EQ(stamps_in(dir / "zzz last.mod"), 1);
}

// A quoted pattern matches a long name as well as its alias.
TEST_F(LinuxCommand, QuotedPatternsMatchLongNames) {
  for (const char* name : {"Cinderella Song.mod", "cinderella-remix.mod", "Cinder.mod", "Cinderella.s3m",
                           "Cinderella v1.2.mod"}) {
    module(name);
  }
  write_text(dir / "cinderella", std::string(9000, 'x'));
  BinaryRun run = run_binary(dir.path(), {"Cinderella*.mod"}, kNoPath);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(count_of(run.out, "\nProcessing: "), 3u) << run.out;
  for (const char* name : {"Cinderella Song.mod", "cinderella-remix.mod", "Cinderella v1.2.mod"}) {
    EXPECT_EQ(stamps_in(dir / name), 1) << name;
  }
  for (const char* name : {"Cinder.mod", "Cinderella.s3m"}) EXPECT_EQ(stamps_in(dir / name), 0) << name;
  // A name without extension means any extension, also none; '?' is one
  // character of a long name.
  write_text(dir / "PLIX.CFG", "MOD  mark\nMOD  more\n");
  run = run_binary(dir.path(), {"CINDERELLA"}, kNoPath);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(count_of(run.out, "\nProcessing: "), 2u) << run.out;
  EXPECT_NE(run.out.find(" (cinderella)\n"), std::string::npos) << run.out;
  EXPECT_EQ(stamps_in(dir / "Cinderella.mod"), 1);  // the MOD under .s3m, renamed
  run = run_binary(dir.path(), {"cinderella?song.*"}, kNoPath);
  EXPECT_EQ(count_of(run.out, "\nProcessing: "), 1u) << run.out;
  EXPECT_EQ(stamps_in(dir / "Cinderella Song.mod"), 2);
}

// With /R every folder of the tree is an operand of its own: its files,
// its work file and its backups stay in it. Links to folders (even to one
// inside the tree) are never followed, nor is the archives' work folder
// entered.
TEST_F(LinuxCommand, FolderTreesWithR) {
  struct Case {
    std::vector<std::string> params;
    bool single_backup;
  };
  TempDir outside;
  fixtures::write_file(outside / "away.mod", mod_named("away", {"kick", "snare"}));
  const std::vector<Case> cases = {
      {{"/R", "."}, false},
      {{"-r", "*.mod", "/B"}, false},
      {{"--recursive", "/S", "DUMMY"}, true},
  };
  for (const Case& c : cases) {
    TempDir tree;
    write_text(tree / "PLIX.CFG", "MOD  mark\n");
    for (const char* folder : {"Artist One", "Artist One/1994", "empty", "PLIXTMP.$$$"}) {
      ASSERT_EQ(mkdir((tree / folder).c_str(), 0755), 0);
    }
    const std::vector<std::string> stamped = {"top.mod", "Artist One/song.mod", "Artist One/1994/deep tune.mod"};
    for (const std::string& name : stamped) fixtures::write_file(tree / name, mod_named(name, {"kick", "snare"}));
    fixtures::write_file(tree / "PLIXTMP.$$$/member.mod", mod_named("member", {"kick", "snare"}));
    ASSERT_EQ(symlink(outside.path().c_str(), (tree / "away").c_str()), 0);
    ASSERT_EQ(symlink("..", (tree / "Artist One/up").c_str()), 0);
    ASSERT_EQ(symlink("top.mod", (tree / "link.mod").c_str()), 0);
    std::vector<std::string> params = c.params;
    if (params.back() == "DUMMY") params.back() = tree.path();
    const BinaryRun run = run_binary(tree.path(), params, kNoPath);
    const std::string label = params[0];
    EXPECT_EQ(run.status, 0) << label << run.out;
    EXPECT_EQ(count_of(run.out, "\nProcessing: "), stamped.size()) << label << run.out;
    for (const std::string& name : stamped) EXPECT_EQ(stamps_in(tree / name), 1) << label << " " << name;
    EXPECT_EQ(stamps_in(tree / "PLIXTMP.$$$/member.mod"), 0) << label;
    EXPECT_EQ(stamps_in(outside / "away.mod"), 0) << label;
    EXPECT_EQ(run.out.find("NO VALID"), std::string::npos) << label;
    // Backups beside their modules, one PLIXMOD.BAK in each folder with /S.
    const bool per_file = label == "-r";
    EXPECT_EQ(exists(tree / "Artist One/song.bak"), per_file) << label;
    EXPECT_EQ(exists(tree / "Artist One/1994/deep tune.bak"), per_file) << label;
    for (const char* folder : {"", "Artist One/", "Artist One/1994/"}) {
      EXPECT_EQ(exists(tree / (std::string(folder) + "PLIXMOD.BAK")), c.single_backup) << label << folder;
      EXPECT_FALSE(exists(tree / (std::string(folder) + "PLIX$$$.TMP"))) << label << folder;
    }
  }
}

// A name without wildcards stays that one file, and a tree without any
// match says so once.
TEST_F(LinuxCommand, WhatATreeWalkLeavesAlone) {
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
  module("sub/song.mod");
  BinaryRun run = run_binary(dir.path(), {"-r", "song.mod"}, kNoPath);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(stamps_in(dir / "sub/song.mod"), 0);
  run = run_binary(dir.path(), {"-r", "*.xm"}, kNoPath);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(count_of(run.out, "NO VALID SOUND-MODULE"), 1u);
  // Without /R the folders below are not looked at.
  run = run_binary(dir.path(), {"*.mod"}, kNoPath);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(stamps_in(dir / "sub/song.mod"), 0);
}

}  // namespace
}  // namespace plix::testing
