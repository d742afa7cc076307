// Every file operation of a stamping run fails once, one at a time, for
// every format, and for the steps of an archive: no crash, the module or
// archive is whole under its name (or, for an archive, under its copy's
// name), no work file is left, and the run says "stamped" exactly when it
// is.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>

#include "fixtures/module_builders.h"
#include "run/main_block.h"
#include "support/test_host.h"

namespace plix::testing {
namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;

// Counts the file operations of an undisturbed run, then repeats the run in a fresh sandbox for
// each counted call with that one call failing, and examines what is left on disk. Module runs go
// through fault_every_call, with the checks handed in by the test; the archive tests loop for
// themselves because their sandbox carries an emulated archiver. The last archive test counts
// nothing beforehand and fails a fixed range of calls. An operation absent from this table is
// neither counted nor failed by the counting loops.
constexpr FsOp kEveryOp[] = {FsOp::kFind,    FsOp::kGetAttributes, FsOp::kSetAttributes, FsOp::kOpen,
                             FsOp::kCreate,  FsOp::kRead,          FsOp::kWrite,         FsOp::kSeek,
                             FsOp::kTell,    FsOp::kSize,          FsOp::kFlush,         FsOp::kClose,
                             FsOp::kGetTime, FsOp::kSetTime,       FsOp::kTakeOwnerOf,   FsOp::kRemove,        FsOp::kRename,
                             FsOp::kLink,    FsOp::kTakePlace,     FsOp::kMakeDir,       FsOp::kRemoveDir,
                             FsOp::kOwnDirectory, FsOp::kRemoveTree,
                             FsOp::kIdentify, FsOp::kDosPathOf,    FsOp::kHostSpelling,  FsOp::kRespell};

// An empty result means that the name does not exist, which keeps a missing file apart from an
// existing file of zero bytes.
std::optional<Bytes> content(const std::string& path) {
  if (!exists(path)) return std::nullopt;
  return fixtures::read_file(path);
}

using Calls = std::array<int, static_cast<size_t>(FsOp::kCount)>;

// Runs `prepare` and the program in a fresh sandbox with one fault, then
// `check` on what is left; a clean run first counts the calls to fault.
template <typename Prepare, typename Check>
int fault_every_call(const std::vector<std::string>& params, Prepare prepare, Check check) {
  // Indexed by the numeric value of the operation and filled by the clean run below; operations
  // that run never used stay at zero and get no faults.
  Calls clean{};
  {
    Sandbox box;
    prepare(box);
    box.run(params);
    for (FsOp op : kEveryOp) clean[static_cast<size_t>(op)] = box.fs.calls(op);
  }
  int faults = 0;
  for (FsOp op : kEveryOp) {
    // Calls are numbered from 1. Three writes in the clean run lead to runs in which the first,
    // the second and the third write fails, each in its own sandbox.
    for (int n = 1; n <= clean[static_cast<size_t>(op)]; ++n) {
      for (bool short_transfer : {false, true}) {
        // Reads and writes can also end partway, so they get a second run per call: three clean
        // writes make six faults, three clean renames make three.
        if (short_transfer && op != FsOp::kRead && op != FsOp::kWrite) continue;
        Sandbox box;
        prepare(box);
        if (short_transfer) {
          box.fs.cut_short(op, n, 100);
        } else {
          box.fs.fail_call(op, n);
        }
        const int level = box.run(params);
        std::ostringstream what;
        what << "op " << static_cast<int>(op) << " call " << n << (short_transfer ? " cut short" : " fails")
             << ", level " << level;
        check(box, level, what.str());
        ++faults;
      }
    }
  }
  return faults;
}

// One module to stamp, with the configuration keyword that selects its lines and the switches
// passed after its name. The backup is the name under which a run with these switches may leave
// the old module.
struct FormatCase {
  std::string file;
  std::string keyword;
  Bytes module;
  std::vector<std::string> switches;
  std::string backup;  // "" for none
};

// GoogleTest picks this up when it prints a parameter, and so shows the file name and first switch
// in place of the module's bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.file << (c.switches.empty() ? "" : " " + c.switches[0]); }

// The switches differ between cases so that faults also hit the backup steps: /B goes with a
// backup named after the module, /S with PLIXMOD.BAK, and the rest make none.
std::vector<FormatCase> format_cases() {
  fixtures::XmSpec xm;
  xm.sample_length = 9000;
  fixtures::S3mSpec s3m;
  s3m.sample_length = 9000;
  fixtures::ModSpec mod;
  mod.default_sample_length = 4000;
  fixtures::MtmSpec mtm;
  mtm.samples = 4;
  mtm.sample_length = 3000;
  fixtures::UltSpec ult;
  fixtures::DmfSpec dmf;
  fixtures::S669Spec six;
  six.sample_length = 3000;
  // IT's lines go into blank names, or, when those are too few, into the
  // song message at the end.
  fixtures::ItSpec it;
  fixtures::ItSpec it_message;
  it_message.sample_names = {"one", "two", "three", "four", "five", "six"};
  it_message.message = "the old message";
  return {
      {"SONG.MOD", "MOD", fixtures::build_mod(mod), {}, ""},
      {"SONG.S3M", "S3M", fixtures::build_s3m(s3m), {"/B"}, "SONG.BAK"},
      {"SONG.XM", "XM", fixtures::build_xm(xm), {"/S"}, "PLIXMOD.BAK"},
      {"SONG.MTM", "MTM", fixtures::build_mtm(mtm), {}, ""},
      {"SONG.669", "669", fixtures::build_669(six), {"/B"}, "SONG.BAK"},
      {"SONG.ULT", "ULT", fixtures::build_ult(ult), {}, ""},
      {"SONG.DMF", "DMF", fixtures::build_dmf(dmf), {"/S"}, "PLIXMOD.BAK"},
      {"SONG.IT", "IT", fixtures::build_it(it), {"/B"}, "SONG.BAK"},
      {"MESSAGE.IT", "IT", fixtures::build_it(it_message), {}, ""},
  };
}

class EveryCall : public ::testing::TestWithParam<FormatCase> {};

TEST_P(EveryCall, LeavesTheModuleWhole) {
  const FormatCase& c = GetParam();
  const auto prepare = [&](Sandbox& box) {
    write_text(box.path("PLIX.CFG"), c.keyword + " one line\n" + c.keyword + " and another\n");
    fixtures::write_file(box.path(c.file), c.module);
  };
  std::vector<std::string> params{c.file};
  params.insert(params.end(), c.switches.begin(), c.switches.end());
  Bytes stamped;
  {
    Sandbox box;
    prepare(box);
    // The undisturbed run supplies the reference image for all the faulted ones, so repeated runs
    // must stamp identical bytes.
    ASSERT_EQ(box.run(params), 0) << box.con.text();
    stamped = fixtures::read_file(box.path(c.file));
    // If stamping changed nothing, the old and new module could not be told apart and the checks
    // below would prove nothing.
    ASSERT_NE(stamped, c.module);
  }
  const int faults = fault_every_call(params, prepare, [&](Sandbox& box, int level, const std::string& what) {
    const auto now = content(box.path(c.file));
    // A failed ASSERT leaves only this lambda, so the remaining faults are still tried.
    ASSERT_TRUE(now.has_value()) << "the module's name is gone, " << what;
    const bool is_stamped = *now == stamped;
    // A mixture of old and new bytes, or a shortened file, matches neither image and fails.
    EXPECT_TRUE(is_stamped || *now == c.module) << what;
    // A fault while the module is being recognised can make it look like no module at all. That
    // run may end with level 0 although nothing was stamped.
    const bool not_a_module = box.con.text().find("File-Type unknown") != std::string::npos;
    // Otherwise level 0 and a stamped file go together in both directions: level 0 with the old
    // bytes fails here, and so does level 1 with the new ones.
    EXPECT_EQ(level == 0, is_stamped || not_a_module) << what << "\n" << box.con.text();
    EXPECT_FALSE(exists(box.path("PLIX$$$.TMP"))) << what;
    if (!c.backup.empty()) {
      const auto backup = content(box.path(c.backup));
      // The backup may be missing after a fault, but if its name exists it must hold the complete
      // old module.
      EXPECT_TRUE(!backup || *backup == c.module) << what;
    }
  });
  // Guards against a clean run that counted next to nothing, which would let the test pass without
  // trying much.
  EXPECT_GT(faults, 20);
  std::cout << "[ note ] " << faults << " faults injected\n";
}

// SONG.MOD gives the name MOD and 669 gives S669. MESSAGE.IT becomes IT_MESSAGE, which keeps it
// distinct from the case for SONG.IT, as names in a suite must be.
INSTANTIATE_TEST_SUITE_P(Formats, EveryCall, ::testing::ValuesIn(format_cases()),
                         [](const ::testing::TestParamInfo<FormatCase>& info) {
                           const std::string& file = info.param.file;
                           const std::string stem = file.substr(0, file.find('.'));
                           const std::string name = info.param.keyword == "669" ? "S669" : info.param.keyword;
                           return stem == "SONG" ? name : name + "_" + stem;
                         });

// An archiver emulated in-process: unpacking puts the member files into
// the work directory, packing makes the new archive and takes the files.
class EmulatedArchiver : public FakeProcess {
 public:
  std::string members;       // a folder of the files an unpack yields
  // Returned for unpacking and packing alike. A nonzero exit_word ends the child before it touches
  // a file.
  ChildResult ending{true, 0, 0};
  bool unpack_starts = true;

