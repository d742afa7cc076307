// Archive processing through the binary, with a stand-in archiver that logs
// how it was called and ends as told: every way an archive is taken, given
// up or ends the run, and what is left on disk each time.
#include "archives/archive_processing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/module_builders.h"
#include "support/test_host.h"

namespace plix::testing {
namespace {

using fixtures::Bytes;

const char* const kPrograms[] = {"ARJ.EXE", "GUS.EXE", "PKUNZIP.EXE", "PKZIP.EXE", "RAR.EXE", "UC.EXE", "LHA.EXE"};

Bytes small_mod(const std::string& title) {
  fixtures::ModSpec recipe;
  recipe.title = title;
  recipe.sample_names = {"kick", "snare"};
  return fixtures::build_mod(recipe);
}

bool stamped(const Bytes& mod) {
  return std::string(reinterpret_cast<const char*>(mod.data()) + 20 + 30 * 2, 5) == std::string("mark\0", 5);
}

class ArchiveRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkdir((dir / "arc").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "members").c_str(), 0755), 0);
    for (const char* program : kPrograms) install(program);
    fixtures::write_file(dir / "members/SONG.MOD", small_mod("inside"));
    write_text(dir / "members/README.TXT", std::string(9000, 'r'));  // no module
    write_text(dir / "members/TINY.MOD", "too small");
    config("");
    archive("SONGS.ZIP");
    env = {{"PATH", "/usr/bin:/bin"},
           {"FAKE_LOG", dir / "log"},
           {"FAKE_MEMBERS", dir / "members"},
           {"FAKE_PACKED", dir / "packed"}};
  }

  void install(const std::string& program) {
    write_text(dir / ("arc/" + program), read_text(PLIX_TESTS_DIR "/archives/fake_archiver.sh"));
    ASSERT_EQ(chmod((dir / ("arc/" + program)).c_str(), 0755), 0);
  }
  void config(const std::string& more) { write_text(dir / "PLIX.CFG", "MOD mark\nUTILS " + dir.path() + "/arc/\n" + more); }
  // Files of 8,192 bytes or less are never looked at.
  static std::string archive_bytes(const std::string& name) { return "the archive " + name + std::string(9000, '.'); }
  void archive(const std::string& name) {
    write_text(dir / name, archive_bytes(name));
    // An old date, to be kept by the new archive.
    const timespec times[2] = {{0, UTIME_OMIT}, {946684800, 0}};
    utimensat(AT_FDCWD, (dir / name).c_str(), times, 0);
  }
  BinaryRun run(std::vector<std::string> params) { return run_binary(dir.path(), params, env); }
  std::string log() const { return read_text(dir / "log"); }
  time_t mtime(const std::string& name) const {
    struct stat st {};
    stat((dir / name).c_str(), &st);
    return st.st_mtime;
  }
  // Nothing of the archive's handling is left beside the user's files.
  void expect_no_work_names() {
    EXPECT_FALSE(exists(dir / "PLIXARC.$$$"));
    EXPECT_FALSE(exists(dir / "PLIXTMP.$$$"));
  }

  TempDir dir;
  std::map<std::string, std::string> env;
};

TEST_F(ArchiveRun, ZipRepackedWithItsModuleStampedAndABackup) {
  config("PACK SAME\n");
  const BinaryRun r = run({"SONGS.ZIP", "/B"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Processing: SONGS.ZIP\n\n"
                       "UnPacking of the Archive:\n\n"
                       "Stamping of modules in the archive:\n\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nProcessing: PLIXTMP.$$$\\SONG.MOD\n"), std::string::npos);
  EXPECT_NE(r.out.find("\nProcessing: PLIXTMP.$$$\\README.TXT\n\nFile-Type Unknown / File could not be processed !\n"),
            std::string::npos);
  EXPECT_EQ(r.out.find("TINY.MOD"), std::string::npos);  // too small to be looked at
  EXPECT_NE(r.out.find("RePacking of modules:\n\n\nStamping of Archive done...OK !!\n"), std::string::npos) << r.out;
  EXPECT_EQ(log(), "PKUNZIP|-d|PLIXARC.$$$|*.*|PLIXTMP.$$$/|-keep=PLIXINF.$$$\nPKZIP|-m|-rp|SONGS|PLIXTMP.$$$/*.*|-keep=PLIXINF.$$$\n");
  // The module was stamped inside, and never given a backup.
  EXPECT_TRUE(stamped(fixtures::read_file(dir / "packed/SONG.MOD")));
  EXPECT_FALSE(exists(dir / "packed/SONG.BAK"));
  // The old archive is the backup; the new one has its date.
  EXPECT_EQ(read_text(dir / "SONGS.BAK"), archive_bytes("SONGS.ZIP"));
  EXPECT_EQ(read_text(dir / "SONGS.ZIP"), "packed\n");
  EXPECT_EQ(mtime("SONGS.ZIP"), 946684800);
  // No work directory is left, not even after PKZIP.
  expect_no_work_names();
}

