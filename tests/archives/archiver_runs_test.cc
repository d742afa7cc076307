// The archiver child runs: command tails exactly as the archivers take
// them, what each exit word means, and the runs themselves on a recording
// process.
#include "archives/archiver_runs.h"

#include <gtest/gtest.h>

#include "support/test_host.h"

namespace plix::testing {
namespace {

struct TailCase {
  ArchiverKind kind;
  std::string program;
  std::string tail;
};

// Every unpacker keeps the folders inside the archive, and keeps what the
// archive holds besides its files in the record beside it; the work
// directory lies beside the archive copy.
TEST(ArchiverTails, UnpackingEveryKind) {
  const std::vector<TailCase> cases = {
      {kKindGus, "GUS.EXE", " MODS\\PLIXARC.$$$ *.* MODS\\PLIXTMP.$$$ /N -keep=MODS\\PLIXINF.$$$ "},
      {kKindArj, "arj.EXE", " x -ja1 -y MODS\\PLIXARC.$$$  MODS\\PLIXTMP.$$$\\ *.* -keep=MODS\\PLIXINF.$$$"},
      {kKindZip, "PKUNZIP.EXE", " -d MODS\\PLIXARC.$$$ *.* MODS\\PLIXTMP.$$$\\ -keep=MODS\\PLIXINF.$$$"},
      {kKindRar, "RAR.EXE", " x -c- -y MODS\\PLIXARC.$$$ *.* MODS\\PLIXTMP.$$$\\ -keep=MODS\\PLIXINF.$$$ "},
      {kKindUc2, "UC.EXE", " e -f !BAN=OFF MODS\\PLIXARC.$$$ *.* #MODS\\PLIXTMP.$$$\\ "},
      {kKindLha, "LHA.EXE", " x MODS\\PLIXARC.$$$  MODS\\PLIXTMP.$$$\\ *.* -keep=MODS\\PLIXINF.$$$ "},
  };
  for (const TailCase& c : cases) {
    const ChildCommand command = unpack_command_line(c.kind, "MODS\\");
    EXPECT_EQ(command.program_name, c.program);
    EXPECT_EQ(command.tail, c.tail) << c.program;
    EXPECT_FALSE(command.comment_on_input);
  }
  EXPECT_EQ(unpack_command_line(kKindNone, "").program, kArchiverCount);
  EXPECT_EQ(unpack_command_line(kKindZip, "").tail, " -d PLIXARC.$$$ *.* PLIXTMP.$$$\\ -keep=PLIXINF.$$$");
}

// Every packer takes in the folders below the work directory with their
// paths, and the record of the archive it replaces.
TEST(ArchiverTails, PackingEveryKindWithAndWithoutAComment) {
  const std::vector<std::pair<TailCase, std::string>> cases = {
      {{kKindArj, "ARJ.EXE", " m MODS\\SONGS  MODS\\PLIXTMP.$$$\\*.* -r -e1 -jm -m1 -y -keep=MODS\\PLIXINF.$$$ "},
       "-zNOTE.TXT"},
      {{kKindZip, "PKZIP.EXE", " -m -rp MODS\\SONGS  MODS\\PLIXTMP.$$$\\*.* -keep=MODS\\PLIXINF.$$$ "}, "-z"},
      {{kKindRar, "RAR.EXE", " mc -m5 -r -y MODS\\SONGS  MODS\\PLIXTMP.$$$\\*.* -keep=MODS\\PLIXINF.$$$ "}, "=NOTE.TXT"},
      {{kKindUc2, "UC.EXE", " a -tt -m -f MODS\\SONGS  MODS\\PLIXTMP.$$$\\*.* "}, ""},
      {{kKindLha, "LHA.EXE", " m -a -r2 -x MODS\\SONGS  MODS\\PLIXTMP.$$$\\*.* -keep=MODS\\PLIXINF.$$$ "}, ""},
  };
  for (const auto& [c, comment] : cases) {
    const ChildCommand plain = pack_command_line(c.kind, "MODS\\", "SONGS", "");
    EXPECT_EQ(plain.program_name, c.program);
    EXPECT_EQ(plain.tail, c.tail) << c.program;
    EXPECT_FALSE(plain.comment_on_input);
    const ChildCommand commented = pack_command_line(c.kind, "MODS\\", "SONGS", "NOTE.TXT");
    EXPECT_EQ(commented.tail, c.tail + comment) << c.program;
    // Only PKZIP reads the comment on standard input.
    EXPECT_EQ(commented.comment_on_input, c.kind == kKindZip) << c.program;
  }
  EXPECT_EQ(pack_command_line(kKindGus, "", "X", "").program, kArchiverCount);
}

// An archive or folder whose name begins with '-' would reach the archiver
// as a switch: its path is written from the current directory, the work
// names beside it too.
TEST(ArchiverTails, APathNeverBeginsWithADash) {
  EXPECT_EQ(unpack_command_line(kKindZip, "-MODS\\").tail,
            " -d .\\-MODS\\PLIXARC.$$$ *.* .\\-MODS\\PLIXTMP.$$$\\ -keep=.\\-MODS\\PLIXINF.$$$");
  EXPECT_EQ(unpack_command_line(kKindArj, "-\\").tail,
            " x -ja1 -y .\\-\\PLIXARC.$$$  .\\-\\PLIXTMP.$$$\\ *.* -keep=.\\-\\PLIXINF.$$$");
  EXPECT_EQ(pack_command_line(kKindZip, "", "-RF", "").tail, " -m -rp .\\-RF  PLIXTMP.$$$\\*.* -keep=PLIXINF.$$$ ");
  EXPECT_EQ(pack_command_line(kKindLha, "-\\", "--HELP", "").tail,
            " m -a -r2 -x .\\-\\--HELP  .\\-\\PLIXTMP.$$$\\*.* -keep=.\\-\\PLIXINF.$$$ ");
  EXPECT_EQ(pack_command_line(kKindArj, "MODS\\", "-RF", "").tail,
            " m MODS\\-RF  MODS\\PLIXTMP.$$$\\*.* -r -e1 -jm -m1 -y -keep=MODS\\PLIXINF.$$$ ");
}

TEST(ArchiverKinds, ByExtensionAndBySetting) {
  const std::pair<const char*, ArchiverKind> by_ext[] = {
      {".ARJ", kKindArj}, {".ZIP", kKindZip}, {".RAR", kKindRar}, {".LHA", kKindLha}, {".LZH", kKindLha},
      {".UC2", kKindUc2}, {".ZOO", kKindNone}, {".ZI", kKindNone}, {"", kKindNone},
  };
  for (const auto& [ext, kind] : by_ext) EXPECT_EQ(kind_of_extension(ext), kind) << ext;
  OptionSet options;
  EXPECT_EQ(unpack_kind(options, ".ZIP"), kKindZip);  // PACKER: by the extension
  options.unpacker = kUnpackGus;
  EXPECT_EQ(unpack_kind(options, ".ZIP"), kKindGus);
  EXPECT_EQ(pack_kind(options, ".ZIP"), kKindArj);  // the default packer
  options.packer = kPackSame;
  EXPECT_EQ(pack_kind(options, ".LHA"), kKindLha);
  EXPECT_EQ(pack_kind(options, ".ZOO"), kKindNone);
  EXPECT_STREQ(packed_extension(kKindLha), ".LZH");
  EXPECT_STREQ(packed_extension(kKindGus), "");
}

struct ExitCase {
  ArchiverKind kind;
  uint16_t exit_word;
  ArchiverRun result;
  bool clears;
};

TEST(ArchiverExitWords, AfterUnpacking) {
  const ArchiverRun ok = ArchiverRun::kSuccess, light = ArchiverRun::kLight, severe = ArchiverRun::kSevere;
  const std::vector<ExitCase> cases = {
      {kKindZip, 0, ok, false},      {kKindZip, 3, light, false},    {kKindZip, 10, light, true},
      {kKindZip, 50, severe, false}, {kKindZip, 255, severe, false}, {kKindZip, 0x100, severe, false},
      {kKindZip, 0x203, severe, false},
      {kKindArj, 1, light, false},   {kKindArj, 2, light, true},     {kKindArj, 5, severe, false},
      {kKindArj, 7, light, true},    {kKindArj, 8, light, true},
      {kKindRar, 6, light, true},    {kKindRar, 5, severe, false},   {kKindRar, 255, severe, false},
      {kKindRar, 3, light, false},
      {kKindUc2, 105, light, true},  {kKindUc2, 100, severe, false}, {kKindUc2, 170, severe, false},
      {kKindUc2, 1, light, false},
      {kKindGus, 203, light, true},  {kKindGus, 204, severe, false}, {kKindGus, 210, severe, false},
      {kKindGus, 1, light, false},
      // LHA unpacking has light errors only, but for an abnormal end.
      {kKindLha, 1, light, false},   {kKindLha, 255, light, false},  {kKindLha, 0x100, severe, false},
  };
  for (const ExitCase& c : cases) {
    bool clears = !c.clears;
    EXPECT_EQ(classify_unpack(c.kind, c.exit_word, &clears), c.result) << int{c.kind} << " " << c.exit_word;
    EXPECT_EQ(clears, c.clears) << int{c.kind} << " " << c.exit_word;
  }
}

TEST(ArchiverExitWords, AfterPacking) {
  const ArchiverRun ok = ArchiverRun::kSuccess, light = ArchiverRun::kLight, severe = ArchiverRun::kSevere;
  const std::vector<ExitCase> cases = {
      {kKindArj, 0, ok, false},      {kKindArj, 1, light, true},     {kKindArj, 5, severe, false},
      {kKindZip, 14, severe, false}, {kKindZip, 13, light, true},    {kKindZip, 0x100, severe, false},
      {kKindRar, 5, severe, false},  {kKindRar, 7, light, true},
      {kKindUc2, 100, severe, false}, {kKindUc2, 170, severe, false}, {kKindUc2, 99, light, true},
      // No light error for LHA.
      {kKindLha, 1, severe, false},  {kKindLha, 0, ok, false},
  };
  for (const ExitCase& c : cases) {
    bool clears = !c.clears;
    EXPECT_EQ(classify_pack(c.kind, c.exit_word, &clears), c.result) << int{c.kind} << " " << c.exit_word;
    EXPECT_EQ(clears, c.clears) << int{c.kind} << " " << c.exit_word;
  }
}

// A process that records every child and handle operation, and ends each
// child as told.
class RecordingProcess : public FakeProcess {
 public:
  ChildResult result{true, 0, 0};
  std::vector<std::string> log;