  // The wildcard for the work directory in the tail marks a pack; everything else counts as an
  // unpack. The check for a child that does not start comes first, so it wins over a nonzero exit
  // word. The names are relative, so the sandbox has to be the current directory during the run.
  ChildResult run_child(std::string_view program, std::string_view tail, unsigned) override {
    const bool pack = tail.find("PLIXTMP.$$$\\*.*") != std::string_view::npos;
    if (!pack && !unpack_starts) return ChildResult{false, 0, kDosFileNotFound};
    if (ending.exit_word != 0) return ending;
    if (pack) {
      // The name before the files, as " -m SONGS  PLIXTMP.$$$\*.*" gives it.
      std::string_view head = tail.substr(0, tail.find("  PLIXTMP.$$$"));
      // Cutting before the two spaces leaves " -m SONGS", and the part after its last space is
      // "SONGS". A program path containing PKZIP then makes SONGS.ZIP, another one SONGS.ARJ.
      const std::string name(head.substr(head.rfind(' ') + 1));
      const char* ext = program.find("PKZIP") != std::string_view::npos ? ".ZIP" : ".ARJ";
      // The tests recognise a finished repack by exactly this text.
      write_text(name + ext, "packed");
      // The files go but the directory stays, so removing it is left to the program.
      for (const auto& e : fs::directory_iterator("PLIXTMP.$$$")) fs::remove(e.path());
    } else {
      for (const auto& e : fs::directory_iterator(members)) fs::copy_file(e.path(), fs::path("PLIXTMP.$$$") / e.path().filename());
    }
    return ending;
  }
};

// A sandbox whose process is the emulated archiver.
struct ArchiveSandbox : Sandbox {
  EmulatedArchiver process;
  // Uses the sandbox's own file system and console, so injected faults and console text work as
  // usual; only the process is replaced.
  int run(const std::vector<std::string>& params) {
    Host host{fs, process, con};
    return run_plix(host, params);
  }
};

class ArchiveFaults : public ::testing::Test {
 protected:
  // The members live in a folder of their own, outside the sandboxes. Unpacking copies them, so
  // one set serves every run of a test.
  void SetUp() override {
    fs::create_directory(members_ / "m");
    fixtures::write_file(members_ / "m/SONG.MOD", fixtures::build_mod({}));
    write_text(members_ / "m/NOTES.TXT", std::string(9000, 'n'));
  }
  // Must come before the run: it points the emulation at its members and writes the program files,
  // the configuration and the archive. The extra text is appended to the configuration and holds
  // the PACK line.
  void prepare(ArchiveSandbox& box, const std::string& more) const {
    box.process.members = members_ / "m";
    // The programs are looked for; the emulation stands in for their runs.
    fs::create_directory(box.path("arc"));
    for (const char* program : {"ARJ.EXE", "PKUNZIP.EXE", "PKZIP.EXE"}) write_text(box.path("arc/") + program, "");
    write_text(box.path("PLIX.CFG"), "MOD stamped\nUTILS " + box.path("arc/") + "\n" + more);
    write_text(box.path("SONGS.ZIP"), kArchive);
  }
  // The emulation never reads the archive, so plain text will do. Its 9011 bytes cannot be
  // confused with the six of "packed".
  static inline const std::string kArchive = "the archive" + std::string(9000, '.');
  TempDir members_;
};

TEST_F(ArchiveFaults, TheArchiveIsWholeUnderItsNameOrItsCopysName) {
  // The new archive appears as SONGS.ZIP or as SONGS.ARJ depending on the packer, so the checks
  // look at both names.
  for (const std::string& settings : {std::string("PACK SAME\n"), std::string("PACK ARJ\n")}) {
    Calls clean{};
    const std::vector<std::string> params{"SONGS.ZIP", "/B"};
    {
      ArchiveSandbox box;
      prepare(box, settings);
      ASSERT_EQ(box.run(params), 0) << box.con.text();
      for (FsOp op : kEveryOp) clean[static_cast<size_t>(op)] = box.fs.calls(op);
    }
    int faults = 0;
    for (FsOp op : kEveryOp) {
      for (int n = 1; n <= clean[static_cast<size_t>(op)]; ++n) {
        ArchiveSandbox box;
        prepare(box, settings);
        box.fs.fail_call(op, n);
        const int level = box.run(params);
        const std::string what = settings + "op " + std::to_string(static_cast<int>(op)) + " call " + std::to_string(n) +
                                 ", level " + std::to_string(level);
        const auto zip = content(box.path("SONGS.ZIP"));
        const auto arj = content(box.path("SONGS.ARJ"));
        const auto copy = content(box.path("PLIXARC.$$$"));
        const auto backup = content(box.path("SONGS.BAK"));
        const Bytes original(kArchive.begin(), kArchive.end());
        const Bytes packed{'p', 'a', 'c', 'k', 'e', 'd'};
        // An optional without a value compares unequal to any bytes, so a missing file needs no
        // test of its own.
        const bool old_kept = zip == original || copy == original || backup == original;
        const bool new_made = zip == packed || arj == packed;
        EXPECT_TRUE(old_kept || new_made) << "no whole archive is left, " << what;
        // Only a finished repack may let the old archive go.
        if (!old_kept) {
          EXPECT_EQ(level, 0) << what;
        }
        // The reverse is not demanded: a run may fail after the new archive has been made, for
        // instance while cleaning up.
        if (level == 0) {
          EXPECT_TRUE(new_made) << what << "\n" << box.con.text();
        }
        ++faults;
      }
    }
    std::cout << "[ note ] " << faults << " faults injected into archive runs\n";
  }
}

TEST_F(ArchiveFaults, ChildrenThatDoNotStartOrAreKilled) {
  struct Case {
    bool unpack_starts;
    uint16_t exit_word;
    int level;
  };
  // In a DOS exit word the high byte tells how the child ended, 1 for Ctrl-C and 2 for a critical
  // error, and the low byte is its own code. So 0x100 and 0x200 are killed children and give level
  // 172, while a plain code 3 and a child that never started give level 1.
  const Case cases[] = {{false, 0, 1}, {true, 0x100, 172}, {true, 0x200, 172}, {true, 3, 1}};
  for (const Case& c : cases) {
    ArchiveSandbox box;
    prepare(box, "PACK SAME\n");
    box.process.unpack_starts = c.unpack_starts;
    box.process.ending.exit_word = c.exit_word;
    EXPECT_EQ(box.run({"SONGS.ZIP"}), c.level) << c.exit_word;
    // Whatever the child did, the archive is back under its own name, and neither its copy nor the
    // work directory remains.
    EXPECT_EQ(read_text(box.path("SONGS.ZIP")), kArchive);
    EXPECT_FALSE(exists(box.path("PLIXARC.$$$")));
    EXPECT_FALSE(exists(box.path("PLIXTMP.$$$")));
  }
}

// The restore step itself failing: the run ends with the error, and the
// archive is whole under its own name or its copy's, never neither.
TEST_F(ArchiveFaults, TheRestoreStepFailing) {
  int faults = 0;
  for (FsOp op : {FsOp::kRename, FsOp::kRemove, FsOp::kRemoveDir, FsOp::kSetAttributes, FsOp::kFind, FsOp::kRespell}) {
    // With no clean run to count calls, the nth call may never happen. The exit word of 3 alone
    // makes such a run fail, so the checks below hold for it too. Six operations with four calls
    // each make 24 runs.
    for (int n = 1; n <= 4; ++n) {
      ArchiveSandbox box;
      prepare(box, "PACK SAME\n");
      box.process.ending.exit_word = 3;  // a light error in unpacking: the archive is restored
      box.fs.fail_call(op, n);
      const int level = box.run({"SONGS.ZIP"});
      const std::string what = "op " + std::to_string(static_cast<int>(op)) + " call " + std::to_string(n);
      const auto zip = content(box.path("SONGS.ZIP"));
      const auto copy = content(box.path("PLIXARC.$$$"));
      const Bytes original(kArchive.begin(), kArchive.end());
      EXPECT_TRUE(zip == original || copy == original) << what;
      // Together with the check above, this demands exactly one of the two names: a leftover copy
      // beside the restored archive fails as well.
      EXPECT_FALSE(zip && copy) << what;
      EXPECT_NE(level, 0) << what;
      ++faults;
    }
  }
  std::cout << "[ note ] " << faults << " faults injected into the restore step\n";
}

}  // namespace
}  // namespace plix::testing