// A second run over an archive whose modules it stamped: every module in it
// already carries the lines, so it comes back as it was, neither repacked
// nor backed up, and counts as stamped. The stand-in unpacks what it packed.
TEST_F(ArchiveRun, StampedTwiceTheArchiveComesBackTheSecondTime) {
  config("PACK SAME\n");
  BinaryRun r = run({"SONGS.ZIP", "/B"});
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_TRUE(stamped(fixtures::read_file(dir / "packed/SONG.MOD")));
  // The stand-in's archive made as long as a real one, to be listed.
  const std::string repacked = read_text(dir / "SONGS.ZIP") + std::string(9000, '.');
  write_text(dir / "SONGS.ZIP", repacked);
  const time_t repacked_at = mtime("SONGS.ZIP");
  env["FAKE_MEMBERS"] = dir / "packed";
  env["FAKE_PACKED"] = dir / "packed again";
  unlink((dir / "log").c_str());
  r = run({"SONGS.ZIP", "/B"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Module is already stamped with these lines !"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("RePacking"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("OK !!"), std::string::npos) << r.out;
  EXPECT_EQ(log(), "PKUNZIP|-d|PLIXARC.$$$|*.*|PLIXTMP.$$$/|-keep=PLIXINF.$$$\n");
  EXPECT_EQ(read_text(dir / "SONGS.ZIP"), repacked);
  EXPECT_EQ(mtime("SONGS.ZIP"), repacked_at);
  // The backup of the first run still holds the archive as it was.
  EXPECT_EQ(read_text(dir / "SONGS.BAK"), archive_bytes("SONGS.ZIP"));
  EXPECT_FALSE(exists(dir / "packed again"));
  expect_no_work_names();
}

// Only the modules in it count: one that is stamped, or /C, repacks the
// archive; a conversion the configuration names does not.
TEST_F(ArchiveRun, AnArchiveOfStampedModules) {
  fixtures::ModSpec carried;
  carried.title = "inside";
  carried.sample_names = {"kick", "snare", "mark"};
  struct Case {
    const char* what;
    std::string settings;
    std::vector<std::string> params;
    bool fresh_member;  // a member that is not stamped yet
    bool repacked;
    const char* archive;  // afterwards
  };
  const std::vector<Case> cases = {
      {"all stamped", "PACK SAME\n", {"SONGS.ZIP"}, false, false, "SONGS.ZIP"},
      {"all stamped, a conversion named", "PACK ARJ\n", {"SONGS.ZIP"}, false, false, "SONGS.ZIP"},
      {"all stamped, /C", "PACK SAME\n", {"SONGS.ZIP", "/C"}, false, true, "SONGS.ZIP"},
      {"all stamped, /C converts", "PACK ARJ\n", {"SONGS.ZIP", "/C"}, false, true, "SONGS.ARJ"},
      {"one more to stamp", "PACK SAME\n", {"SONGS.ZIP"}, true, true, "SONGS.ZIP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* gone : {"SONGS.ZIP", "SONGS.ARJ", "log", "members/NEW.MOD"}) unlink((dir / gone).c_str());
    archive("SONGS.ZIP");
    fixtures::write_file(dir / "members/SONG.MOD", fixtures::build_mod(carried));
    if (c.fresh_member) fixtures::write_file(dir / "members/NEW.MOD", small_mod("new"));
    config(c.settings);
    const BinaryRun r = run(c.params);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Module is already stamped with these lines !"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Stamping of Archive done...OK !!") != std::string::npos, c.repacked) << r.out;
    EXPECT_EQ(count_of(log(), "\n"), c.repacked ? 2u : 1u) << log();
    EXPECT_TRUE(exists(dir / c.archive));
    if (!c.repacked) {
      EXPECT_EQ(read_text(dir / "SONGS.ZIP"), archive_bytes("SONGS.ZIP"));
      EXPECT_EQ(mtime("SONGS.ZIP"), 946684800);
      EXPECT_FALSE(exists(dir / "PLIXTMP.$$$"));
    }
    EXPECT_FALSE(exists(dir / "PLIXARC.$$$"));
  }
}

TEST_F(ArchiveRun, TheOldArchiveByTheBackupSwitches) {
  struct Case {
    std::vector<std::string> params;
    std::vector<std::string> left;  // beside PLIX.CFG, arc, members, packed and log
  };
  const std::vector<Case> cases = {
      {{"SONGS.ZIP", "/B"}, {"SONGS.BAK", "SONGS.ZIP"}},
      {{"SONGS.ZIP", "/S"}, {"PLIXMOD.BAK", "SONGS.ZIP"}},
      {{"SONGS.ZIP"}, {"SONGS.ZIP"}},
  };
  config("PACK SAME\n");
  for (const Case& c : cases) {
    for (const char* gone : {"SONGS.BAK", "PLIXMOD.BAK"}) unlink((dir / gone).c_str());
    archive("SONGS.ZIP");
    EXPECT_EQ(run(c.params).status, 0) << c.params.size();
    std::vector<std::string> names = dir.names();
    std::vector<std::string> left;
    for (const std::string& name : names) {
      if (name != "PLIX.CFG" && name != "arc" && name != "members" && name != "packed" && name != "log") {
        left.push_back(name);
      }
    }
    EXPECT_EQ(left, c.left) << c.params.back();
    if (c.left.size() == 2) {
      EXPECT_EQ(read_text(dir / c.left[0]), archive_bytes("SONGS.ZIP"));
    }
  }
}

// The old archive's backup never replaces a file that this run did not
// make as that backup: a taken name is passed over, and the name it took
// is told. Only the folder's single backup of this run (here a module's)
// is replaced.
TEST_F(ArchiveRun, TheArchivesBackupReplacesNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> params;
    std::vector<std::string> before;  // files there before the run
    const char* backup;               // the old archive afterwards
    const char* told;                 // "" for nothing
  };
  const std::vector<Case> cases = {
      {"the user's SONGS.BAK", {"SONGS.ZIP", "/B"}, {"SONGS.BAK"}, "SONGS.BA1", "Backup kept as SONGS.BA1\n"},
      {"the backup of a module of this run", {"SONGS.MOD", "SONGS.ZIP", "/B"}, {}, "SONGS.BA1",
       "Backup kept as SONGS.BA1\n"},
      {"a PLIXMOD.BAK of an earlier run", {"SONGS.ZIP", "/S"}, {"PLIXMOD.BAK"}, "PLIXMOD.BA1",
       "Backup kept as PLIXMOD.BA1\n"},
      {"the single backup of this run", {"SONGS.MOD", "SONGS.ZIP", "/S"}, {}, "PLIXMOD.BAK", ""},
  };
  config("PACK SAME\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir here;
    env["FAKE_LOG"] = here / "log";
    write_text(here / "PLIX.CFG", "MOD mark\nUTILS " + dir.path() + "/arc/\nPACK SAME\n");
    write_text(here / "SONGS.ZIP", archive_bytes("SONGS.ZIP"));
    fixtures::write_file(here / "SONGS.MOD", small_mod("loose"));
    for (const std::string& name : c.before) write_text(here / name, "the user's " + name);
    const BinaryRun r = run_binary(here.path(), c.params, env);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Stamping of Archive done...OK !!"), std::string::npos) << r.out;
    EXPECT_EQ(read_text(here / c.backup), archive_bytes("SONGS.ZIP"));
    for (const std::string& name : c.before) EXPECT_EQ(read_text(here / name), "the user's " + name);
    if (*c.told != '\0') {
      EXPECT_NE(r.out.find("\n          " + std::string(c.told) + "\nStamping of Archive done"), std::string::npos)
          << r.out;
    } else {
      EXPECT_EQ(r.out.find("Backup kept as"), std::string::npos) << r.out;
    }
  }
}