  unsigned time_limit = 0;

  ChildResult run_child(std::string_view program, std::string_view tail, unsigned limit) override {
    log.push_back("run " + std::string(program) + "|" + std::string(tail));
    time_limit = limit;
    return result;
  }
  int close_handle(int handle) override {
    log.push_back("close " + std::to_string(handle));
    return 0;
  }
  int duplicate_handle(int handle) override {
    log.push_back("dup " + std::to_string(handle));
    return 99;
  }
  int force_duplicate(int handle, int target) override {
    log.push_back("force " + std::string(handle == 99 ? "saved" : "comment") + " " + std::to_string(target));
    return 0;
  }
};

class ArchiverStep : public ::testing::Test {
 protected:
  ArchiverStep() {
    archivers[kPkzip] = {true, "/opt/arc/"};
    archivers[kPkunzip] = {true, ""};
  }
  Sandbox box;
  RecordingProcess process;
  OptionSet options;
  ArchiverLocations archivers;
  ArchiverJob job{box.fs, box.con, process, options, archivers};
};

TEST_F(ArchiverStep, TheCommentReachesPkzipOnStandardInputAndInputIsRestored) {
  write_text(box.path("NOTE.TXT"), "a comment");
  options.comment_file = box.path("NOTE.TXT");
  options.diagnostics = true;
  options.packer = kPackZip;
  std::string ext = ".ARJ";
  EXPECT_EQ(pack_step(job, "", "SONGS", &ext).run, ArchiverRun::kSuccess);
  EXPECT_EQ(ext, ".ZIP");
  EXPECT_EQ(process.log, (std::vector<std::string>{"dup 0", "force comment 0",
                                                   "run /opt/arc/PKZIP.EXE| -m -rp SONGS  PLIXTMP.$$$\\*.* -keep=PLIXINF.$$$ -z",
                                                   "force saved 0", "close 99"}));
  EXPECT_EQ(box.con.text(), "0\n");  // the exit word under /X
  // The comment file is closed again: nothing of it is left open.
  EXPECT_EQ(box.fs.calls(FsOp::kOpen), box.fs.calls(FsOp::kClose));
}

TEST_F(ArchiverStep, ExitWordsUnderDiagnosticsAndWhatTheyClear) {
  options.diagnostics = true;
  process.result = {true, 0x10A, 0};  // ended by Ctrl-C
  StepResult result = unpack_step(job, "D\\", ".ZIP");
  EXPECT_EQ(result.run, ArchiverRun::kSevere);
  EXPECT_EQ(process.log.back(), "run PKUNZIP.EXE| -d D\\PLIXARC.$$$ *.* D\\PLIXTMP.$$$\\ -keep=D\\PLIXINF.$$$");
  EXPECT_EQ(box.con.text(), "266\n");
  EXPECT_FALSE(result.no_more_archives);
  process.result = {true, 10, 0};
  result = unpack_step(job, "", ".ZIP");
  EXPECT_EQ(result.run, ArchiverRun::kLight);
  EXPECT_TRUE(result.no_more_archives);
}

// An archiver still running at CHILD_TIMEOUT is stopped by the process:
// a light error of its step, and after unpacking no reason to give up the
// other archives.
TEST_F(ArchiverStep, AnArchiverStoppedAtTheTimeLimitIsALightError) {
  options.child_timeout = 42;
  process.result = {true, 0x20F, 0, true};  // ended by the signal that stopped it
  StepResult result = unpack_step(job, "", ".ZIP");
  EXPECT_EQ(result.run, ArchiverRun::kLight);
  EXPECT_EQ(process.time_limit, 42u);
  EXPECT_FALSE(result.no_more_archives);
  EXPECT_EQ(box.con.text(), "\n\a           The archiver did not end within 42 seconds and was stopped !!!\n");
  std::string ext = ".ZIP";
  result = pack_step(job, "", "SONGS", &ext);
  EXPECT_EQ(result.run, ArchiverRun::kLight);
  EXPECT_EQ(ext, ".ZIP");
  EXPECT_TRUE(result.no_more_archives);
}

TEST_F(ArchiverStep, NothingToRunIsNeverASuccessfulPack) {
  // A program that cannot be started gives no exit word at all.
  process.result = {false, 0, kDosFileNotFound};
  options.diagnostics = true;
  std::string ext = ".ZIP";
  StepResult result = unpack_step(job, "", ".ZIP");
  EXPECT_EQ(result.run, ArchiverRun::kLight);
  EXPECT_TRUE(result.no_more_archives);
  EXPECT_EQ(box.con.text(), "");
  EXPECT_EQ(pack_step(job, "", "SONGS", &ext).run, ArchiverRun::kLight);
  EXPECT_EQ(ext, ".ZIP");
  // SAME with no packer for the extension runs nothing and packs nothing.
  options.packer = kPackSame;
  ext = ".ZOO";
  process.log.clear();
  EXPECT_EQ(pack_step(job, "", "SONGS", &ext).run, ArchiverRun::kLight);
  EXPECT_TRUE(process.log.empty());
  // Unpacking with no unpacker for the extension runs nothing either.
  EXPECT_EQ(unpack_step(job, "", ".ZOO").run, ArchiverRun::kSuccess);
  EXPECT_TRUE(process.log.empty());
}

}  // namespace
}  // namespace plix::testing
