// The binary's Linux manners: each long option against its DOS twin, a
// wrong option that changes nothing, the help, the warnings of the
// configuration, refusals that say why, a dry run that leaves every byte,
// name, mode and time as it was, and the summary on standard error.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "archivers/archiver_support.h"
#include "dos/dos_names.h"
#include "fixtures/module_builders.h"
#include "run/option_table.h"
#include "support/test_host.h"

namespace plix::testing {
namespace {

using fixtures::Bytes;

const std::map<std::string, std::string> kToolPath = {{"PATH", "/usr/bin:/bin"}};

std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

using fixtures::mod_named;

// An XM of more than 8,192 bytes: smaller files are never looked at.
Bytes xm_of(fixtures::XmSpec recipe = {}) {
  recipe.sample_length = 9000;
  return fixtures::build_xm(recipe);
}

std::string in_regex(const std::string& text) { return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)"); }

// A folder of every case the switches act on: modules with room and
// without (/D), one under a wrong extension, an old 15-sample one
// (/NO_MOD_SIG), a file that is none (/M), one a folder below (/R), and an
// alternative configuration (@).
void make_folder(const std::string& dir) {
  write_text(dir + "/PLIX.CFG", "MOD  mark\nXM  mark\n");
  write_text(dir + "/alt.cfg", "MOD  alt\nXM  alt\n");
  fixtures::write_file(dir + "/song.mod", mod_named("song", {"kick", "snare"}));
  fixtures::write_file(dir + "/full.mod", mod_named("full", std::vector<std::string>(31, "used")));
  fixtures::write_file(dir + "/tune.mod", xm_of());
  fixtures::ModSpec old;
  old.fifteen_samples = true;
  old.default_sample_length = 9000;
  fixtures::write_file(dir + "/old.mod", fixtures::build_mod(old));
  write_text(dir + "/notes.dat", std::string(9000, 'n'));
  std::filesystem::create_directory(dir + "/sub");
  fixtures::write_file(dir + "/sub/deep.mod", mod_named("deep", {"one"}));
}

// Every name below `dir` with its bytes, mode and modification time.
std::map<std::string, std::string> snapshot(const std::string& dir, bool times = true) {
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    struct stat st {};
    lstat(entry.path().c_str(), &st);
    std::string state = std::to_string(st.st_mode);
    if (times) state.append(" ").append(std::to_string(st.st_mtim.tv_sec)).append(".").append(std::to_string(st.st_mtim.tv_nsec));
    if (S_ISREG(st.st_mode)) state.append(" ").append(read_text(entry.path()));
    out[std::filesystem::relative(entry.path(), dir)] = state;
  }
  return out;
}

// The same switch in both spellings: the same output, the same level, the
// same files afterwards.
TEST(CommandManners, EachLongOptionActsAsItsDosTwin) {
  std::vector<std::pair<std::string, std::string>> twins = {{"@alt.cfg", "--config=alt.cfg"}};
  for (const OptionRow& row : kOptionTable) {
    if (row.dos_form.starts_with('/')) twins.emplace_back(row.dos_form, long_spelling(row));
  }
  ASSERT_EQ(twins.size(), 10u);
  for (const auto& [dos, gnu] : twins) {
    SCOPED_TRACE(gnu);
    TempDir a, b;
    make_folder(a.path());
    make_folder(b.path());
    const BinaryRun with_dos = run_binary(a.path(), {dos, "*.*"}, kToolPath);
    const BinaryRun with_gnu = run_binary(b.path(), {gnu, "*.*"}, kToolPath);
    EXPECT_EQ(with_gnu.status, with_dos.status);
    EXPECT_EQ(with_gnu.out, with_dos.out);
    EXPECT_EQ(with_gnu.err, with_dos.err);
    EXPECT_EQ(snapshot(b.path(), false), snapshot(a.path(), false));
    // And each does something: the folder differs from a run without it.
    TempDir plain;
    make_folder(plain.path());
    const BinaryRun without = run_binary(plain.path(), {"*.*", "x"}, kToolPath);
    EXPECT_TRUE(without.out != with_dos.out || snapshot(plain.path(), false) != snapshot(a.path(), false));
  }
}

// A wrong option ends the run before anything is read: nothing on
// standard output, two lines on standard error, exit level 64.
TEST(CommandManners, AWrongOptionChangesNothing) {
  const struct {
    std::vector<std::string> params;
    std::string err;
  } cases[] = {
      {{"--backpu", "*.*"}, "plix: unknown option '--backpu'\n"},
      {{"*.*", "--backup=yes"}, "plix: option '--backup' takes no value\n"},
      {{"*.*", "--config"}, "plix: option '--config' needs a value: --config=FILE\n"},
      // No configuration is read: a missing one is no matter.
      {{"@missing.cfg", "--NO_MOD_SIG", "*.*"}, "plix: unknown option '--NO_MOD_SIG'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params[0]);
    TempDir dir;
    make_folder(dir.path());
    const auto before = snapshot(dir.path());
    const BinaryRun run = run_binary(dir.path(), c.params, kToolPath);
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err + "Try 'plix --help'.\n");
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// The help: every option the parser knows, from its table, each on a line
// of its own; -h is the same; no run is made.
TEST(CommandManners, TheHelpListsEveryOption) {
  TempDir dir;
  make_folder(dir.path());
  const auto before = snapshot(dir.path());
  const BinaryRun help = run_binary(dir.path(), {"-h", "*.*"}, kToolPath);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  for (const OptionRow& row : kOptionTable) {
    const std::regex line("\n  " + in_regex(all_spellings(row)) + " +" + in_regex(std::string(row.help)) + "\n");
    EXPECT_TRUE(std::regex_search(help.out, line)) << row.long_name;
  }
  for (const char* part : {"PLIX.CFG is looked for in the current folder", "  64   a wrong option", "See plix(1)."}) {
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  }
  std::istringstream lines(help.out);
  for (std::string l; std::getline(lines, l);) EXPECT_LE(l.size(), 80u) << l;
  EXPECT_EQ(snapshot(dir.path()), before);
}

// Lines the configuration ignores or cuts are named behind the line that
// names the file; the run goes on as before.
TEST(CommandManners, TheConfigurationIsCheckedAsItIsRead) {
  TempDir dir;
  fixtures::write_file(dir / "song.mod", mod_named("song", {"kick"}));
  write_text(dir / "PLIX.CFG", "MOD  mark\nMOD\ttext\nMOD a line much longer than a MOD name\nPACK ZOP\n");
  const BinaryRun run = run_binary(dir.path(), {"song.mod"}, kToolPath);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("PLIX.CFG will be used as Config-File !\n"
                         "PLIX.CFG line 2: \"MOD<tab>text\" is no keyword - ignored\n"
                         "PLIX.CFG line 3: MOD line cut to 22 characters: \"a line much longer tha\"\n"
                         "PLIX.CFG line 4: PACK \"ZOP\" is not known - ignored\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.err, "plix: 1 stamped\n");
}

// The summary on standard error, with the counts that are not 0; the
// standard output stays as it was.
TEST(CommandManners, TheSummaryCountsTheRun) {
  TempDir dir;
  make_folder(dir.path());
  ASSERT_EQ(run_binary(dir.path(), {"tune.mod"}, kToolPath).status, 0);  // now tune.xm, stamped
  const BinaryRun run = run_binary(dir.path(), {"*.*", "/D"}, kToolPath);
  EXPECT_EQ(run.status, 1);
  // song.mod stamped; tune.xm already; full.mod refused; old.mod and
  // notes.dat no modules (the first without /NO_MOD_SIG).
  EXPECT_EQ(run.err, "plix: 1 stamped, 1 already stamped, 1 not stamped, 2 other files skipped\n");
  EXPECT_EQ(run.out.find("plix:"), std::string::npos);
  // A run that meets no file has none.
  EXPECT_EQ(run_binary(dir.path(), {"*.none"}, kToolPath).err, "");
}

// A refusal with its cause, end to end: a read-only module without a
// backup, and an XM whose layout the stamper cannot copy whole.
TEST(CommandManners, ARefusalSaysWhy) {
  TempDir dir;
  write_text(dir / "PLIX.CFG", "MOD  mark\nXM  mark\n");
  fixtures::write_file(dir / "song.mod", mod_named("song", {"kick"}));
  ASSERT_EQ(chmod((dir / "song.mod").c_str(), 0444), 0);
  fixtures::XmSpec junk;
  junk.trailing_garbage = 64;
  fixtures::write_file(dir / "junk.xm", xm_of(junk));
  const BinaryRun run = run_binary(dir.path(), {"song.mod", "junk.xm"}, kToolPath);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("(The module remains untouched !!!)\n"
                         "              (SONG.MOD is read-only - without a backup it is not deleted)\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("(The module remains untouched !!!)\n"
                         "              (the bytes behind its sample data are no tracker chunks, or run past the end)\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.err, "plix: 2 not stamped\n");
}

// The lines "Backup kept as NAME" of a report.
std::set<std::string> backups_told(const std::string& out) {
  std::set<std::string> names;
  const std::regex told("Backup kept as ([^\n ]+)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), told); it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

// A dry run over modules, a corrected extension, backups (one name taken)
// and an archive: every byte, name, mode and time as it was, and what it
// told is what the real run then does.
TEST(CommandManners, ADryRunChangesNothingAndTellsWhatARunDoes) {
  std::string skipped;
  const bool archives = archivers::have_tools({"zip", "unzip"}, &skipped) && access(PLIX_ARCHIVERS_DIR "PKZIP.EXE", X_OK) == 0;
  TempDir dry, real;
  for (const TempDir* dir : {&dry, &real}) {
    make_folder(dir->path());
    write_text(dir->path() + "/PLIX.CFG", "MOD  mark\nXM  mark\nPACK SAME\nUTILS " PLIX_ARCHIVERS_DIR "\n");
    write_text(dir->path() + "/SONG.BAK", "a backup of an earlier run");
    if (archives) {
      ASSERT_TRUE(archivers::make_zip(dir->path() + "/SONGS.ZIP", {{"INSIDE.MOD", text_of(mod_named("inside", {"a"}))},
                                                                    {"README.TXT", archivers::noise(12000)}}));
    }
  }
  const auto before = snapshot(dry.path());
  const std::vector<std::string> params = {"*.*", "/B", "/D", "/R"};
  std::vector<std::string> dry_params = params;
  dry_params.push_back("--dry-run");
  const BinaryRun pretended = run_binary(dry.path(), dry_params, kToolPath);
  EXPECT_EQ(snapshot(dry.path()), before);
  EXPECT_NE(pretended.out.find("Dry run: everything is shown, nothing on disk is changed !"), std::string::npos);

  const BinaryRun done = run_binary(real.path(), params, kToolPath);
  EXPECT_EQ(pretended.status, done.status);
  EXPECT_EQ(done.status, 1);  // full.mod refused under /D
  // The same counts, in the dry run's words.
  EXPECT_EQ(std::regex_replace(pretended.err, std::regex("dry run, nothing changed: (\\d+) would be stamped"), "$1 stamped"),
            done.err);
  // Every backup the real run made, the dry run named, by its DOS name.
  std::set<std::string> made;
  for (const auto& [name, state] : snapshot(real.path())) {
    if (before.count(name) == 0 && std::regex_search(name, std::regex(R"(\.(bak|BAK|ba1|BA1)$)"))) {
      made.insert(dos_upper(std::filesystem::path(name).filename().string()));
    }
  }
  EXPECT_EQ(backups_told(pretended.out), made);
  EXPECT_TRUE(made.count("SONG.BA1") == 1 && made.count("TUNE.BAK") == 1);
  // The extension corrected, and where the lines went: song.mod's two
  // names are used, so the line took sample name 3.
  EXPECT_NE(pretended.out.find("File will be renamed"), std::string::npos);
  EXPECT_TRUE(exists(real / "tune.xm"));
  EXPECT_NE(pretended.out.find("Processing: SONG.MOD\n\nMOD detected...\n\nsong\n\n Orders:    3 Pattern:    1\n\n"
                               "Working... \n          Line 1 would take the sample name 3\n"),
            std::string::npos)
      << pretended.out;
  const Bytes stamped = fixtures::read_file(real / "song.mod");
  EXPECT_EQ(std::string(stamped.begin() + 20 + 30 * 2, stamped.begin() + 20 + 30 * 2 + 22), std::string(" mark").append(17, '\0'));
  if (archives) {
    EXPECT_NE(pretended.out.find("PKZIP.EXE would pack the members into SONGS.ZIP (dry run: not run)"), std::string::npos);
    EXPECT_NE(done.out.find("Stamping of Archive done...OK !!"), std::string::npos) << done.out;
    EXPECT_FALSE(exists(dry / "PLIXTMP.$$$"));
  }
  if (!archives) GTEST_SKIP() << "the archive part did not run: " << skipped << " or the archiver programs are missing";
}

}  // namespace
}  // namespace plix::testing