// Every backup name taken: the archive is not touched at all.
TEST_F(ArchiveRun, NoFreeBackupNameLeavesTheArchiveAsItWas) {
  config("PACK SAME\n");
  for (unsigned n = 0; n < 100; ++n) {
    const std::string ext = n == 0 ? "BAK" : (n < 10 ? "BA" : "B") + std::to_string(n);
    write_text(dir / ("SONGS." + ext), "taken");
  }
  const BinaryRun r = run({"SONGS.ZIP", "/B"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Processing: SONGS.ZIP\n\n\a                    Backup-File could not be created !!!\n"
                       "                  ( SONGS.BAK to SONGS.B99 are all taken )\n\n"
                       "                     This archive will not be processed !!!!!\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(read_text(dir / "SONGS.ZIP"), archive_bytes("SONGS.ZIP"));
  EXPECT_EQ(read_text(dir / "SONGS.BAK"), "taken");
  EXPECT_FALSE(exists(dir / "log"));
  expect_no_work_names();
}

// An archive in which no member was newly stamped (its one module refused
// under /D, or every one already stamped) comes back as it was, neither
// repacked nor backed up: the backup of an earlier run keeps the original,
// and the single backup this run made for a module stays.
TEST_F(ArchiveRun, NothingNewlyStampedIsNeitherRepackedNorBackedUp) {
  unlink((dir / "members/SONG.MOD").c_str());
  fixtures::ModSpec full;
  full.sample_names = std::vector<std::string>(31, "used");
  fixtures::write_file(dir / "members/FULL.MOD", fixtures::build_mod(full));
  config("PACK SAME\n");
  write_text(dir / "SONGS.BAK", "the original");
  BinaryRun r = run({"SONGS.ZIP", "/B", "/D"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("FULL.MOD COULD NOT BE STAMPED CORRECTLY"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("RePacking"), std::string::npos) << r.out;
  EXPECT_EQ(log(), "PKUNZIP|-d|PLIXARC.$$$|*.*|PLIXTMP.$$$/|-keep=PLIXINF.$$$\n");
  EXPECT_EQ(read_text(dir / "SONGS.ZIP"), archive_bytes("SONGS.ZIP"));
  EXPECT_EQ(mtime("SONGS.ZIP"), 946684800);
  EXPECT_EQ(read_text(dir / "SONGS.BAK"), "the original");
  EXPECT_FALSE(exists(dir / "SONGS.BA1"));
  expect_no_work_names();

  const Bytes loose = small_mod("loose");
  fixtures::write_file(dir / "LOOSE.MOD", loose);
  r = run({"LOOSE.MOD", "SONGS.ZIP", "/S", "/D"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(fixtures::read_file(dir / "PLIXMOD.BAK"), loose);
  EXPECT_EQ(read_text(dir / "SONGS.ZIP"), archive_bytes("SONGS.ZIP"));
}

// No free tool packs RAR: under PACK SAME a RAR archive is left as it is,
// before anything is run, with a word on what converts it; it counts as
// not stamped, and the archives after it go on.
TEST_F(ArchiveRun, ARarArchiveUnderPackSame) {
  archive("TUNES.RAR");
  config("PACK SAME\n");
  const BinaryRun r = run({"TUNES.RAR", "SONGS.ZIP", "/B"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("Processing: TUNES.RAR\n\n"
                       "\a            A RAR archive can not be packed again as RAR on this system !!!\n"
                       "           (PACK ZIP in the Config-File converts it to a ZIP archive !!!)\n"
                       "                     This archive will not be processed !!!!!\n\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("NO MORE ARCHIVES"), std::string::npos) << r.out;
  EXPECT_EQ(read_text(dir / "TUNES.RAR"), archive_bytes("TUNES.RAR"));
  EXPECT_EQ(mtime("TUNES.RAR"), 946684800);
  EXPECT_FALSE(exists(dir / "TUNES.BAK"));
  EXPECT_NE(r.out.find("Stamping of Archive done...OK !!"), std::string::npos) << r.out;
  EXPECT_EQ(log(), "PKUNZIP|-d|PLIXARC.$$$|*.*|PLIXTMP.$$$/|-keep=PLIXINF.$$$\nPKZIP|-m|-rp|SONGS|PLIXTMP.$$$/*.*|-keep=PLIXINF.$$$\n");
  // Converted, it is taken.
  config("PACK ZIP\n");
  EXPECT_EQ(run({"TUNES.RAR"}).status, 0);
  EXPECT_TRUE(exists(dir / "TUNES.ZIP"));
  EXPECT_FALSE(exists(dir / "TUNES.RAR"));
}

TEST_F(ArchiveRun, TheArchiverCheckInItsTwoStates) {
  unlink((dir / "arc/ARJ.EXE").c_str());
  archive("SONGS.ARJ");
  config("PACK SAME\n");
  const std::string missing =
      "\a                 The required Archiver could not be found !!!!\n"
      "           (Please check settings PACK & UNPACK in the Config-File !!!)\n";
  // State 1: this archive only.
  BinaryRun r = run({"SONGS.ARJ", "SONGS.ZIP"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Processing: SONGS.ARJ\n\n" + missing + "                     This archive will not be processed !!!!!\n"
                       "           (ARJ.EXE could not be found)\n\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Stamping of Archive done...OK !!"), std::string::npos);  // SONGS.ZIP
  EXPECT_EQ(read_text(dir / "SONGS.ARJ"), archive_bytes("SONGS.ARJ"));
  // State 2: the packer the configuration names is missing, for every archive.
  config("PACK ARJ\n");
  archive("SONGS.ZIP");
  unlink((dir / "log").c_str());
  r = run({"SONGS.ZIP", "SONGS.ARJ"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Processing: SONGS.ZIP\n\n" + missing +
                       "\n                       NO MORE ARCHIVES WILL BE STAMPED !!!!!\n"
                       "                (The error would occur with every other archive !)\n"
                       "           (ARJ.EXE could not be found)\n\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Processing: SONGS.ARJ\n\nFile-Type unknown / Processing not possible or disabled !!!"),
            std::string::npos);
  EXPECT_FALSE(exists(dir / "log"));  // nothing was run
}

TEST_F(ArchiveRun, AConversionNeverWritesOverAnArchiveOfThatName) {
  archive("SONGS.ARJ");
  config("PACK ARJ\n");
  const BinaryRun r = run({"SONGS.ZIP"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Processing: SONGS.ZIP\n\n\n"
                       "\a             The archive can not be packed with the desired archiver,\n"
                       "           because SONGS.ARJ already exists !!!\n\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(read_text(dir / "SONGS.ZIP"), archive_bytes("SONGS.ZIP"));
  EXPECT_EQ(read_text(dir / "SONGS.ARJ"), archive_bytes("SONGS.ARJ"));
  EXPECT_FALSE(exists(dir / "log"));
}

struct ErrorCase {
  std::map<std::string, std::string> env;
  int level;
  std::vector<std::string> shown;
  bool archives_stay_enabled;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.env.begin()->first << "=" << c.env.begin()->second; }

class ArchiveErrors : public ArchiveRun, public ::testing::WithParamInterface<ErrorCase> {};

// Whatever goes wrong, the archive is back under its own name, whole, and
// no work name is left.
TEST_P(ArchiveErrors, LeaveTheArchiveWhole) {
  const ErrorCase& c = GetParam();
  for (const auto& [key, value] : c.env) env[key] = value;
  config("PACK SAME\n");
  archive("OTHER.ZIP");
  const BinaryRun r = run({"SONGS.ZIP", "OTHER.ZIP"});
  EXPECT_EQ(r.status, c.level);
  for (const std::string& text : c.shown) EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
  EXPECT_EQ(read_text(dir / "SONGS.ZIP"), archive_bytes("SONGS.ZIP"));
  EXPECT_EQ(mtime("SONGS.ZIP"), 946684800);
  expect_no_work_names();
  EXPECT_EQ(log().find("left running"), std::string::npos) << log();
  // Only a light error lets a later archive be processed.
  const bool other_taken = r.out.find("Processing: OTHER.ZIP\n\nUnPacking") != std::string::npos;
  EXPECT_EQ(other_taken, c.archives_stay_enabled && c.level < 100) << r.out;
}

const std::string kUnpackLight = "\n              LIGHT ERROR OCCURED WHILE UNPACKING !!!!\n";
const std::string kUnpackSevere =
    "\n\n            SEVERE ERROR OCCURED WHILE UNPACKIING !!!!\n                 THE PROGRAM WILL BE TERMINATED !!!\n";
const std::string kPackLight = "\nLIGHT ERROR WHILE REPACKING THE MODULES !!!!\nNo more Archives will be processed !!!\n";
const std::string kStopped = "Stopped by a signal - every file is whole, program terminated !";
const std::string kPackSevere =
    "\n                     SEVERE ERROR WHILE REPACKING OF MODULES !!!!\n                          PROGRAM WILL BE TERMINATED !!!\n";

INSTANTIATE_TEST_SUITE_P(
    Steps, ArchiveErrors,
    ::testing::Values(
        ErrorCase{{{"FAKE_EXIT_PKUNZIP", "3"}}, 1, {kUnpackLight}, true},
        ErrorCase{{{"FAKE_EXIT_PKUNZIP", "10"}}, 1, {kUnpackLight + "              No more Archives will be processed !!!\n"}, false},
        ErrorCase{{{"FAKE_EXIT_PKUNZIP", "50"}}, 172, {kUnpackSevere}, false},
        ErrorCase{{{"FAKE_EXIT_PKUNZIP", "INT"}}, 172, {kUnpackSevere}, false},
        ErrorCase{{{"FAKE_EXIT_PKZIP", "13"}, {"FAKE_PARTIAL", "1"}}, 1, {kPackLight}, false},
        ErrorCase{{{"FAKE_EXIT_PKZIP", "14"}, {"FAKE_PARTIAL", "1"}}, 173, {kPackSevere}, false},
        ErrorCase{{{"FAKE_EXIT_PKZIP", "INT"}}, 173, {kPackSevere}, false},
        // A stop asked of plix while an archiver runs goes on to the
        // archiver; the archive comes back, and the run stops.
        ErrorCase{{{"FAKE_EXIT_PKUNZIP", "STOP_PLIX"}}, 143, {kStopped}, false},
        ErrorCase{{{"FAKE_EXIT_PKZIP", "STOP_PLIX"}}, 143, {kStopped}, false}));

TEST_F(ArchiveRun, AFailedConversionLeavesNoPartialArchive) {
  config("PACK ARJ\n");
  env["FAKE_EXIT_ARJ"] = "1";
  env["FAKE_PARTIAL"] = "1";
  EXPECT_EQ(run({"SONGS.ZIP"}).status, 1);
  EXPECT_FALSE(exists(dir / "SONGS.ARJ"));
  EXPECT_EQ(read_text(dir / "SONGS.ZIP"), archive_bytes("SONGS.ZIP"));
  expect_no_work_names();
}

TEST_F(ArchiveRun, NoModuleInsideAndAlwaysConvert) {
  unlink((dir / "members/SONG.MOD").c_str());
  config("PACK SAME\n");
  // A file that is no module is looked at, and the archive comes back.
  BinaryRun r = run({"SONGS.ZIP"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("File-Type Unknown / File could not be processed !"), std::string::npos);
  EXPECT_EQ(read_text(dir / "SONGS.ZIP"), archive_bytes("SONGS.ZIP"));
  expect_no_work_names();
  // Nothing to look at: the archive comes back, but with /C.
  unlink((dir / "members/README.TXT").c_str());
  r = run({"SONGS.ZIP"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Stamping of modules in the archive:\n\n"
                       "\a             NO VALID SOUND-MODULE COULD BE FOUND IN THE ARCHIVE !!! :-( \a\n\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(read_text(dir / "SONGS.ZIP"), archive_bytes("SONGS.ZIP"));
  expect_no_work_names();
  r = run({"SONGS.ZIP", "/C", "/B"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Stamping of Archive done...OK !!"), std::string::npos);
  EXPECT_EQ(read_text(dir / "packed/TINY.MOD"), "too small");
  EXPECT_EQ(read_text(dir / "SONGS.BAK"), archive_bytes("SONGS.ZIP"));
}

// An archive is never replaced by an empty one: when nothing is unpacked
// (no unpacker for ".ZI", taken for an archive by its leading part), the
// archive comes back as it was, with /C too.
TEST_F(ArchiveRun, NothingUnpackedIsNeverRepacked) {
  archive("ODD.ZI");
  config("PACK ZIP\n");
  const BinaryRun r = run({"ODD.ZI", "/C"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_text(dir / "ODD.ZI"), archive_bytes("ODD.ZI"));
  EXPECT_FALSE(exists(dir / "ODD.ZIP"));
  EXPECT_FALSE(exists(dir / "log"));
  expect_no_work_names();
}

TEST_F(ArchiveRun, TheCommentReachesEachPacker) {
  write_text(dir / "note.txt", "stamped by plix");
  config("PACK SAME\nCOMMENT note.txt\n");
  EXPECT_EQ(run({"SONGS.ZIP"}).status, 0);
  EXPECT_NE(log().find("PKZIP|-m|-rp|SONGS|PLIXTMP.$$$/*.*|-keep=PLIXINF.$$$|-z\nstdin:stamped by plix\n"), std::string::npos) << log();
  config("PACK ARJ\nCOMMENT note.txt\n");
  archive("TUNES.ZIP");
  EXPECT_EQ(run({"TUNES.ZIP"}).status, 0);
  EXPECT_NE(log().find("ARJ|m|TUNES|PLIXTMP.$$$/*.*|-r|-e1|-jm|-m1|-y|-keep=PLIXINF.$$$|-zNOTE.TXT\n"), std::string::npos) << log();
  EXPECT_TRUE(exists(dir / "TUNES.ARJ"));
  EXPECT_FALSE(exists(dir / "TUNES.ZIP"));
}

// Before anything is renamed: a path a DOS command line cannot carry, and
// a copy of an archive that an earlier run left behind.
TEST_F(ArchiveRun, RefusedBeforeAnythingIsRenamed) {
  ASSERT_EQ(mkdir((dir / "my dir").c_str(), 0755), 0);
  write_text(dir / "my dir/SONGS.ZIP", archive_bytes("in my dir"));
  config("PACK SAME\n");
  BinaryRun r = run({"MY DIR/SONGS.ZIP"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\a           A blank in the path cannot reach the archiver:\n           MY DIR/\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(read_text(dir / "my dir/SONGS.ZIP"), archive_bytes("in my dir"));
  write_text(dir / "PLIXARC.$$$", "an archive of an earlier run");
  r = run({"SONGS.ZIP"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("PLIXARC.$$$ of an earlier run is in the way"), std::string::npos) << r.out;
  EXPECT_EQ(read_text(dir / "PLIXARC.$$$"), "an archive of an earlier run");
  EXPECT_EQ(read_text(dir / "SONGS.ZIP"), archive_bytes("SONGS.ZIP"));
  EXPECT_FALSE(exists(dir / "log"));
}

// GUS unpacks what no packer of its own can pack again: with SAME such an
// archive is refused before it is touched.
TEST_F(ArchiveRun, TheUniversalUnpacker) {
  archive("OLD.ZOO");
  config("UNPACK GUS\nPACK SAME\n");
  BinaryRun r = run({"OLD.ZOO"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("This archive will not be processed"), std::string::npos);
  EXPECT_EQ(read_text(dir / "OLD.ZOO"), archive_bytes("OLD.ZOO"));
  config("UNPACK GUS\nPACK LHA\n");
  r = run({"OLD.ZOO"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(log(), "GUS|PLIXARC.$$$|*.*|PLIXTMP.$$$|/N|-keep=PLIXINF.$$$\nLHA|m|-a|-r2|-x|OLD|PLIXTMP.$$$/*.*|-keep=PLIXINF.$$$\n");
  EXPECT_TRUE(exists(dir / "OLD.LZH"));
  EXPECT_FALSE(exists(dir / "OLD.ZOO"));
  expect_no_work_names();
}

// The copy's attributes are cleared before it is disposed of.
TEST_F(ArchiveRun, AReadOnlyArchive) {
  config("PACK SAME\n");
  for (bool backup : {true, false}) {
    archive("SONGS.ZIP");
    ASSERT_EQ(chmod((dir / "SONGS.ZIP").c_str(), 0444), 0);
    EXPECT_EQ(run(backup ? std::vector<std::string>{"SONGS.ZIP", "/B"} : std::vector<std::string>{"SONGS.ZIP"}).status, 0);
    EXPECT_EQ(read_text(dir / "SONGS.ZIP"), "packed\n");
    EXPECT_EQ(exists(dir / "SONGS.BAK"), backup);
    EXPECT_FALSE(exists(dir / "PLIXARC.$$$"));
    unlink((dir / "SONGS.BAK").c_str());
  }
}

// The user's spelling comes back, repacked, converted or restored.
TEST_F(ArchiveRun, TheArchiveKeepsTheUsersSpelling) {
  unlink((dir / "SONGS.ZIP").c_str());
  archive("songs.zip");
  config("PACK SAME\n");
  EXPECT_EQ(run({"songs.zip"}).status, 0);
  EXPECT_EQ(read_text(dir / "songs.zip"), "packed\n");
  archive("songs.zip");
  config("PACK ARJ\n");
  EXPECT_EQ(run({"songs.zip"}).status, 0);
  EXPECT_EQ(read_text(dir / "songs.arj"), "packed\n");
  // A capital first letter stays too, and the backup takes it.
  archive("Tunes.Zip");
  EXPECT_EQ(run({"Tunes.Zip", "/B"}).status, 0);
  EXPECT_EQ(read_text(dir / "Tunes.Arj"), "packed\n");
  EXPECT_EQ(read_text(dir / "Tunes.Bak"), archive_bytes("Tunes.Zip"));
  EXPECT_FALSE(exists(dir / "Tunes.Zip"));
  archive("songs.arj");
  env["FAKE_EXIT_ARJ"] = "1";
  EXPECT_EQ(run({"songs.arj"}).status, 1);
  EXPECT_EQ(read_text(dir / "songs.arj"), archive_bytes("songs.arj"));
  EXPECT_FALSE(exists(dir / "SONGS.ARJ"));
}

TEST_F(ArchiveRun, MembersUnderLongNamesAndMembersNotStamped) {
  fixtures::write_file(dir / "members/Long Member.mod", small_mod("long"));
  fixtures::ModSpec full;
  full.sample_names = std::vector<std::string>(31, "used");
  fixtures::write_file(dir / "members/FULL.MOD", fixtures::build_mod(full));
  config("PACK SAME\n");
  const BinaryRun r = run({"SONGS.ZIP", "/D"});
  // FULL.MOD is refused under /D; the archive is repacked all the same.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\nProcessing: PLIXTMP.$$$\\LONGME~1.MOD (Long Member.mod)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("FULL.MOD COULD NOT BE STAMPED CORRECTLY"), std::string::npos);
  EXPECT_NE(r.out.find("Stamping of Archive done...OK !!"), std::string::npos);
  EXPECT_TRUE(stamped(fixtures::read_file(dir / "packed/Long Member.mod")));
  EXPECT_EQ(fixtures::read_file(dir / "packed/FULL.MOD"), fixtures::build_mod(full));
  EXPECT_EQ(count_of(r.out, "Processing: PLIXTMP"), 4u);
}

// The DOS budget held about 1,340 members; here the member list takes what
// the host has. Files of zeros are no modules.
TEST_F(ArchiveRun, AnArchiveOfThousandsOfMembersIsListedWhole) {
  constexpr int kMembers = 2000;
  for (int i = 0; i < kMembers; ++i) {
    const std::string path = dir / ("members/F" + std::to_string(i) + ".DAT");
    write_text(path, "");
    ASSERT_EQ(truncate(path.c_str(), 8193), 0);
  }
  config("PACK SAME\n");
  const BinaryRun r = run({"SONGS.ZIP"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("Not enough memory"), std::string::npos);
  // The members above and SONG.MOD and README.TXT.
  EXPECT_EQ(count_of(r.out, "Processing: PLIXTMP"), size_t{kMembers} + 2);
  EXPECT_TRUE(stamped(fixtures::read_file(dir / "packed/SONG.MOD")));
}

TEST_F(ArchiveRun, MessagesInTheirColours) {
  config("PACK SAME\n");
  env["CLICOLOR_FORCE"] = "1";
  env["FAKE_EXIT_PKUNZIP"] = "10";
  const BinaryRun r = run({"SONGS.ZIP", "/X"});
  // White for the step, light grey for the empty line, then red blinking.
  EXPECT_NE(r.out.find("\x1b[0;97mUnPacking of the Archive:\n\x1b[0;37m\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("10\n\n\x1b[0;31;5m              LIGHT ERROR OCCURED WHILE UNPACKING !!!!\n"
                       "              No more Archives will be processed !!!\n"),
            std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace plix::testing
namespace plix::testing {
namespace {

// A dry run unpacks a copy of the archive and stamps its members in the
// work directory, runs no packer and leaves the folder as it was: the
// archive, its date, its backup's name free, no work names.
TEST_F(ArchiveRun, ADryRunUnpacksACopyAndPacksNothing) {
  config("PACK ARJ\n");
  write_text(dir / "SONGS.BAK", "an old backup");
  const BinaryRun r = run({"SONGS.ZIP", "/B", "-n"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(log(), "PKUNZIP|-d|PLIXARC.$$$|*.*|PLIXTMP.$$$/|-keep=PLIXINF.$$$\n");
  EXPECT_NE(r.out.find("\nProcessing: PLIXTMP.$$$\\SONG.MOD\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("RePacking of modules:\n\nARJ.EXE would pack the members into SONGS.ARJ (dry run: not run)\n"
                       "\n          Backup kept as SONGS.BA1\n\nStamping of Archive done...OK !!\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(read_text(dir / "SONGS.ZIP"), archive_bytes("SONGS.ZIP"));
  EXPECT_EQ(mtime("SONGS.ZIP"), 946684800);
  EXPECT_EQ(read_text(dir / "SONGS.BAK"), "an old backup");
  EXPECT_FALSE(exists(dir / "SONGS.ARJ"));
  EXPECT_FALSE(exists(dir / "SONGS.BA1"));
  expect_no_work_names();
  EXPECT_EQ(r.err, "plix: dry run, nothing changed: 1 would be stamped, 1 archive, 1 other file skipped\n");
}

// A work directory that was there is left as it was: empty, it stays; with
// files in it, a dry run does not clear it and leaves the archive alone.
TEST_F(ArchiveRun, ADryRunLeavesAWorkDirectoryThatWasThere) {
  config("PACK SAME\n");
  ASSERT_EQ(mkdir((dir / "PLIXTMP.$$$").c_str(), 0755), 0);
  BinaryRun r = run({"SONGS.ZIP", "-n"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(exists(dir / "PLIXTMP.$$$"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "PLIXTMP.$$$"), {}), 0);
  write_text(dir / "PLIXTMP.$$$/LEFT.MOD", "left by an earlier run");
  unlink((dir / "log").c_str());
  r = run({"SONGS.ZIP", "-n"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("PLIXTMP.$$$ holds files, which a dry run does not delete !!\n"
                       "                     This archive will not be processed !!!!!\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(read_text(dir / "PLIXTMP.$$$/LEFT.MOD"), "left by an earlier run");
  EXPECT_FALSE(exists(dir / "log"));
  EXPECT_FALSE(exists(dir / "PLIXARC.$$$"));
}

}  // namespace
}  // namespace plix::testing
