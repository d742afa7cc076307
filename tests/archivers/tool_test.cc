// The programs around their tools: a tool that is missing, ends by a
// signal, fails with a code, or fills the disk.
#include "archivers/tool.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <map>

#include "archivers/archiver_support.h"
#include "support/test_host.h"

namespace plix::archivers {
namespace {

using plix::testing::TempDir;
using plix::testing::corpus_dir;
using plix::testing::read_text;
using plix::testing::write_text;
using namespace plix::testing::archivers;
using Strings = std::vector<std::string>;

// The programs are given MODS while Place makes mods, so these steps also rely on names being
// found in any letter case.
const std::string kCopy = "MODS/PLIXARC.$$$";
const std::string kWork = "PLIXTMP.$$$";
// The length is given because the signature ends in a zero byte: read as a plain C string it would
// stop after six bytes. The filler is no real archive, which is enough where the tool is absent or
// a fake.
const std::string kRar = std::string("Rar!\x1a\x07\x00", 7) + std::string(40, 'x');

// One command line to try. The packs flag decides what Place lays out: a member in the work
// directory, or the archive copy in mods.
struct Step {
  const char* program;
  Strings tail;
  bool packs;
};

const Step kUnzip{"PKUNZIP.EXE", {kCopy, "*.*", kWork + "/"}, false};
const Step kZip{"PKZIP.EXE", {"-m", "MODS/SONGS", kWork + "/*.*"}, true};
const Step kArjE{"ARJ.EXE", {"e", "-ja1", "-y", kCopy, kWork + "/", "*.*"}, false};
const Step kArjM{"ARJ.EXE", {"m", "MODS/SONGS", kWork + "/*.*", "-jm", "-m1", "-e", "-y"}, true};
const Step kLhaE{"LHA.EXE", {"e", kCopy, kWork + "/", "*.*"}, false};
const Step kLhaM{"LHA.EXE", {"m", "-a", "MODS/SONGS", kWork + "/*.*"}, true};
const Step kRarE{"RAR.EXE", {"e", "-c-", "-y", kCopy, "*.*", kWork + "/"}, false};
const Step kGus{"GUS.EXE", {kCopy, "*.*", kWork, "/N"}, false};

// The archive copy for an unpacking step, a member to pack for a packing
// one; what the step may change is checked against what was there.
class Place {
 public:
  // A packing step ignores the copy, so its rows can pass an empty string.
  Place(const Step& step, const std::string& copy) {
    ::mkdir((root_ / "mods").c_str(), 0755);
    ::mkdir((root_ / kWork).c_str(), 0755);
    if (step.packs) {
      write_text(root_ / (kWork + "/Song.mod"), noise(300000));
    } else {
      write_text(root_ / "mods/PLIXARC.$$$", copy);
    }
    // Taken last, so that the snapshot holds the member or the archive copy just written.
    before_ = digests(root());
  }
  const std::string& root() const { return root_.path(); }
  std::string operator/(const std::string& name) const { return root_ / name; }
  // Nothing changed, and no private directory is left.
  void expect_unchanged() const {
    EXPECT_EQ(digests(root()), before_);
    // Digests cover files only, so an empty directory left in mods would not show in them; the
    // tree lists directories as well. The count expected is 1 when the archive copy was there
    // before, and 0 for a packing step, where mods starts out empty.
    EXPECT_EQ(tree(root_ / "mods").size(), before_.count("mods/PLIXARC.$$$"));
  }

