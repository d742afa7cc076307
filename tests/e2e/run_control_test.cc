// The binary's start-up, configuration, file list and exit levels, checked
// byte for byte on its standard output.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "support/test_host.h"

namespace plix::testing {
namespace {

// Expected outputs in the tests below start with this text, and BadInputGetsAClearResult compares
// exactly its length from the front of run.out. A changed title or blank here therefore shows up
// in nearly every test.
const std::string kBanner =
    "\n     Plixomat V3.01 - Tool for Stamping of MOD, S3M, DMF, XM, MTM & 669\n"
    "     plix for Linux: your message in every module, never a module changed in place\n"
    "     Problems and wishes: the plix project's issue tracker\n";
// The bare name stands for a file found in the folder of the run. For one found along PATH the
// folder is printed before the name, so that test spells out its own line.
const std::string kConfigUsed = "\n\nPLIX.CFG will be used as Config-File !\n";
// There is no newline at the end: callers add "\n" themselves, and with /X the first diagnostic
// numbers go on the same line.
const std::string kNothingFound = "\a          NO VALID SOUND-MODULE / ARCHIVE COULD BE FOUND !!! :-( \a";
const std::string kUnknown = "File-Type unknown / Processing not possible or disabled !!!\n";

// What one file that no part takes prints in the loop.
std::string unknown_file(const std::string& shown) { return "\nProcessing: " + shown + "\n\n" + kUnknown + "\n"; }

// PATH leads nowhere, so a PLIX.CFG or archiver installed on the test machine cannot be found
// along it and change the output.
const std::map<std::string, std::string> kNoPath = {{"PATH", "/nonexistent-plix-path"}};

// The content is one repeated byte and so no module of any format; these tests depend on the name
// and the size alone.
void make_file(const std::string& path, size_t size, char fill = 'x') { write_text(path, std::string(size, fill)); }

// The folder holds no PLIX.CFG either, yet the level is 255 and not 170: the usage is shown before
// a configuration is missed.
TEST(RunControl, NoParametersShowsUsageWithLevel255) {
  TempDir dir;
  const BinaryRun run = run_binary(dir.path(), {}, kNoPath);
  EXPECT_EQ(run.status, 255);
  // Compared as a whole, so spelling, blanks and line ends of the usage are part of the contract.
  EXPECT_EQ(run.out, kBanner +
                         "\nUsage: PLIX.EXE [path\\]file.ext [@file.cfg] [/parameter(s)]\n\n"
                         "CommandLine-Parameters: \n"
                         "@file.cfg   - Name of alternative Config-File\n"
                         "/S          - Create Backup-File called PLIXMOD.BAK\n"
                         "/B          - Create Backup-Files called  <file>.BAK\n"
                         "/M          - Only stamp files with File-Extensions of known Mod-Types\n"
                         "              (and archives if /A is not given)\n"
                         "/A          - *DON'T* process Archives (ARJ, ZIP, RAR, UC2, LHA etc.)\n"
                         "/D          - Do not stamp Mods where sample lines would be overwritten,\n"
                         "              because they cannot be appended the the Mod.\n"
                         "/C          - *ALWAYS* konvert Archives\n"
                         "/NO_MOD_SIG - Stamp *.MODs even if the signature is missing !! (!)\n"
                         "\n");
}

// CLICOLOR_FORCE brings the escape sequences into captured output, which holds none by default.
TEST(RunControl, ColoursOnlyWhenForced) {
  TempDir dir;
  const BinaryRun plain = run_binary(dir.path(), {}, kNoPath);
  EXPECT_EQ(plain.out.find('\x1b'), std::string::npos);
  auto env = kNoPath;
  env["CLICOLOR_FORCE"] = "1";
  const BinaryRun forced = run_binary(dir.path(), {}, env);
  // 13 bytes are the newline, the 7 bytes of the colour sequence and the 5 blanks of the indent.
  // The newline comes before the colour.
  EXPECT_EQ(forced.out.substr(0, 13), "\n\x1b[0;97m     ");  // white title
  EXPECT_NE(forced.out.find("\x1b[0;32m\nUsage"), std::string::npos);  // usage in green
  EXPECT_EQ(forced.out.substr(forced.out.size() - 4), "\x1b[0m");  // reset at the end
  // CLICOLOR_FORCE is still set in env here, so this shows that NO_COLOR wins when both are given.
  env["NO_COLOR"] = "1";
  EXPECT_EQ(run_binary(dir.path(), {}, env).out, plain.out);
}

// Without a configuration the run ends before it touches a file; SONG.MOD is there to be matched
// by *.* and is compared at the end.
TEST(RunControl, MissingConfigurationEndsWith170) {
  TempDir dir;
  make_file(dir / "SONG.MOD", 9000);
  // Every place looked in is named, in order.
  auto expected = [](const std::vector<std::string>& places) {
    // The heading is left out when no place was looked in, as with a bare @, which names no file.
    std::string text = kBanner + "\n                     Config-File could not be found !!! \n";
    if (!places.empty()) text += "                     Looked for as:\n";
    for (const std::string& place : places) text += "                       " + place + "\n";
    return text + "\n\n.....program terminated !\n";
  };
  // Without an @ file the order is the current folder, PATH, then plix under XDG_CONFIG_HOME. A
  // named @ file replaces that search, so its name is the one place listed.
  const struct {
    std::vector<std::string> params;
    std::vector<std::string> places;
  } cases[] = {
      {{"*.*"}, {"./PLIX.CFG", "/nonexistent-plix-path/PLIX.CFG", "/nonexistent-config/plix/PLIX.CFG"}},
      {{"*.*", "@other.cfg"}, {"other.cfg"}},
      // A missing @ file is not made good by a later one that exists.
      {{"@missing.cfg", "@other.cfg", "*.*"}, {"missing.cfg"}},
      {{"@"}, {}},
  };
  for (const auto& c : cases) {
    // The folder is shared by all cases, so their order matters: OTHER.CFG may appear only at the
    // third case, because the second needs other.cfg to be missing.
    if (c.params.size() == 3) write_text(dir / "OTHER.CFG", "MOD  x\n");
    const BinaryRun run =
        run_binary(dir.path(), c.params, {{"PATH", "/nonexistent-plix-path"}, {"XDG_CONFIG_HOME", "/nonexistent-config"}});
    EXPECT_EQ(run.status, 170) << c.params[0];
    EXPECT_EQ(run.out, expected(c.places)) << c.params[0];
  }
  EXPECT_EQ(read_text(dir / "SONG.MOD"), std::string(9000, 'x'));
}

TEST(RunControl, ConfigurationFoundAlongPath) {
  TempDir dir;
  TempDir elsewhere;
  // The name on disk is in small letters while the message shows PLIX.CFG, so the search ignores
  // letter case. The first PATH element does not exist and must be passed over.
  write_text(elsewhere / "plix.cfg", "MOD  x\n");
  const BinaryRun run = run_binary(dir.path(), {"*.MOD"}, {{"PATH", "/nonexistent:" + elsewhere.path()}});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, kBanner + "\n\n" + elsewhere.path() + "\\PLIX.CFG will be used as Config-File !\n" + kNothingFound + "\n");
}

TEST(RunControl, DirectoryNamedLikeTheConfigurationIsNotIt) {
  TempDir dir;
  // The name matches but a directory cannot be read as a configuration, so the result is the level
  // of a missing one.
  ASSERT_EQ(mkdir((dir / "PLIX.CFG").c_str(), 0755), 0);
  const BinaryRun run = run_binary(dir.path(), {"*.*"}, kNoPath);
  EXPECT_EQ(run.status, 170);
}

TEST(RunControl, EmptyListPrintsM2AndDiagnosticsContinueTheLine) {
  TempDir dir;
  write_text(dir / "PLIX.CFG", "MOD  x\n");
  BinaryRun run = run_binary(dir.path(), {"*.MOD"}, kNoPath);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, kBanner + kConfigUsed + kNothingFound + "\n");
  // One MOD line takes 22 bytes and a link, 32 in 8-byte units; the buffer 65,536.
  run = run_binary(dir.path(), {"*.MOD", "/X"}, kNoPath);
  EXPECT_EQ(run.status, 2);
  // The numbers fit together: 32,768 less the 32 bytes of the MOD line is 32,736, and 65,536 more
  // for the buffer is 98,272. The last pair is lower by just that buffer. The 2 at the end equals
  // the exit level.
  EXPECT_EQ(run.out, kBanner + kConfigUsed + "   98272   98272\n" + kNothingFound +
                         "   98272   98272\n   32736   32736\n\n2\n");
}

