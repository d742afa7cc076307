// The binary with backups on, over the cases where a backup used to replace
// a file: afterwards the original bytes of every module and archive are
// still found on disk. Backups and corrected names take the module's letter
// case. A RAR archive under PACK SAME is left as it is, and the archives
// after it go on.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "archivers/archiver_support.h"
#include "fixtures/module_builders.h"
#include "support/test_host.h"

namespace plix::testing {
namespace {

using fixtures::Bytes;

const std::map<std::string, std::string> kNoPath = {{"PATH", "/nonexistent-plix-path"}};
const std::map<std::string, std::string> kToolPath = {{"PATH", "/usr/bin:/bin"}};

std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

Bytes mod_titled(const std::string& title) {
  fixtures::ModSpec recipe;
  recipe.title = title;
  recipe.sample_names = {"kick", "snare"};
  return fixtures::build_mod(recipe);
}

Bytes xm_module() {
  fixtures::XmSpec recipe;
  recipe.sample_length = 5000;
  return fixtures::build_xm(recipe);
}

// Whether some file of the folder holds exactly these bytes.
bool found_in(const TempDir& dir, const Bytes& bytes) {
  for (const std::string& name : dir.names()) {
    struct stat st {};
    if (::stat((dir / name).c_str(), &st) == 0 && S_ISREG(st.st_mode) && fixtures::read_file(dir / name) == bytes) {
      return true;
    }
  }
  return false;
}

// Two modules of one stem; the user's own SONG.BAK; a run after the lines
// changed: each original is still there, beside every file the user had.
TEST(BackupsEndToEnd, NeverReplaceAFile) {
  const Bytes song_mod = mod_titled("song");
  const Bytes song_xm = xm_module();
  const std::string users = "my notes about the song\n";

  {
    SCOPED_TRACE("two modules of one stem");
    TempDir dir;
    write_text(dir / "PLIX.CFG", "MOD mark\nXM mark\n");
    fixtures::write_file(dir / "song.mod", song_mod);
    fixtures::write_file(dir / "song.xm", song_xm);
    const BinaryRun run = run_binary(dir.path(), {"*.*", "/B"}, kNoPath);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(count_of(run.out, "OK !!"), 2u) << run.out;
    EXPECT_NE(run.out.find("Backup kept as SONG.BA1\n"), std::string::npos) << run.out;
    EXPECT_TRUE(found_in(dir, song_mod));
    EXPECT_TRUE(found_in(dir, song_xm));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"PLIX.CFG", "song.ba1", "song.bak", "song.mod", "song.xm"}));
  }
  {
    SCOPED_TRACE("the user's song.bak");
    TempDir dir;
    write_text(dir / "PLIX.CFG", "MOD mark\n");
    fixtures::write_file(dir / "song.mod", song_mod);
    write_text(dir / "song.bak", users);
    const BinaryRun run = run_binary(dir.path(), {"song.mod", "/B"}, kNoPath);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(read_text(dir / "song.bak"), users);
    EXPECT_EQ(fixtures::read_file(dir / "song.ba1"), song_mod);
  }
  {
    SCOPED_TRACE("a run after the lines changed");
    TempDir dir;
    write_text(dir / "PLIX.CFG", "MOD mark\n");
    fixtures::write_file(dir / "song.mod", song_mod);
    ASSERT_EQ(run_binary(dir.path(), {"song.mod", "/B"}, kNoPath).status, 0);
    const Bytes once = fixtures::read_file(dir / "song.mod");
    write_text(dir / "PLIX.CFG", "MOD mark\nMOD more\n");
    const BinaryRun run = run_binary(dir.path(), {"song.mod", "/B"}, kNoPath);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(fixtures::read_file(dir / "song.bak"), song_mod);
    EXPECT_EQ(fixtures::read_file(dir / "song.ba1"), once);
  }
}

// A /B run again over a ZIP whose only module is refused: the archive is
// neither repacked nor backed up, so the backup of the first run still
// holds the original archive.
TEST(BackupsEndToEnd, AnArchiveWithNothingNewlyStampedKeepsItsBackup) {
  std::string skipped;
  if (!archivers::have_tools({"zip", "unzip"}, &skipped) || access(PLIX_ARCHIVERS_DIR "PKZIP.EXE", X_OK) != 0) {
    GTEST_SKIP() << "missing: " << skipped << " or the archiver programs";
  }
  TempDir dir;
  // Every name used: the lines fit only over them, which /D refuses.
  fixtures::ModSpec full;
  full.sample_names = std::vector<std::string>(31, "used");
  ASSERT_TRUE(archivers::make_zip(dir / "SONGS.ZIP", {{"SONG.MOD", text_of(mod_titled("song"))},
                                                       {"FULL.MOD", text_of(fixtures::build_mod(full))},
                                                       {"README.TXT", archivers::noise(12000)}}));
  const Bytes original = fixtures::read_file(dir / "SONGS.ZIP");
  write_text(dir / "PLIX.CFG", "MOD mark\nUTILS " PLIX_ARCHIVERS_DIR "\nPACK SAME\n");
  BinaryRun run = run_binary(dir.path(), {"SONGS.ZIP", "/B", "/D"}, kToolPath);
  ASSERT_EQ(run.status, 1) << run.out;  // FULL.MOD refused, SONG.MOD stamped
  ASSERT_NE(run.out.find("Stamping of Archive done...OK !!"), std::string::npos) << run.out;
  ASSERT_EQ(fixtures::read_file(dir / "SONGS.BAK"), original);
  const Bytes repacked = fixtures::read_file(dir / "SONGS.ZIP");

  run = run_binary(dir.path(), {"SONGS.ZIP", "/B", "/D"}, kToolPath);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("FULL.MOD COULD NOT BE STAMPED CORRECTLY"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("RePacking"), std::string::npos) << run.out;
  EXPECT_EQ(fixtures::read_file(dir / "SONGS.ZIP"), repacked);
  EXPECT_EQ(fixtures::read_file(dir / "SONGS.BAK"), original);
  EXPECT_FALSE(exists(dir / "SONGS.BA1"));
  EXPECT_FALSE(exists(dir / "PLIXARC.$$$"));
}

