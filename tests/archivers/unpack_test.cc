// The unpacking programs run as plix runs them: the archive copy
// MODS/PLIXARC.$$$, the work directory PLIXTMP.$$$ in the current one.
#include "archivers/unpack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <sstream>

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

const std::string kCopy = "MODS/PLIXARC.$$$";
const std::string kWork = "PLIXTMP.$$$";

// What plix hands each program, with the archive copy in MODS: each keeps
// the folders inside the archive.
const std::map<std::string, Strings> kTails = {
    {"ARJ.EXE", {"x", "-ja1", "-y", kCopy, kWork + "/", "*.*"}},
    {"PKUNZIP.EXE", {"-d", kCopy, "*.*", kWork + "/"}},
    {"RAR.EXE", {"x", "-c-", "-y", kCopy, "*.*", kWork + "/"}},
    {"LHA.EXE", {"x", kCopy, kWork + "/", "*.*"}},
    {"GUS.EXE", {kCopy, "*.*", kWork, "/N"}},
};
// The same commands without the folders (GUS always keeps them).
const std::map<std::string, Strings> kFlatTails = {
    {"ARJ.EXE", {"e", "-ja1", "-y", kCopy, kWork + "/", "*.*"}},
    {"PKUNZIP.EXE", {kCopy, "*.*", kWork + "/"}},
    {"LHA.EXE", {"e", kCopy, kWork + "/", "*.*"}},
};

// A current directory as plix leaves it before unpacking.
class Place {
 public:
  Place() {
    ::mkdir((root_ / "mods").c_str(), 0755);
    ::mkdir((root_ / kWork).c_str(), 0755);
  }
  const std::string& root() const { return root_.path(); }
  std::string operator/(const std::string& name) const { return root_ / name; }
  void put_copy(const std::string& bytes) const { write_text(root_ / "mods/PLIXARC.$$$", bytes); }
  ProgramRun run(const std::string& program, const Strings& tail = {}) const {
    return run_archiver(program, root(), tail.empty() ? kTails.at(program) : tail);
  }
  std::map<std::string, std::string> work() const { return digests(root_ / kWork); }

 private:
  TempDir root_;
};

// An archive of a kind, made by its own tool (or taken from the corpus).
struct Source {
  const char* kind;
  std::function<std::optional<std::string>(const Files&)> bytes;  // nullopt: cannot be made here
};

// The tools add their own extension to a name that has none.
std::optional<std::string> made(bool (*make)(const std::string&, const Files&), const Files& files) {
  TempDir scratch;
  if (!make(scratch / "new.arc", files)) return std::nullopt;
  return read_text(scratch / "new.arc");
}

const Files kMembers = {
    {"Song.mod", noise(9000, 1)}, {"sub/Tune.xm", noise(9100, 2)}, {"sub/deeper/Song.mod", noise(9200, 3)}};
std::map<std::string, std::string> digests_of(const Files& files) {
  std::map<std::string, std::string> out;
  for (const auto& [name, content] : files) out[name] = digest(content);
  return out;
}
const std::map<std::string, std::string> kFlat = {
    {"Song.mod", digest(noise(9000, 1))}, {"Tune.xm", digest(noise(9100, 2))}, {"Song-2.mod", digest(noise(9200, 3))}};

