// The packing programs run as plix runs them: the members in PLIXTMP.$$$,
// the new archive MODS/SONGS plus the packer's extension.
#include "archivers/pack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>

#include "archivers/archiver_support.h"
#include "support/test_host.h"

namespace plix::archivers {
namespace {

using plix::testing::TempDir;
using plix::testing::read_text;
using plix::testing::write_text;
using namespace plix::testing::archivers;
using Strings = std::vector<std::string>;

const std::string kWork = "PLIXTMP.$$$";
const std::string kSources = kWork + "/*.*";

// Members as plix leaves them in the work directory, with a link and a
// directory beside them that are no members.
class Place {
 public:
  explicit Place(const Files& members) {
    ::mkdir((root_ / "mods").c_str(), 0755);
    ::mkdir((root_ / kWork).c_str(), 0755);
    write_files(root_ / kWork, members);
    write_text(outside_ / "secret.txt", "secret");
    ::symlink((outside_ / "secret.txt").c_str(), (root_ / (kWork + "/link.mod")).c_str());
    write_files(root_ / kWork, {{"sub/keep.txt", "keep"}});
  }
  const std::string& root() const { return root_.path(); }
  std::string operator/(const std::string& name) const { return root_ / name; }
  ProgramRun run(const std::string& program, const Strings& tail, const RunOptions& options = {}) const {
    return run_archiver(program, root(), tail, options);
  }
  // What is left of the work directory besides its link and directory.
  Strings members_left() const {
    Strings left = tree(root_ / kWork);
    std::erase_if(left, [](const std::string& p) { return p.rfind("link.mod", 0) == 0 || p.rfind("sub/", 0) == 0; });
    return left;
  }