// The letter case of the module, or of the archive, for its backup and its
// corrected or converted name.
TEST(BackupsEndToEnd, LetterCaseOfBackupsAndCorrectedNames) {
  struct Case {
    const char* module;
    bool xm;  // an XM under the name, else a MOD
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"song.mod", false, {"PLIX.CFG", "song.bak", "song.mod"}},
      {"TUNE.MOD", false, {"PLIX.CFG", "TUNE.BAK", "TUNE.MOD"}},
      {"Tune.Mod", false, {"PLIX.CFG", "Tune.Bak", "Tune.Mod"}},
      {"Ballz Song.xm", true, {"Ballz Song.bak", "Ballz Song.xm", "PLIX.CFG"}},
      {"tune.mod", true, {"PLIX.CFG", "tune.bak", "tune.xm"}},
      {"TUNE.MOD", true, {"PLIX.CFG", "TUNE.BAK", "TUNE.XM"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    TempDir dir;
    write_text(dir / "PLIX.CFG", "MOD mark\nXM mark\n");
    const Bytes module = c.xm ? xm_module() : mod_titled("song");
    fixtures::write_file(dir / c.module, module);
    const BinaryRun run = run_binary(dir.path(), {c.module, "/B"}, kNoPath);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(dir.names(), c.after) << run.out;
    const std::string& backup = c.after[c.after[0] == "PLIX.CFG" ? 1 : 0];
    EXPECT_EQ(fixtures::read_file(dir / backup), module);
  }
}

TEST(BackupsEndToEnd, LetterCaseOfAConvertedArchive) {
  std::string skipped;
  if (!archivers::have_tools({"zip", "unzip", "arj"}, &skipped) || access(PLIX_ARCHIVERS_DIR "PKZIP.EXE", X_OK) != 0) {
    GTEST_SKIP() << "missing: " << skipped << " or the archiver programs";
  }
  TempDir dir;
  ASSERT_TRUE(archivers::make_zip(dir / "Songs.Zip", {{"SONG.MOD", text_of(mod_titled("song"))},
                                                       {"README.TXT", archivers::noise(12000)}}));
  const Bytes original = fixtures::read_file(dir / "Songs.Zip");
  write_text(dir / "PLIX.CFG", "MOD mark\nUTILS " PLIX_ARCHIVERS_DIR "\nPACK ARJ\n");
  const BinaryRun run = run_binary(dir.path(), {"Songs.Zip", "/B"}, kToolPath);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"PLIX.CFG", "Songs.Arj", "Songs.Bak"})) << run.out;
  EXPECT_EQ(fixtures::read_file(dir / "Songs.Bak"), original);
}

// The corpus's RAR and then a ZIP in one run under PACK SAME: the RAR is
// left byte for byte with its date, the ZIP is repacked, and the run ends
// with 1 for the RAR that was not stamped.
TEST(BackupsEndToEnd, ARarUnderPackSameThenAZip) {
  const std::string corpus = corpus_dir();
  if (corpus.empty()) GTEST_SKIP() << "the corpus folder is missing";
  std::string skipped;
  if (!archivers::have_tools({"zip", "unzip"}, &skipped) || access(PLIX_ARCHIVERS_DIR "PKZIP.EXE", X_OK) != 0) {
    GTEST_SKIP() << "missing: " << skipped << " or the archiver programs";
  }
  TempDir dir;
  const std::string rar = read_text(corpus + "/archive/ponylips.rar");
  ASSERT_FALSE(rar.empty());
  write_text(dir / "ponylips.rar", rar);
  const timespec times[2] = {{0, UTIME_OMIT}, {946684800, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "ponylips.rar").c_str(), times, 0), 0);
  ASSERT_TRUE(archivers::make_zip(dir / "SONGS.ZIP", {{"SONG.MOD", text_of(mod_titled("song"))},
                                                       {"README.TXT", archivers::noise(12000)}}));
  write_text(dir / "PLIX.CFG", "MOD mark\nUTILS " PLIX_ARCHIVERS_DIR "\nPACK SAME\n");
  const BinaryRun run = run_binary(dir.path(), {"ponylips.rar", "SONGS.ZIP", "/B"}, kToolPath);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("A RAR archive can not be packed again as RAR on this system !!!\n"
                         "           (PACK ZIP in the Config-File converts it to a ZIP archive !!!)\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("No more Archives will be processed"), std::string::npos) << run.out;
  EXPECT_EQ(read_text(dir / "ponylips.rar"), rar);
  struct stat st {};
  ::stat((dir / "ponylips.rar").c_str(), &st);
  EXPECT_EQ(st.st_mtime, 946684800);
  EXPECT_NE(run.out.find("Stamping of Archive done...OK !!"), std::string::npos) << run.out;
  EXPECT_TRUE(exists(dir / "SONGS.BAK"));
  EXPECT_FALSE(exists(dir / "PONYLIPS.BAK"));
  EXPECT_FALSE(exists(dir / "ponylips.bak"));
}

}  // namespace
}  // namespace plix::testing