TEST(Unpack, EveryProgramUnpacksItsKindWithItsFoldersOrFlat) {
  const struct {
    const char* program;
    const char* tools;
    bool (*make)(const std::string&, const Files&);
    bool flat;
  } table[] = {
      {"ARJ.EXE", "arj", make_arj, false},          {"PKUNZIP.EXE", "zip unzip", make_zip, false},
      {"LHA.EXE", "jlha lhasa", make_lzh, false},    {"GUS.EXE", "zip unzip", make_zip, false},
      {"GUS.EXE", "arj", make_arj, false},           {"GUS.EXE", "jlha lhasa", make_lzh, false},
      {"ARJ.EXE", "arj", make_arj, true},           {"PKUNZIP.EXE", "zip unzip", make_zip, true},
      {"LHA.EXE", "jlha lhasa", make_lzh, true},
  };
  std::string skipped;
  for (const auto& row : table) {
    SCOPED_TRACE(std::string(row.program) + " with " + row.tools + (row.flat ? ", flat" : ""));
    std::stringstream words(row.tools);
    Strings tools;
    for (std::string t; words >> t;) tools.push_back(t);
    if (!have_tools(tools, &skipped)) continue;
    Place place;
    const std::optional<std::string> archive = made(row.make, kMembers);
    ASSERT_TRUE(archive);
    place.put_copy(*archive);
    const ProgramRun run = place.run(row.program, row.flat ? kFlatTails.at(row.program) : Strings{});
    EXPECT_EQ(run.code, 0) << run.out;
    if (!row.flat) {
      EXPECT_EQ(place.work(), digests_of(kMembers));
      EXPECT_EQ(tree(place.root()), (Strings{kWork + "/", kWork + "/Song.mod", kWork + "/sub/", kWork + "/sub/Tune.xm",
                                             kWork + "/sub/deeper/", kWork + "/sub/deeper/Song.mod", "mods/",
                                             "mods/PLIXARC.$$$"}));
      EXPECT_TRUE(read_text(place / "mods/PLIXARC.$$$") == *archive);
      continue;
    }
    EXPECT_EQ(place.work(), kFlat);
    EXPECT_EQ(tree(place.root()), (Strings{kWork + "/", kWork + "/Song-2.mod", kWork + "/Song.mod",
                                           kWork + "/Tune.xm", "mods/", "mods/PLIXARC.$$$"}));
    EXPECT_TRUE(read_text(place / "mods/PLIXARC.$$$") == *archive);
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

TEST(Unpack, ArcAndRarToo) {
  const std::string corpus = corpus_dir();
  const struct {
    const char* program;
    const char* tool;
    std::string archive;  // "" when the corpus is not there
    std::map<std::string, std::string> flat;
  } table[] = {
      {"GUS.EXE", "nomarch", build_arc({{"SONG.MOD", "song"}, {"TUNE.S3M", "tune"}}),
       {{"SONG.MOD", digest("song")}, {"TUNE.S3M", digest("tune")}}},
      {"RAR.EXE", "unar", corpus.empty() ? "" : read_text(corpus + "/archive/ponylips.rar"), {}},
      {"GUS.EXE", "unar", corpus.empty() ? "" : read_text(corpus + "/archive/ponylips.rar"), {}},
  };
  std::string skipped;
  for (const auto& row : table) {
    SCOPED_TRACE(row.program);
    // No tool here makes a RAR archive: the corpus brings a real one.
    if (row.archive.empty()) {
      if (skipped.find("corpus") == std::string::npos) skipped += "no corpus, so no RAR archive: RAR unpacking is not tried\n";
      continue;
    }
    if (!have_tools({row.tool}, &skipped)) continue;
    Place place;
    place.put_copy(row.archive);
    const ProgramRun run = place.run(row.program);
    EXPECT_EQ(run.code, 0) << run.out;
    if (row.flat.empty()) {
      EXPECT_EQ(tree(place / kWork), Strings{"ponylips.mod"});
      EXPECT_EQ(read_text(place / (kWork + "/ponylips.mod")).size(), 21894u);
    } else {
      EXPECT_EQ(place.work(), row.flat);
    }
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

TEST(Unpack, FindsPathsAsThePlatformDoes) {
  if (!have_tool("unzip")) GTEST_SKIP() << missing_tools({"unzip"});
  const std::string zip = build_zip({{"Song.mod", "song"}});
  const struct {
    std::string host_path;  // where the archive lies
    std::string archive;    // as the program is given it; "@" stands for the temporary directory
    std::string target;
  } table[] = {
      {"PLIXARC.$$$", "PLIXARC.$$$", "PLIXTMP.$$$/"},                  // Dir empty
      {"mods/songs/PLIXARC.$$$", "MODS/SONGS/PLIXARC.$$$", "PLIXTMP.$$$/"},
      {"mods/PLIXARC.$$$", "@/MODS/PLIXARC.$$$", "PLIXTMP.$$$/"},       // absolute
      {"mods/Ballz Song.zip", "MODS/BALLZS~1.ZIP", "PLIXTMP.$$$/"},     // an alias of a long name
      {"mods/songs.zip", "MODS/SONGS", "PLIXTMP.$$$/"},                 // the default extension
      {"mods/PLIXARC.$$$", "MODS/PLIXARC.$$$", "@/PLIXTMP.$$$/"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.archive);
    Place place;
    write_files(place.root(), {{row.host_path, zip}});
    auto at = [&](std::string s) { return s[0] == '@' ? place.root() + s.substr(1) : s; };
    const ProgramRun run = place.run("PKUNZIP.EXE", {at(row.archive), "*.*", at(row.target)});
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(tree(place / kWork), Strings{"Song.mod"});
  }
}

TEST(Unpack, MasksChooseTheMembers) {
  if (!have_tool("unzip")) GTEST_SKIP() << missing_tools({"unzip"});
  Place place;
  place.put_copy(build_zip({{"A.MOD", "a"}, {"b.xm", "b"}, {"c.mod", "c"}}));
  const ProgramRun run = place.run("PKUNZIP.EXE", {kCopy, "*.MOD", kWork + "/"});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(tree(place / kWork), (Strings{"A.MOD", "c.mod"}));
}

TEST(Unpack, MemberPathsThatClimbOut) {
  for (const char* path : {"../X.MOD", "..\\BS.MOD", "sub/../../X", "a\\..", "..", "/abs.mod", "\\abs.mod",
                           "C:X.MOD", "c:\\dos\\x.mod"}) {
    EXPECT_TRUE(climbs_out(path)) << path;
  }
  for (const char* path : {"X.MOD", "sub/X.MOD", "...", "..x", "x..", "sub/./X", ".hidden", "1:X", ""}) {
    EXPECT_FALSE(climbs_out(path)) << path;
  }
}

// Members that try to land outside the work directory, or to reach
// outside through a link. Names that climb out are read before anything
// is extracted and refuse the archive as damaged, whatever tool would have
// read it (arj would spin for ever on "..\X"); links are the tools'
// business, inside the private directory.
TEST(Unpack, HostileArchivesChangeNothingOutside) {
  TempDir outside;
  write_text(outside / "secret.txt", "secret");
  const Member ok{"Ok.mod", "ok"};
  const std::vector<Member> escaping = {
      {"../../X.MOD", "x"}, {"../../../X.MOD", "x"}, {outside.path() + "/Y.MOD", "y"}, {"dir/", "", Member::kDirectory},
      {"dir/Ok.mod", "ok"},
  };
  const std::vector<Member> linking = {{"link.mod", outside / "secret.txt", Member::kSymlink},
                                       {"up", outside.path(), Member::kSymlink},
                                       {"up/Z.MOD", "through the link"},
                                       ok};
  constexpr int kEither = -1;  // unpacked or refused, as the tool decides
  const struct {
    const char* program;
    const char* tool;
    std::string archive;
    int code;
  } table[] = {
      {"PKUNZIP.EXE", "unzip", build_zip(linking), kEither},
      {"GUS.EXE", "unzip", build_zip(linking), kEither},
      {"PKUNZIP.EXE", "unzip", build_zip(escaping), 3},
      {"PKUNZIP.EXE", "unzip", build_zip({ok, {"C:\\X.MOD", "x"}}), 3},
      {"GUS.EXE", "unzip", build_zip({ok, {"../", "", Member::kDirectory}}), 205},
      {"ARJ.EXE", "arj", build_arj(escaping), 3},
      {"ARJ.EXE", "arj", build_arj({ok, {"..\\BS.MOD", "bs"}}), 3},
      {"GUS.EXE", "arj", build_arj({ok, {"..\\BS.MOD", "bs"}}), 205},
      // A dotted name sends ARJ to unar: lsar lists it.
      {"ARJ.EXE", "unar", build_arj({{".hidden", "h"}, {"..\\BS.MOD", "bs"}}), 3},
      {"LHA.EXE", "lhasa", build_lzh(escaping), 1},
      {"GUS.EXE", "lhasa", build_lzh({ok, {"/X.MOD", "x"}}), 205},
      {"GUS.EXE", "nomarch", build_arc({{"../../X.MOD", "x"}, {"/Y.MOD", "y"}, ok}), 205},
      {"GUS.EXE", "nomarch", build_arc({ok, {"..\\X.MOD", "x"}}), 205},
  };
  std::string skipped;
  for (const auto& row : table) {
    SCOPED_TRACE(std::string(row.program) + " with " + row.tool + ", code " + std::to_string(row.code));
    if (!have_tools({row.tool}, &skipped)) continue;
    Place place;
    place.put_copy(row.archive);
    const ProgramRun run = place.run(row.program);
    EXPECT_EQ(tree(outside.path()), Strings{"secret.txt"});
    EXPECT_EQ(read_text(outside / "secret.txt"), "secret");
    Strings root = tree(place.root());
    std::erase_if(root, [](const std::string& p) { return p.rfind(kWork + "/", 0) == 0; });
    EXPECT_EQ(root, (Strings{"mods/", "mods/PLIXARC.$$$"}));
    // Only regular files come out, all or nothing.
    const Strings work = tree(place / kWork);
    for (const std::string& name : work) EXPECT_EQ(name.find_first_of("/>"), std::string::npos) << name;
    if (row.code != kEither) {
      EXPECT_EQ(run.code, row.code) << run.out;
      EXPECT_NE(run.out.find("a member's name leads out of the target"), std::string::npos) << run.out;
    }
    if (run.code == 0) {
      EXPECT_NE(std::find(work.begin(), work.end(), "Ok.mod"), work.end()) << run.out;
    } else {
      EXPECT_EQ(work, Strings{}) << run.out;
    }
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

TEST(Unpack, FailuresGiveTheProgramsCodesAndLeaveTheWorkDirectoryEmpty) {
  const std::string missing = missing_tools({"unzip", "arj", "lhasa", "unar"});
  if (!missing.empty()) GTEST_SKIP() << missing;
  std::string damaged_zip = build_zip({{"A.MOD", std::string(200, 'a')}});
  damaged_zip[50] = 'b';
  std::string damaged_lzh = build_lzh({{"A.MOD", std::string(200, 'a')}});
  damaged_lzh[50] = 'b';
  const std::string uc2 = std::string("UC2\x1a", 4) + std::string(40, '\0');
  const struct {
    const char* program;
    std::optional<std::string> copy;  // the archive copy; none: missing
    Strings tail;                     // empty: plix's own
    int code;
  } table[] = {
      // A missing archive copy.
      {"ARJ.EXE", std::nullopt, {}, 6},
      {"PKUNZIP.EXE", std::nullopt, {}, 9},
      {"RAR.EXE", std::nullopt, {}, 6},
      {"LHA.EXE", std::nullopt, {}, 2},
      {"GUS.EXE", std::nullopt, {}, 201},
      // Bad parameters.
      {"ARJ.EXE", "", {"e", "-hcRM", kCopy, kWork + "/"}, 7},
      {"ARJ.EXE", "", {"z", kCopy}, 7},
      {"ARJ.EXE", "", {"e"}, 7},
      {"PKUNZIP.EXE", "", {"-x", kCopy, kWork + "/"}, 10},
      {"PKUNZIP.EXE", "", {kCopy, "ONE/", "TWO/"}, 10},
      {"RAR.EXE", "", {"e"}, 7},
      {"LHA.EXE", "", {"e", "-x", kCopy, kWork + "/"}, 2},
      {"GUS.EXE", "", {kCopy, "*.*", kWork, "/Q"}, 203},
      {"GUS.EXE", "", {kCopy, "*.*", kWork, "EXTRA"}, 203},
      // A target that is not there.
      {"PKUNZIP.EXE", build_zip({{"A.MOD", "a"}}), {kCopy, "NOWHERE/"}, 10},
      {"GUS.EXE", build_zip({{"A.MOD", "a"}}), {kCopy, "*.*", "NOWHERE"}, 203},
      // Not the program's kind, or no kind known.
      {"RAR.EXE", build_zip({{"A.MOD", "a"}}), {}, 3},
      {"LHA.EXE", build_zip({{"A.MOD", "a"}}), {}, 2},
      {"GUS.EXE", "M.K." + std::string(100, 'x'), {}, 200},
      {"GUS.EXE", uc2, {}, 202},
      // Damaged.
      {"PKUNZIP.EXE", damaged_zip, {}, 2},
      {"GUS.EXE", damaged_zip, {}, 205},
      {"LHA.EXE", damaged_lzh, {}, 1},
      // lhasa stops at a directory header it cannot read, and says nothing.
      {"LHA.EXE", build_lzh({{"dir", "", Member::kDirectory}, {"dir/Ok.mod", "ok"}}), {}, 1},
      {"GUS.EXE", build_lzh({{"dir", "", Member::kDirectory}, {"dir/Ok.mod", "ok"}}), {}, 205},
      // arj would spin for ever on a name that starts with a dot: unar reads it.
      {"ARJ.EXE", build_arj({{".hidden", "h"}, {"Ok.mod", "ok"}}), {}, 0},
      {"GUS.EXE", build_arj({{".hidden", "h"}, {"Ok.mod", "ok"}}), {}, 0},
      // No files at all.
      {"PKUNZIP.EXE", build_zip({{"dir", "", Member::kDirectory}}), {}, 11},
      {"ARJ.EXE", build_arj({{"dir", "", Member::kDirectory}}), {}, 1},
      {"GUS.EXE", build_zip({{"dir", "", Member::kDirectory}}), {}, 206},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(std::string(row.program) + " " + std::to_string(row.code));
    Place place;
    if (row.copy) place.put_copy(*row.copy);
    const ProgramRun run = place.run(row.program, row.tail);
    EXPECT_EQ(run.code, row.code) << run.out;
    if (row.code == 0) {
      EXPECT_EQ(tree(place / kWork), (Strings{".hidden", "Ok.mod"}));
    } else {
      EXPECT_EQ(tree(place / kWork), Strings{});
    }
  }
}

}  // namespace
}  // namespace plix::archivers