 private:
  TempDir root_;
  TempDir outside_;
};

// Reads an archive back with the real tool: its files, by digest.
std::map<std::string, std::string> unpacked(const std::string& archive, const Strings& command) {
  TempDir dir;
  Strings argv = command;
  argv.push_back(archive);
  EXPECT_EQ(run_tool_in(dir.path(), argv), 0) << archive;
  return digests(dir.path());
}

const Files kMembers = {{"Song.mod", noise(9000, 1)}, {"Tune.xm", noise(9100, 2)}, {"-odd name.s3m", "odd"},
                        {"a*b?.mod", "wild"},          {".hidden", "hidden"}};

TEST(Pack, EveryPackerMovesTheFilesIntoANewArchive) {
  const struct {
    const char* program;
    Strings tail;
    Strings tools;
    const char* archive;
    Strings reader;
  } table[] = {
      {"ARJ.EXE", {"m", "MODS/SONGS", kSources, "-jm", "-m1", "-e", "-y"}, {"arj", "unar"}, "SONGS.ARJ", {"unar", "-q", "-D"}},  // arj spins on a name that starts with a dot
      {"PKZIP.EXE", {"-m", "MODS/SONGS", kSources}, {"zip", "unzip"}, "SONGS.ZIP", {"unzip", "-qq"}},
      {"LHA.EXE", {"m", "-a", "MODS/SONGS", kSources}, {"jlha", "lhasa"}, "SONGS.LZH", {"lhasa", "xq"}},
  };
  std::map<std::string, std::string> expected;
  for (const auto& [name, content] : kMembers) expected[name] = digest(content);
  std::string skipped;
  for (const auto& row : table) {
    SCOPED_TRACE(row.program);
    if (!have_tools(row.tools, &skipped)) continue;
    Place place(kMembers);
    const ProgramRun run = place.run(row.program, row.tail);
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(tree(place / "mods"), Strings{row.archive});
    EXPECT_EQ(unpacked(place / ("mods/" + std::string(row.archive)), row.reader), expected);
    EXPECT_EQ(place.members_left(), Strings{});
    // The link and the directory are no members: they stay, and so does
    // what the link points to.
    EXPECT_EQ(tree(place / kWork).size(), 3u);
    EXPECT_EQ(read_text(place / (kWork + "/link.mod")), "secret");
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// The names reach a tool through a list it reads from a file or standard
// input: however many there are, and whatever characters a list must
// carry (blanks at either end, quotes, backslashes, a line break).
TEST(Pack, EveryNameReachesThePackerThroughItsList) {
  Files members = {{" lead blank.mod", "l"}, {"trail blank.mod ", "t"}, {"q\"uo'te.mod", "q"},
                   {"back\\slash.mod", "b"}, {"#hash.mod", "h"},          {"@at.mod", "a"},
                   {"new\nline.mod", "n"},   {"-dash.mod", "d"}};
  for (int i = 0; i < 300; ++i) members.push_back({"many " + std::to_string(i) + std::string(200, 'x') + ".mod", "m"});
  const struct {
    const char* program;
    Strings tail;
    Strings tools;
    ArchiveFormat kind;
    const char* archive;
    Strings reader;
  } table[] = {
      {"PKZIP.EXE", {"-m", "MODS/SONGS", kSources}, {"zip", "unzip"}, ArchiveFormat::kZip, "SONGS.ZIP",
       {"unzip", "-qq"}},
      {"PKZIP.EXE", {"-m", "MODS/SONGS", kSources, "-z"}, {"zip", "unzip"}, ArchiveFormat::kZip, "SONGS.ZIP",
       {"unzip", "-qq"}},
      {"LHA.EXE", {"m", "-a", "MODS/SONGS", kSources}, {"jlha", "lhasa"}, ArchiveFormat::kLzh, "SONGS.LZH",
       {"lhasa", "xq"}},
  };
  Strings names;
  // unzip drops the line break from a name it unpacks (and lhasa may):
  // that name is read from the headers only.
  std::map<std::string, std::string> expected;
  for (const auto& [name, content] : members) {
    names.push_back(name);
    if (name.find('\n') == std::string::npos) expected[name] = digest(content);
  }
  std::sort(names.begin(), names.end());
  std::string skipped;
  for (const auto& row : table) {
    SCOPED_TRACE(row.program + (" " + row.tail.back()));
    if (!have_tools(row.tools, &skipped)) continue;
    Place place(members);
    const ProgramRun run = place.run(row.program, row.tail, {.input = "the comment\n"});
    EXPECT_EQ(run.code, 0) << run.out;
    const std::string archive = place / ("mods/" + std::string(row.archive));
    std::optional<Strings> held = member_names(row.kind, archive);
    ASSERT_TRUE(held);
    std::sort(held->begin(), held->end());
    EXPECT_TRUE(*held == names);
    std::map<std::string, std::string> got = unpacked(archive, row.reader);
    std::erase_if(got, [](const auto& file) { return file.first.find_first_of("\n") != std::string::npos ||
                                                      file.first == "newline.mod"; });
    EXPECT_TRUE(got == expected);
    EXPECT_EQ(place.members_left(), Strings{});
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

TEST(Pack, AddingKeepsTheSources) {
  if (!have_tool("arj")) GTEST_SKIP() << missing_tools({"arj"});
  Place place(Files{{"Song.mod", "song"}});
  const ProgramRun run = place.run("ARJ.EXE", {"a", "MODS/SONGS", kSources});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(tree(place / "mods"), Strings{"SONGS.ARJ"});
  EXPECT_EQ(place.members_left(), Strings{"Song.mod"});
}

TEST(Pack, TheCommentComesFromTheCommandLine) {
  const std::string missing = missing_tools({"arj", "zip", "unzip"});
  if (!missing.empty()) GTEST_SKIP() << missing;
  {
    Place place(Files{{"Song.mod", "song"}});
    write_text(place / "comment.txt", "Stamped by plix\r\n");
    const ProgramRun run = place.run("ARJ.EXE", {"m", "MODS/SONGS", kSources, "-jm", "-m1", "-e", "-y", "-zCOMMENT.TXT"});
    EXPECT_EQ(run.code, 0) << run.out;
    std::string listing;
    EXPECT_EQ(run_tool_in(place.root(), {"arj", "l", place / "mods/SONGS.ARJ"}, &listing), 0);
    EXPECT_NE(listing.find("Stamped by plix"), std::string::npos) << listing;
  }
  {
    Place place(Files{{"Song.mod", "song"}});
    const ProgramRun run = place.run("PKZIP.EXE", {"-m", "MODS/SONGS", kSources, "-z"}, {.input = "Stamped by plix\n"});
    EXPECT_EQ(run.code, 0) << run.out;
    std::string comment;
    EXPECT_EQ(run_tool_in(place.root(), {"unzip", "-z", place / "mods/SONGS.ZIP"}, &comment), 0);
    EXPECT_NE(comment.find("Stamped by plix"), std::string::npos) << comment;
  }
}

TEST(Pack, NewNamesAreMadeAsThePlatformMakesThem) {
  if (!have_tool("zip")) GTEST_SKIP() << missing_tools({"zip"});
  const struct {
    Files in_mods;
    std::string name;
    Strings after;
  } table[] = {
      {{}, "MODS/SONGS", {"SONGS.ZIP"}},
      {{}, "MODS/songs", {"SONGS.ZIP"}},
      {{{"Ballz Song.mod", "x"}}, "MODS/BALLZS~1", {"Ballz Song.mod", "Ballz Song.zip"}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    Place place(Files{{"Song.mod", "song"}});
    write_files(place / "mods", row.in_mods);
    const ProgramRun run = place.run("PKZIP.EXE", {"-m", row.name, kSources});
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(tree(place / "mods"), row.after);
  }
}

TEST(Pack, FailuresLeaveTheSourcesAndNoArchive) {
  const Files one = {{"Song.mod", "song"}};
  const struct {
    const char* program;
    Strings tail;
    Files members;
    Files in_mods;  // there before
    int code;
  } table[] = {
      // The new archive's name is taken, in any letter case.
      {"ARJ.EXE", {"m", "MODS/SONGS", kSources}, one, {{"songs.arj", "old"}}, 6},
      {"PKZIP.EXE", {"-m", "MODS/SONGS", kSources}, one, {{"SONGS.ZIP", "old"}}, 15},
      {"LHA.EXE", {"m", "-a", "MODS/SONGS", kSources}, one, {{"Songs.Lzh", "old"}}, 2},
      // Nothing to pack.
      {"ARJ.EXE", {"m", "MODS/SONGS", kSources}, {}, {}, 1},
      {"PKZIP.EXE", {"-m", "MODS/SONGS", kSources}, {}, {}, 12},
      {"LHA.EXE", {"m", "-a", "MODS/SONGS", kSources}, {}, {}, 1},
      // No comment file, no directory for the archive, bad parameters.
      {"ARJ.EXE", {"m", "MODS/SONGS", kSources, "-zNOPE.TXT"}, one, {}, 6},
      {"ARJ.EXE", {"m", "NOWHERE/SONGS", kSources}, one, {}, 2},
      {"PKZIP.EXE", {"-m", "NOWHERE/SONGS", kSources}, one, {}, 15},
      {"ARJ.EXE", {"m", "MODS/SONGS", kSources, "-hcX"}, one, {}, 7},
      {"ARJ.EXE", {"m", "MODS/SONGS", kSources, kSources}, one, {}, 7},
      {"PKZIP.EXE", {"-d", "MODS/SONGS", kSources}, one, {}, 16},
      {"LHA.EXE", {"m", "-z", "MODS/SONGS", kSources}, one, {}, 2},
      // jlha cannot keep a name beyond ASCII: the read-back sees it.
      {"LHA.EXE", {"m", "-a", "MODS/SONGS", kSources}, {{"S\xc3\xb6ng.mod", "song"}}, {}, 2},
      // No Debian tool packs RAR.
      {"RAR.EXE", {"mc", "-m5", "-ep", "-y", "MODS/SONGS", kSources, "=COMMENT.TXT"}, one, {}, 7},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(std::string(row.program) + " " + std::to_string(row.code));
    Place place(row.members);
    write_files(place / "mods", row.in_mods);
    const Strings mods_before = tree(place / "mods");
    const std::map<std::string, std::string> work_before = digests(place / kWork);
    const ProgramRun run = place.run(row.program, row.tail);
    EXPECT_EQ(run.code, row.code) << run.out;
    EXPECT_EQ(tree(place / "mods"), mods_before);
    for (const auto& [name, content] : row.in_mods) EXPECT_EQ(read_text(place / ("mods/" + name)), content);
    EXPECT_EQ(digests(place / kWork), work_before);
    EXPECT_EQ(tree(place / kWork).size(), row.members.size() + 3);  // no private directory left
  }
}

}  // namespace
}  // namespace plix::archivers