TEST(RunControl, FileListFiltersAndReverseOrder) {
  TempDir dir;
  write_text(dir / "PLIX.CFG", "MOD  x\n");
  // One byte over the threshold, the smallest size that is listed; EXACT.DAT below is the largest
  // that is not.
  make_file(dir / "A.DAT", 8193);
  make_file(dir / "B.DAT", 9000);
  make_file(dir / "C.DAT", 9000);
  make_file(dir / "EXACT.DAT", 8192);       // not over the threshold
  make_file(dir / "OLD.BAK", 9000);         // backups are never listed
  make_file(dir / "PLIXTMP.$$$", 9000);     // the archive work name
  make_file(dir / "PLIX$$$.TMP", 9000);     // a work file left behind
  make_file(dir / "long file name.dat", 9000);  // listed under its alias
  // The target is large enough to be listed, but the link itself must not appear in the output.
  ASSERT_EQ(symlink("C.DAT", (dir / "LINK.DAT").c_str()), 0);
  const BinaryRun run = run_binary(dir.path(), {"*.*"}, kNoPath);
  EXPECT_EQ(run.status, 0);
  // Names come out from last to first, the alias being LONG FILE without its blank, cut to six
  // letters, and ~1. The level is 0 although no file could be stamped.
  EXPECT_EQ(run.out, kBanner + kConfigUsed + unknown_file("LONGFI~1.DAT (long file name.dat)") + unknown_file("C.DAT") +
                         unknown_file("B.DAT") + unknown_file("A.DAT") + "\n");
}

