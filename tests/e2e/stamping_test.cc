// The binary stamping a folder: what it prints, byte for byte, what it
// leaves on disk and the exit level.
#include <dirent.h>
#include <gtest/gtest.h>

#include <string>

#include "dos/cp437.h"
#include "fixtures/module_builders.h"
#include "support/test_host.h"

namespace plix::testing {
namespace {

using fixtures::Bytes;

const std::map<std::string, std::string> kNoPath = {{"PATH", "/nonexistent-plix-path"}};
const std::string kHead =
    "\n     Plixomat V3.01 - Tool for Stamping of MOD, S3M, DMF, XM, MTM & 669\n"
    "     plix for Linux: your message in every module, never a module changed in place\n"
    "     Problems and wishes: the plix project's issue tracker\n"
    "\n\nPLIX.CFG will be used as Config-File !\n";

Bytes mod_named(const std::string& title, std::vector<std::string> names) {
  fixtures::ModSpec recipe;
  recipe.title = title;
  recipe.sample_names = std::move(names);
  recipe.orders = {0, 3, 1, 2};
  return fixtures::build_mod(recipe);
}

std::string name_at(const Bytes& b, size_t sample) {
  return std::string(reinterpret_cast<const char*>(b.data()) + 20 + 30 * (sample - 1), 22);
}

std::string padded(std::string text) {
  text.resize(22, '\0');
  return text;
}

TEST(Stamping, AFolderOfModulesTwiceWithBackups) {
  TempDir dir;
  const std::string config = "MOD  first line\nMOD  second line\nS3M  s3m line\n";
  write_text(dir / "PLIX.CFG", config);
  const Bytes song = mod_named("Song", {"kick", "snare"});
  const Bytes full = mod_named("Full", std::vector<std::string>(31, "used"));
  fixtures::write_file(dir / "song.mod", song);
  fixtures::write_file(dir / "full.mod", full);
  fixtures::write_file(dir / "tune.nst", song);  // a MOD under another extension

  BinaryRun run = run_binary(dir.path(), {"*.*", "/D", "/B"}, kNoPath);
  EXPECT_EQ(run.status, 1);  // FULL.MOD is refused
  const std::string stats = " Orders:    4 Pattern:    3\n\nWorking... ";
  EXPECT_EQ(run.out,
            kHead + "\n            Backup-Files called <modulname>.BAK will be created !\n" +
                // Reverse of the order found: TUNE.NST, SONG.MOD, FULL.MOD.
                "\nProcessing: TUNE.NST\n\n"
                "\a\aWARNING:File-Extension of TUNE.NST does not match signature !\n\n"
                "FileType: *.MOD      Ext: *.NST   File will be renamed !!!!!!!\n\n"
                "MOD detected...\n\nSong\n\n" + stats + "OK !!\n\n"
                "\nProcessing: SONG.MOD\n\nMOD detected...\n\nSong\n\n" + stats + "OK !!\n\n"
                "\nProcessing: FULL.MOD\n\nMOD detected...\n\nFull\n\n" + stats +
                "\n\n          Module will not be stamped, Sample-Lines would be overwritten !\n"
                "\n\a                   FULL.MOD COULD NOT BE STAMPED CORRECTLY !!!\n"
                "                      THE MODULE WILL NOT BE PROCESSED !!!!\a\n"
                "                       (The module remains untouched !!!)\n\n\n");
  EXPECT_EQ(fixtures::read_file(dir / "full.mod"), full);
  const Bytes once = fixtures::read_file(dir / "song.mod");
  EXPECT_EQ(name_at(once, 2), padded("snare"));
  EXPECT_EQ(name_at(once, 3), padded(" first line"));
  EXPECT_EQ(name_at(once, 4), padded(" second line"));
  EXPECT_EQ(fixtures::read_file(dir / "tune.mod"), once);
  // The backups take the modules' letter case.
  EXPECT_EQ(fixtures::read_file(dir / "song.bak"), song);
  EXPECT_EQ(fixtures::read_file(dir / "tune.bak"), song);
  EXPECT_EQ(dir.names(),
            (std::vector<std::string>{"PLIX.CFG", "full.mod", "song.bak", "song.mod", "tune.bak", "tune.mod"}));

  // Again with one more line: the lines go behind the first stamp, the
  // original stays in the first backup and the next name holds the first
  // stamp, and a name now taken keeps TUNE.NST from being renamed.
  fixtures::write_file(dir / "tune.nst", song);
  write_text(dir / "PLIX.CFG", config + "MOD  third line\n");
  run = run_binary(dir.path(), {"song.mod", "/B"}, kNoPath);
  EXPECT_EQ(run.status, 0);
  const Bytes twice = fixtures::read_file(dir / "song.mod");
  EXPECT_EQ(name_at(twice, 5), padded(" first line"));
  EXPECT_EQ(fixtures::read_file(dir / "song.bak"), song);
  EXPECT_EQ(fixtures::read_file(dir / "song.ba1"), once);
  EXPECT_NE(run.out.find("Working... \n          Backup kept as SONG.BA1\nOK !!\n"), std::string::npos) << run.out;
  write_text(dir / "PLIX.CFG", config);
  run = run_binary(dir.path(), {"tune.nst"}, kNoPath);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("                       File could not be renamed !!!!\n"), std::string::npos);
  EXPECT_EQ(fixtures::read_file(dir / "tune.nst"), once);
}

TEST(Stamping, ScoresAndTheSignatureSwitch) {
  TempDir dir;
  write_text(dir / "PLIX.CFG", "MOD  m line\nS3M  s line\n");
  // An S3M whose bytes at 1080 also read as a MOD tag: the extension decides.
  fixtures::S3mSpec recipe;
  recipe.instrument_names = std::vector<std::string>(20, "named");
  Bytes both = fixtures::build_s3m(recipe);
  std::copy_n("M.K.", 4, both.begin() + 1080);
  fixtures::write_file(dir / "BOTH.S3M", both);
  fixtures::write_file(dir / "BOTH.DAT", both);
  // No signature at all: a MOD only when the switch allows it.
  fixtures::ModSpec old;
  old.tag = "XYZW";
  const Bytes unsigned_mod = fixtures::build_mod(old);
  fixtures::write_file(dir / "OLD.MOD", unsigned_mod);

  BinaryRun run = run_binary(dir.path(), {"BOTH.*"}, kNoPath);
  EXPECT_EQ(run.out.find("MOD detected"), std::string::npos);
  EXPECT_NE(run.out.find("Processing: BOTH.DAT\n\n\a\aWARNING:File-Extension of BOTH.DAT"), std::string::npos);
  run = run_binary(dir.path(), {"OLD.MOD"}, kNoPath);
  EXPECT_NE(run.out.find("File-Type unknown"), std::string::npos);
  EXPECT_EQ(fixtures::read_file(dir / "OLD.MOD"), unsigned_mod);
  run = run_binary(dir.path(), {"OLD.MOD", "/NO_MOD_SIG"}, kNoPath);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(name_at(fixtures::read_file(dir / "OLD.MOD"), 2), padded(" m line"));
}

// A module text as the console shows it: code page 437 in UTF-8.
std::string shown(const std::string& bytes) {
  std::string out;
  for (unsigned char byte : bytes) {
    const char32_t c = cp437_to_unicode(byte);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The real MODs of the corpus with two lines: every name that a line
// wrote over is told, once, after "Working... ", and no other.
TEST(Stamping, EveryNameWrittenOverIsTold) {
  const std::string corpus = corpus_dir();
  if (corpus.empty()) GTEST_SKIP() << "the corpus folder is missing";
  DIR* folder = ::opendir((corpus + "/mod").c_str());
  ASSERT_NE(folder, nullptr);
  std::vector<std::string> files;
  while (const dirent* entry = ::readdir(folder)) {
    if (entry->d_name[0] != '.') files.push_back(entry->d_name);
  }
  ::closedir(folder);
  size_t told_somewhere = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const Bytes before = fixtures::read_file(corpus + "/mod/" + file);
    if (before.size() <= 8192) continue;
    TempDir dir;
    write_text(dir / "PLIX.CFG", "MOD  stamped by plix\nMOD  on every module\n");
    fixtures::write_file(dir / "TUNE.MOD", before);
    const BinaryRun run = run_binary(dir.path(), {"TUNE.MOD"}, kNoPath);
    const Bytes after = fixtures::read_file(dir / "TUNE.MOD");
    // A module refused (one a player reads as another format) tells of no
    // name, and keeps every one.
    if (run.status == 1) {
      EXPECT_NE(run.out.find("COULD NOT BE STAMPED CORRECTLY"), std::string::npos) << run.out;
      EXPECT_EQ(after, before);
      EXPECT_EQ(count_of(run.out, "Replaced: "), 0u) << run.out;
      continue;
    }
    ASSERT_EQ(run.status, 0) << run.out;
    std::string told;
    for (size_t n = 1; n <= 31; ++n) {
      const std::string was = name_at(before, n);
      if (name_at(after, n) == was || was.find_first_not_of(std::string(" \0", 2)) == std::string::npos) continue;
      std::string name;
      for (char c : was) {
        if (c != '\0') name += c;
      }
      name.erase(name.find_last_not_of(' ') + 1);
      told += "\n          Replaced: \"" + shown(name) + "\"";
    }
    if (!told.empty()) {
      told += "\n";
      ++told_somewhere;
    }
    EXPECT_NE(run.out.find("Working... " + told + "OK !!\n"), std::string::npos) << run.out;
    EXPECT_EQ(count_of(run.out, "Replaced: "), count_of(told, "Replaced: ")) << run.out;
  }
  EXPECT_GT(told_somewhere, 0u) << "no module of the corpus had a name written over";
}

}  // namespace
}  // namespace plix::testing