 private:
  TempDir root_;
  std::map<std::string, std::string> before_;
};

TEST(ToolRuns, AToolEndedByASignalEndsTheProgramByIt) {
  const struct {
    Step step;
    const char* tool;
    int sig;
  } table[] = {
      {kUnzip, "unzip", SIGINT}, {kUnzip, "unzip", SIGKILL}, {kZip, "zip", SIGINT},
      {kLhaE, "lhasa", SIGSEGV}, {kArjM, "arj", SIGTERM},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(std::string(row.step.program) + " " + std::to_string(row.sig));
    TempDir fakes;
    // The shell puts its own process number for $$, so the fake tool ends by the very signal the
    // row names.
    write_fake_tool(fakes.path(), row.tool, "kill -" + std::to_string(row.sig) + " $$");
    // One LZH archive serves all rows: LHA.EXE gets a copy of its own kind, the fake unzip dies
    // without reading it, and the packing steps ignore it.
    Place place(row.step, build_lzh({{"Song.mod", "song"}}));
    const ProgramRun run = run_archiver(row.step.program, place.root(), row.step.tail, {.path_front = fakes.path()});
    EXPECT_EQ(run.signal, row.sig) << run.out;
    place.expect_unchanged();
  }
}

TEST(ToolRuns, ATerminationSignalGoesOnToTheTool) {
  // With exec, sleep takes over the shell's process, so a signal sent to the tool ends the wait
  // itself and not just a shell around it.
  TempDir fakes;
  // The tool asks its program to end, then waits to be ended itself.
  write_fake_tool(fakes.path(), "unzip", "kill -TERM $PPID; exec sleep 600");
  Place place(kUnzip, build_zip({{"Song.mod", "song"}}));
  const ProgramRun run = run_archiver(kUnzip.program, place.root(), kUnzip.tail, {.path_front = fakes.path()});
  EXPECT_EQ(run.signal, SIGTERM) << run.out;
  place.expect_unchanged();
}

TEST(ToolRuns, AMissingToolIsToldApart) {
  // The copies matter where a program looks at the archive's kind first. GUS.EXE answers 200 to an
  // unknown kind and RAR.EXE answers 3 to a ZIP, so each needs a copy it recognizes to get as far
  // as its tool.
  const struct {
    Step step;
    std::string copy;
    int code;
  } table[] = {
      {kArjE, "", 2},    {kUnzip, "", 10}, {kZip, "", 16},
      {kLhaE, build_lzh({{"Song.mod", "song"}}), 2},    {kLhaM, "", 2},
      {kRarE, kRar, 2}, {kGus, build_zip({{"Song.mod", "song"}}), 220},
  };
  // This empty directory is the whole search path, so tools installed on the host are not found
  // either.
  TempDir nothing;
  for (const auto& row : table) {
    SCOPED_TRACE(row.step.program);
    Place place(row.step, row.copy);
    const ProgramRun run = run_archiver(row.step.program, place.root(), row.step.tail, {.path = nothing.path()});
    EXPECT_EQ(run.code, row.code) << run.out;
    place.expect_unchanged();
  }
}

TEST(ToolRuns, ToolCodesBecomeTheProgramsCodes) {
  // The same tool code can come out differently: unzip's 50 leaves PKUNZIP.EXE as 50 but GUS.EXE
  // as 205, its code for a damaged archive. A tool that exits with 0 but makes no archive still
  // counts as a failure.
  const struct {
    Step step;
    std::string copy;
    const char* tool;
    const char* body;
    int code;
  } table[] = {
      // arj's, unzip's and zip's codes are the DOS programs' own.
      {kArjE, "", "arj", "exit 5", 5},
      {kArjE, "", "arj", "exit 3", 3},
      {kUnzip, "", "unzip", "exit 50", 50},
      {kZip, "", "zip", "exit 14", 14},
      {kArjM, "", "arj", "exit 0", 3},  // ended well, made nothing
      // The others' are told by the program.
      {kRarE, kRar, "unar", "exit 1", 3},
      {kLhaE, build_lzh({{"Song.mod", "song"}}), "lhasa", "exit 1", 1},
      {kGus, build_zip({{"Song.mod", "song"}}), "unzip", "exit 50", 205},
      {kLhaM, "", "java", "exit 0", 2},  // as jlha does after a failure
  };
  for (const auto& row : table) {
    SCOPED_TRACE(std::string(row.step.program) + " " + row.body);
    TempDir fakes;
    write_fake_tool(fakes.path(), row.tool, row.body);
    Place place(row.step, row.copy);
    const ProgramRun run = run_archiver(row.step.program, place.root(), row.step.tail, {.path_front = fakes.path()});
    EXPECT_EQ(run.code, row.code) << run.out;
    // Holds for the rows where the tool exits with 0 as well: the sources must stay when no
    // archive was made.
    place.expect_unchanged();
  }
}

TEST(ToolRuns, TheToolReadsNothingOfTheProgramsInput) {
  TempDir fakes;
  // A member only when standard input has nothing to give.
  write_fake_tool(fakes.path(), "unzip", "read line || printf x > Got-eof.mod");
  Place place(kUnzip, build_zip({{"Song.mod", "song"}}));
  // If the program's input reached the tool, read would take the first "y" and succeed, and no
  // member would be written.
  const ProgramRun run = run_archiver(kUnzip.program, place.root(), kUnzip.tail,
                                      {.input = "y\ny\n", .path_front = fakes.path()});
  EXPECT_EQ(run.code, 0) << run.out;
  // The fake writes into its current directory, and the file must still arrive in the work
  // directory although the archive has no such member.
  EXPECT_EQ(tree(place / kWork), Strings{"Got-eof.mod"});
}

TEST(ToolRuns, AFullDiskIsTheSevereCode) {
  const std::string missing = missing_tools({"unzip", "zip", "arj", "lhasa", "java", "unar"});
  if (!missing.empty()) GTEST_SKIP() << missing;
  const std::string corpus = corpus_dir();
  // The member has 300000 bytes against the 16384 given for the small disk, so it cannot fit when
  // unpacked.
  const std::string big_zip = build_zip({{"Song.mod", noise(300000)}});
  const struct {
    Step step;
    std::string copy;
    const char* mounted;  // the directory put on a small disk
    int code;
  } table[] = {
      {kUnzip, big_zip, "PLIXTMP.$$$", 50},
      {kArjE, build_arj({{"Song.mod", noise(300000)}}), "PLIXTMP.$$$", 5},
      {kLhaE, build_lzh({{"Song.mod", noise(300000)}}), "PLIXTMP.$$$", 3},  // LHA has no severe code here
      {kGus, big_zip, "PLIXTMP.$$$", 204},
      {kRarE, corpus.empty() ? "" : read_text(corpus + "/archive/ponylips.rar"), "PLIXTMP.$$$", 5},
      {kZip, "", "mods", 14},
      {kArjM, "", "mods", 5},
      {kLhaM, "", "mods", 3},
  };
  std::string skipped;
  for (const auto& row : table) {
    SCOPED_TRACE(std::string(row.step.program) + " " + std::to_string(row.code));
    // An empty copy means a missing corpus only for an unpacking step; packing rows leave it empty
    // on purpose. The reason is kept and the remaining rows still run.
    if (!row.step.packs && row.copy.empty()) {
      skipped = "no corpus, so no RAR archive: RAR.EXE on a full disk is not tried";
      continue;
    }
    Place place(row.step, row.copy);
    const std::optional<SmallDiskRun> small =
        run_on_small_disk(place / row.mounted, 16384, [] {}, row.step.program, place.root(), row.step.tail);
    // This leaves the whole test at once, since without a mount no other row could run either.
    if (!small) GTEST_SKIP() << "this host lets no test mount a small disk";
    EXPECT_EQ(small->run.code, row.code) << small->run.out;
    // The small disk is checked by what was left on it, and the directory around it by the
    // snapshot below. A half-written member or archive would show up here.
    EXPECT_EQ(small->left, Strings{});
    place.expect_unchanged();
  }
  // Reported after the loop, so that one missing archive does not keep the other rows from being
  // tried.
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

}  // namespace
}  // namespace plix::archivers