TEST(RunControl, ModulesOnlyKeepsLeadingPartsOfKnownExtensions) {
  TempDir dir;
  // UTILS names a folder without archivers, so that not even an installed
  // plix's own are found.
  write_text(dir / "PLIX.CFG", "MOD  x\nMODS_ONLY\nUTILS /nonexistent-plix-utils/\n");
  // .M begins MOD, .S3 begins S3M and .ZI begins ZIP, so these stay in the list; .DAT begins no
  // known extension and drops out, as .ZOO does in the first run.
  for (const char* name : {"A.M", "B.S3", "C.DAT", "D.ZOO", "E.ZI"}) make_file(dir / name, 9000);
  // E.ZI is taken for an archive; with no archiver found anywhere, the
  // first archive stops all further ones.
  auto no_archivers = [](const std::string& missing) {
    // E.ZI stands first because the list runs backwards. The names in the last line follow from
    // PACK and UNPACK, so each run passes its own.
    return "\nProcessing: E.ZI\n\n"
           "\a                 The required Archiver could not be found !!!!\n"
           "           (Please check settings PACK & UNPACK in the Config-File !!!)\n"
           "\n                       NO MORE ARCHIVES WILL BE STAMPED !!!!!\n"
           "                (The error would occur with every other archive !)\n"
           "           (" + missing + " could not be found)\n\n\n";
  };
  BinaryRun run = run_binary(dir.path(), {"*.*"}, kNoPath);
  EXPECT_EQ(run.out, kBanner + kConfigUsed + no_archivers("ARJ.EXE") + unknown_file("B.S3") + unknown_file("A.M") + "\n");
  // With the universal unpacker and a packer of its own, .ZOO is listed too;
  // with /A no archive extension is.
  write_text(dir / "PLIX.CFG", "MOD  x\nMODS_ONLY\nUNPACK GUS\nPACK ARJ\nUTILS /nonexistent-plix-utils/\n");
  run = run_binary(dir.path(), {"*.*"}, kNoPath);
  // D.ZOO gets the plain unknown message and not a second archiver error, since E.ZI has already
  // switched archives off.
  EXPECT_EQ(run.out, kBanner + kConfigUsed + no_archivers("GUS.EXE, ARJ.EXE") + unknown_file("D.ZOO") +
                         unknown_file("B.S3") + unknown_file("A.M") + "\n");
  run = run_binary(dir.path(), {"*.*", "/A"}, kNoPath);
  EXPECT_EQ(run.out, kBanner + kConfigUsed + unknown_file("B.S3") + unknown_file("A.M") + "\n");
}

TEST(RunControl, PatternWithDirectoryAndNoExtension) {
  TempDir dir;
  write_text(dir / "PLIX.CFG", "MOD  x\n");
  ASSERT_EQ(mkdir((dir / "Music").c_str(), 0755), 0);
  make_file(dir / "Music/song", 9000);
  make_file(dir / "Music/song.dat", 9000);
  // Either separator; no extension means any extension.
  for (const char* typed : {"music/song", "MUSIC\\SONG"}) {
    const BinaryRun run = run_binary(dir.path(), {typed}, kNoPath);
    // "music" takes the indexes 0 to 4, so index 5 is the separator. It is printed as it was
    // typed, while the folder, Music on disk, is shown in capitals.
    const std::string dir_part = typed[5] == '/' ? "MUSIC/" : "MUSIC\\";
    EXPECT_EQ(run.out, kBanner + kConfigUsed + unknown_file(dir_part + "SONG.DAT") + unknown_file(dir_part + "SONG") + "\n")
        << typed;
  }
}

