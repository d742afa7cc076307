// Recognition: which type a file is taken for, the failure path and a
// module that already carries the lines, run through the whole program
// in-process.
#include "modules/recognition.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>

#include "fixtures/module_builders.h"
#include "support/test_host.h"

namespace plix::testing {
namespace {

using fixtures::Bytes;

// One list line for each type, so that no type is passed over for want of lines. Cases that use a
// shorter text, such as only "MOD  m", test what happens to a type whose list is empty.
const std::string kAllLists = "MOD  m\nS3M  s\nXM  x\nMTM  t\n669 six\nULT  u\nDMF  d\n";

// A file that carries the given signatures and nothing else that makes sense.
Bytes signed_file(std::initializer_list<std::pair<size_t, const char*>> signatures) {
  // The body is 9000 zero bytes with the texts laid over it. Nothing checks the bounds here, so an
  // offset plus its text must stay within 9000. The terminating zero is not copied: "if" at 0 sets
  // just bytes 0 and 1.
  Bytes b(9000, 0);
  for (const auto& [at, text] : signatures) std::memcpy(b.data() + at, text, std::strlen(text));
  return b;
}

// Reads the verdict back from the screen text. The short name is the first three characters of the
// message found, so "ULT File detected" gives ULT. A "?" means that neither a type nor the unknown
// message was printed, which keeps a run that never reached recognition from passing as "unknown".
std::string detected(const std::string& out) {
  for (const char* type : {"S3M detected", "MOD detected", "XM detected", "MTM detected", "669 detected",
                           "ULT File detected", "DMF File detected"}) {
    // The search goes by the order of this table and not by the order of the output, so the answer
    // is only clear for a run over a single module.
    if (out.find(type) != std::string::npos) return std::string(type).substr(0, 3);
  }
  return out.find("File-Type unknown") != std::string::npos ? "unknown" : "?";
}

// One run: the file to make, the text of PLIX.CFG, the switches given behind the file name, and
// the word that detected() must return.
struct ScoreCase {
  const char* name;
  Bytes bytes;
  std::string config;
  std::vector<std::string> switches;
  std::string expected;
};

TEST(Recognition, HighestScoreWinsTiesGoInOrder) {
  // The two signatures do not overlap, so one file can claim both types and its extension decides.
  // The scores noted below fit two points for a signature and one for a matching extension:
  // BOTH.MOD makes 2 + 1 = 3 for MOD against 2 for S3M, while BOTH.DAT leaves 2 against 2.
  const Bytes both = signed_file({{44, "SCRM"}, {1080, "M.K."}});
  const std::vector<ScoreCase> cases = {
      {"BOTH.MOD", both, kAllLists, {}, "MOD"},  // S3M 2, MOD 3
      {"BOTH.S3M", both, kAllLists, {}, "S3M"},  // S3M 3, MOD 2
      {"BOTH.DAT", both, kAllLists, {}, "S3M"},  // a tie goes to S3M
      {"BOTH.S3M", both, kAllLists + "DONT_DO_S3M\n", {}, "unknown"},  // MOD is outscored
      {"BOTH.DAT", both, "MOD  m\n", {}, "MOD"},  // an empty list passes S3M over at equal score
      {"SIX.DAT", signed_file({{0, "if"}}), kAllLists, {}, "669"},
      {"SIX.DAT", signed_file({{0, "JN"}}), kAllLists, {}, "unknown"},
      {"ODD.MOD", signed_file({{1080, "XYZW"}}), kAllLists, {}, "unknown"},
      {"ODD.MOD", signed_file({{1080, "XYZW"}}), kAllLists, {"/NO_MOD_SIG"}, "MOD"},
      {"ODD.DAT", signed_file({{1080, "XYZW"}}), kAllLists, {"/NO_MOD_SIG"}, "unknown"},
      {"MTM.MOD", signed_file({{0, "MTM"}}), kAllLists, {"/NO_MOD_SIG"}, "MOD"},  // MTM 2, MOD 3
      {"MTM.MOD", signed_file({{0, "MTM"}}), kAllLists, {}, "MTM"},
      {"X.XM", signed_file({{0, "Extended Module: "}}), "MOD  m\n", {}, "unknown"},
      {"U.DAT", signed_file({{0, "MAS_UTrack_V004"}}), kAllLists, {}, "ULT"},
      {"D.DAT", signed_file({{0, "DDMF"}}), kAllLists, {}, "DMF"},
  };
  for (const ScoreCase& c : cases) {
    // A fresh sandbox for each case, because names such as BOTH.S3M come up again with another
    // configuration and detected() searches the whole screen text.
    Sandbox box;
    write_text(box.path("PLIX.CFG"), c.config);
    fixtures::write_file(box.path(c.name), c.bytes);
    std::vector<std::string> params{c.name};
    params.insert(params.end(), c.switches.begin(), c.switches.end());
    box.run(params);
    EXPECT_EQ(detected(box.con.text()), c.expected) << c.name << " " << c.config;
  }
}

TEST(FailurePath, ReportsLeavesTheModuleAndKeepsEarlierStamps) {
  Sandbox box;
  write_text(box.path("PLIX.CFG"), "MOD  stamped\n");
  fixtures::ModSpec refused;
  // One more than the 128 orders that the report names as the limit, so this is the smallest
  // length refused for that cause.
  refused.song_length_override = 129;
  const Bytes bad = fixtures::build_mod(refused);
  const Bytes good = fixtures::build_mod({});
  // Processed in reverse order: C.MOD first (stamped), then B and A (refused).
  fixtures::write_file(box.path("A.MOD"), bad);
  fixtures::write_file(box.path("B.MOD"), bad);
  // The good module needs the last name: with the reverse order it is stamped before the first
  // refusal, and the test can show that later failures do not undo it.
  fixtures::write_file(box.path("C.MOD"), good);
  EXPECT_EQ(box.run({"*.MOD"}), 1);
  const std::string report =
      "\n\a                   B.MOD COULD NOT BE STAMPED CORRECTLY !!!\n"
      "                      THE MODULE WILL NOT BE PROCESSED !!!!\a\n"
      "                       (The module remains untouched !!!)\n"
      "              (its song is longer than 128 orders)\n";
  // The report is matched together with the song title before it and the next "Processing:" line
  // behind it, which proves that the run went on to A.MOD after B.MOD was refused.
  EXPECT_NE(box.con.text().find("plix fixture\n\n" + report + "\n\nProcessing: A.MOD"), std::string::npos)
      << box.con.text();
  EXPECT_EQ(fixtures::read_file(box.path("A.MOD")), bad);
  EXPECT_EQ(fixtures::read_file(box.path("B.MOD")), bad);
  EXPECT_NE(fixtures::read_file(box.path("C.MOD")), good);
  // The exact folder listing also shows that no work file stays behind after a refusal.
  EXPECT_EQ(box.dir.names(), (std::vector<std::string>{"A.MOD", "B.MOD", "C.MOD", "PLIX.CFG"}));
  // One pause of 1000 for each of the two refused modules, and none for the stamped one.
  EXPECT_EQ(box.con.pauses(), (std::vector<unsigned>{1000, 1000}));
}

time_t mtime_of(const std::string& path) {
  // Starts zeroed, so a file that cannot be looked up gives time 0 and fails the comparison
  // instead of passing on stray bytes.
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mtime;
}

// Neither written, backed up, renamed nor dated anew: the module as it was,
// under its name even where the extension does not match, and the run goes
// on with exit level 0.
TEST(AlreadyStamped, TheModuleIsLeftAsItWasAndCountsAsStamped) {
  Sandbox box;
  write_text(box.path("PLIX.CFG"), "MOD stamped\n");
  fixtures::ModSpec recipe;
  // The second sample name is the very line that PLIX.CFG asks for, which makes this module count
  // as stamped without a first run. Taking the name away again gives the fresh one.
  recipe.sample_names = {"kick", "stamped"};
  const Bytes carried = fixtures::build_mod(recipe);
  recipe.sample_names = {"kick"};
  const Bytes fresh = fixtures::build_mod(recipe);
  fixtures::write_file(box.path("A.MOD"), fresh);
  fixtures::write_file(box.path("B.MOD"), carried);
  fixtures::write_file(box.path("C.NST"), carried);
  // The first entry is the access time, which is left alone; the second sets an old modification
  // time. It must be set after the files are written, since writing dates them anew.
  const timespec old_times[2] = {{0, UTIME_OMIT}, {946684800, 0}};
  for (const char* name : {"B.MOD", "C.NST"}) utimensat(AT_FDCWD, box.path(name).c_str(), old_times, 0);
  EXPECT_EQ(box.run({"*.*", "/B"}), 0);
  const std::string& out = box.con.text();
  EXPECT_NE(out.find("FileType: *.MOD      Ext: *.NST   File will be renamed !!!!!!!"), std::string::npos) << out;
  EXPECT_EQ(count_of(out, "Module is already stamped with these lines !"), 2u) << out;
  EXPECT_EQ(count_of(out, "OK !!"), 1u) << out;  // A.MOD
  EXPECT_EQ(out.find("COULD NOT BE STAMPED"), std::string::npos) << out;
  // Only A.MOD has a backup although /B holds for the whole run, and C.NST keeps its name in spite
  // of the renaming message expected above.
  EXPECT_EQ(box.dir.names(), (std::vector<std::string>{"A.BAK", "A.MOD", "B.MOD", "C.NST", "PLIX.CFG"}));
  for (const char* name : {"B.MOD", "C.NST"}) {
    EXPECT_EQ(fixtures::read_file(box.path(name)), carried) << name;
    EXPECT_EQ(mtime_of(box.path(name)), 946684800) << name;
  }
  EXPECT_EQ(fixtures::read_file(box.path("A.BAK")), fresh);
  // The extension check's pause alone.
  EXPECT_EQ(box.con.pauses(), std::vector<unsigned>{500});
}

// The exit level tells of the module that was not stamped, whatever the
// order.
TEST(AlreadyStamped, ANotStampedModuleStillSetsLevelOne) {
  fixtures::ModSpec recipe;
  recipe.sample_names = {"kick", "stamped"};
  const Bytes carried = fixtures::build_mod(recipe);
  // The recipe still holds the stamped line, so the refused module carries it too: an overlong
  // song must set level 1 even then.
  recipe.song_length_override = 129;
  const Bytes refused = fixtures::build_mod(recipe);
  // The pattern is worked through in reverse order. In the first round the refused B.MOD comes
  // before the carried A.MOD, so a later success must not reset the level; the second round turns
  // this round.
  for (const auto& [first, second] : {std::pair{"A.MOD", "B.MOD"}, std::pair{"B.MOD", "A.MOD"}}) {
    Sandbox box;
    write_text(box.path("PLIX.CFG"), "MOD stamped\n");
    fixtures::write_file(box.path(first), carried);
    fixtures::write_file(box.path(second), refused);
    EXPECT_EQ(box.run({"*.MOD"}), 1) << first;
  }
}

TEST(Recognition, OpenOrFirstReadFailureEndsTheRunWithTheError) {
  for (FsOp op : {FsOp::kOpen, FsOp::kRead}) {
    Sandbox box;
    write_text(box.path("PLIX.CFG"), "MOD stamped\n");
    const Bytes module = fixtures::build_mod({});
    fixtures::write_file(box.path("A.MOD"), module);
    fixtures::write_file(box.path("B.MOD"), module);
    // B.MOD is the first module handled, so the error strikes before any module has been stamped.
    box.fs.fail_from(op, 1, op == FsOp::kOpen ? kDosAccessDenied : kDosReadFault, "B.MOD");
    const int level = box.run({"*.MOD"});
    // The exit level is the DOS error itself, 5 for the refused open and 100 for the read fault,
    // unlike the level 1 of a module that is merely refused.
    EXPECT_EQ(level, op == FsOp::kOpen ? 5 : 100);
    EXPECT_NE(box.con.text().find("Processing: B.MOD\n\aError " + std::to_string(level) +
                                  " while reading B.MOD - run aborted !!!\n"),
              std::string::npos)
        << box.con.text();
    EXPECT_EQ(box.con.text().find("Processing: A.MOD"), std::string::npos);
    EXPECT_EQ(fixtures::read_file(box.path("B.MOD")), module);
    EXPECT_EQ(box.dir.names(), (std::vector<std::string>{"A.MOD", "B.MOD", "PLIX.CFG"}));
  }
}

}  // namespace
}  // namespace plix::testing