// FULL_BACKUP in the configuration asks for a backup per file; /S on the command line replaces
// that notice instead of adding a second one.
TEST(RunControl, NoticesFollowTheSwitchesOverTheKeywords) {
  TempDir dir;
  write_text(dir / "PLIX.CFG", "MOD  x\nFULL_BACKUP\n");
  const std::string single = "\n             A Backup-File called PLIXMOD.BAK will be created !\n";
  const std::string per_file = "\n            Backup-Files called <modulname>.BAK will be created !\n";
  EXPECT_EQ(run_binary(dir.path(), {"*.MOD"}, kNoPath).out, kBanner + kConfigUsed + per_file + kNothingFound + "\n");
  EXPECT_EQ(run_binary(dir.path(), {"*.MOD", "/S"}, kNoPath).out, kBanner + kConfigUsed + single + kNothingFound + "\n");
  // A switch may begin with - and be in small letters. The signature notice follows the backup
  // notice, which still comes from FULL_BACKUP.
  EXPECT_EQ(run_binary(dir.path(), {"-no_mod_sig", "*.MOD"}, kNoPath).out,
            kBanner + kConfigUsed + per_file + "\n\a\a              *.MOD File WITHOUT signature will be stamped !\a\n" +
                // -NO_MOD_SIG is also the first parameter not starting with / or @.
                kNothingFound + "\n");
}

// Nothing a user can hand over crashes the program, hangs it or writes a file.
TEST(RunControl, BadInputGetsAClearResult) {
  TempDir dir;
  make_file(dir / "SONG.DAT", 9000);
  make_file(dir / "caf\xc3\xa9.mod", 9000);
  make_file(dir / "with blank.mod", 9000);
  write_text(dir / "NOREAD.MOD", std::string(9000, 'u'));
  chmod((dir / "NOREAD.MOD").c_str(), 0);
  ASSERT_EQ(symlink("/nonexistent", (dir / "DANGLING.MOD").c_str()), 0);
  const std::vector<std::string> configs = {
      "",
      std::string("MOD \0\x01\x02\xff binary\r\n\x1a", 17) + "MOD after ctrl-z\n",
      "MOD " + std::string(100000, 'L') + "\nS3M " + std::string(100000, 'S'),
      std::string(300, ' ') + "\r\r\r;\n\n",
  };
  // Bare switch signs, an empty parameter and names of 300 characters, more than the 255 bytes
  // Linux file systems commonly allow. None asks for a backup, so no new name may turn up in the
  // folder.
  const std::vector<std::vector<std::string>> param_sets = {
      {"/"}, {"-"}, {"@"}, {""}, {"/", "-", "@", ""}, {std::string(300, 'A') + ".MOD"}, {std::string(300, '*')},
      {"*.*", "/X", "/NO_MOD_SIG", "/D"},
  };
  // Written before the names are taken, so that PLIX.CFG belongs to them; the loop then replaces
  // its content and leaves the list equal.
  write_text(dir / "PLIX.CFG", "");
  const std::vector<std::string> before = dir.names();
  for (const std::string& config : configs) {
    write_text(dir / "PLIX.CFG", config);
    for (const auto& params : param_sets) {
      const BinaryRun run = run_binary(dir.path(), params, kNoPath);
      // 1: the signature-less NOREAD.MOD refused; 5: it cannot be read (not as root).
      EXPECT_TRUE(run.status == 0 || run.status == 1 || run.status == 2 || run.status == 5 || run.status == 170)
          << run.status << " " << params[0];
      EXPECT_EQ(run.out.substr(0, kBanner.size()), kBanner);
      // Compares names only, which catches work files left behind as well as lost files. The
      // content of SONG.DAT, which *.* matches, is checked once after all 32 runs.
      EXPECT_EQ(dir.names(), before);
    }
  }
  EXPECT_EQ(read_text(dir / "SONG.DAT"), std::string(9000, 'x'));
}

}  // namespace
}  // namespace plix::testing