namespace plix::testing {
namespace {

// Every cause of a module not stamped is told, on one line behind the
// failure path's three, and the module stays as it was.
TEST(FailurePath, EveryCauseIsTold) {
  fixtures::ModSpec recipe;
  // Two samples of 40000 bytes make 80000, beyond the 65535 checked below. Without a rest to copy,
  // the case that fails the second read of SONG.MOD would have nothing to hit.
  recipe.sample_lengths = {40000, 40000};  // more than the first read: the rest is copied
  const Bytes song = fixtures::build_mod(recipe);
  ASSERT_GT(song.size(), 65535u);
  struct Case {
    const char* what;
    // Runs once the configuration and the module are in place, so it may change the module's
    // permissions or put a file in the way.
    std::function<void(Sandbox&)> prepare;
    std::vector<std::string> switches;
    std::string why;
  };
  const std::vector<Case> cases = {
      {"a full disk", [](Sandbox& box) { box.fs.fail_from(FsOp::kWrite, 1, kDosWriteFault, "PLIX$$$.TMP"); }, {},
       "(the work file could not be written - is the disk full ?)"},
      {"a write refused", [](Sandbox& box) { box.fs.fail_call(FsOp::kWrite, 2, kDosAccessDenied, "PLIX$$$.TMP"); }, {},
       "(the work file could not be written - error 5)"},
      {"a short write", [](Sandbox& box) { box.fs.cut_short(FsOp::kWrite, 1, 10, "PLIX$$$.TMP"); }, {},
       "(the work file could not be written - is the disk full ?)"},
      {"a flush that fails", [](Sandbox& box) { box.fs.fail_call(FsOp::kFlush, 1, kDosWriteFault); }, {},
       "(the work file could not be written - is the disk full ?)"},
      {"a read of the rest", [](Sandbox& box) { box.fs.fail_call(FsOp::kRead, 2, kDosReadFault, "SONG.MOD"); }, {},
       "(SONG.MOD could not be read - error 100)"},
      {"a folder not writable", [](Sandbox& box) { box.fs.fail_call(FsOp::kCreate, 1, kDosAccessDenied); }, {},
       "(no permission to make a file in the folder of SONG.MOD)"},
      {"the work file's name taken", [](Sandbox& box) { write_text(box.path("PLIX$$$.TMP"), "mine"); }, {},
       "(PLIX$$$.TMP is there already - it is left as it is)"},
      {"another error making it", [](Sandbox& box) { box.fs.fail_call(FsOp::kCreate, 1, kDosTooManyOpenFiles); }, {},
       "(the work file PLIX$$$.TMP could not be made - error 4)"},
      {"a read-only module", [](Sandbox& box) { ASSERT_EQ(chmod(box.path("SONG.MOD").c_str(), 0444), 0); }, {},
       "(SONG.MOD is read-only - without a backup it is not deleted)"},
      {"another user's module", [](Sandbox& box) { box.fs.fail_call(FsOp::kMayWrite, 1); }, {},
       "(SONG.MOD is another user's, and you may not write it)"},
      {"no place taken", [](Sandbox& box) { box.fs.fail_call(FsOp::kTakePlace, 1, kDosAccessDenied); }, {},
       "(the stamped module could not take the place of SONG.MOD - error 5)"},
      {"no backup made",
       [](Sandbox& box) {
         // Linking and renaming are both made to fail, so neither can give the module its backup
         // name.
         box.fs.fail_call(FsOp::kLink, 1, kDosAccessDenied);
         box.fs.fail_call(FsOp::kRename, 1, kDosAccessDenied);
       },
       {"/B"},
       "(the backup SONG.BAK could not be made - error 5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    write_text(box.path("PLIX.CFG"), "MOD  stamped\n");
    fixtures::write_file(box.path("SONG.MOD"), song);
    c.prepare(box);
    std::vector<std::string> params{"SONG.MOD"};
    params.insert(params.end(), c.switches.begin(), c.switches.end());
    EXPECT_EQ(box.run(params), 1);
    // The cause is matched together with the line before it, so it must follow directly and with
    // its exact indent.
    EXPECT_NE(box.con.text().find("                       (The module remains untouched !!!)\n"
                                  "              " + c.why + "\n"),
              std::string::npos)
        << box.con.text();
    EXPECT_EQ(fixtures::read_file(box.path("SONG.MOD")), song);
    EXPECT_FALSE(exists(box.path("SONG.BAK")));
  }
}

}  // namespace
}  // namespace plix::testing
