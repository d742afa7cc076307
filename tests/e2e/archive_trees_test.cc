// Archives come back as they were, with the binary and the real tools: the
// folders inside (two members of one name in two of them), their folder
// entries, the comment, the owner, group and mode, the names byte for byte
// and the members that are no modules, when repacked with their own kind
// and when converted; and no work folder is left in any folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "archivers/archiver_support.h"
#include "archivers/kinds.h"
#include "fixtures/module_builders.h"
#include "support/other_user.h"
#include "support/test_host.h"

namespace plix::testing {
namespace {

using archivers::Files;
using Strings = std::vector<std::string>;
using plix::archivers::ArchiveFormat;

const std::map<std::string, std::string> kPath = {{"PATH", "/usr/bin:/bin"}};
const std::string kComment = "Songs of the party\r\nCD1 and CD2 \x81\xB0\r\n";

std::string module_named(const std::string& title) {
  const fixtures::Bytes mod = fixtures::mod_named(title, {"kick", "snare"});
  return std::string(mod.begin(), mod.end());
}

bool stamped(const std::string& mod) { return mod.size() > 100 && std::memcmp(mod.data() + 20 + 30 * 2, "mark\0", 5) == 0; }

std::string needs(const Strings& tools) {
  if (access(PLIX_ARCHIVERS_DIR "PKZIP.EXE", X_OK) != 0) return "the archiver programs are not built";
  return archivers::missing_tools(tools);
}

// A collection as it comes: a folder per CD, each with its readme, two
// modules of one name, a module at the top and an empty folder.
const Files kCollection = {
    {"CD1/readme.txt", "first CD\n"},        {"CD1/track01.mod", module_named("one")},
    {"CD2/readme.txt", "second CD\n"},       {"CD2/track01.mod", module_named("two")},
    {"CD2/Extra/bonus.mod", module_named("bonus")}, {"Intro.mod", module_named("intro")},
    {"File_id.diz", archivers::noise(9000, 3)},
};
const Strings kFolders = {"CD1", "CD2", "CD2/Extra", "empty"};

// The archive's members, folders with '/', as its own headers name them.
Strings members(ArchiveFormat kind, const std::string& path) {
  std::optional<Strings> names = plix::archivers::member_names(kind, path, true);
  if (!names) return {"(unreadable)"};
  std::sort(names->begin(), names->end());
  return *names;
}

// Makes the collection's archive with the real tool in `dir`, its folders
// with their own entries (as zip -r, arj -a1 and jlha write them) or
// without (as PKZIP and arj without -a1 do), with the comment.
bool make_archive(const std::string& dir, const std::string& archive, bool entries) {
  const std::string src = dir + "/src";
  archivers::write_files(src, kCollection);
  ::mkdir((src + "/empty").c_str(), 0755);
  write_text(dir + "/comment", kComment);
  Strings argv;
  const std::string ext = archive.substr(archive.size() - 3);
  if (ext == "ZIP" || ext == "zip") {
    argv = {"zip", "-q", "-r", "-X"};
    if (!entries) argv.push_back("-D");
    argv.insert(argv.end(), {dir + "/" + archive, "."});
  } else if (ext == "ARJ" || ext == "arj") {
    argv = {"arj", "a", "-r", "-y", "-i", "-z" + dir + "/comment"};
    if (entries) argv.push_back("-a1");
    argv.insert(argv.end(), {dir + "/" + archive, "*"});
  } else {
    argv = {"jlha", "c", dir + "/" + archive, "CD1", "CD2", "Intro.mod", "File_id.diz", "empty"};
  }
  if (archivers::run_tool_in(src, argv) != 0) return false;
  // zip takes its comment on its own: byte for byte, into the end record.
  if (ext == "ZIP" || ext == "zip") {
    std::string zip = read_text(dir + "/" + archive);
    if (zip.size() < 22 || zip.compare(zip.size() - 22, 4, "PK\x05\x06") != 0) return false;
    zip[zip.size() - 2] = static_cast<char>(kComment.size());
    zip += kComment;
    write_text(dir + "/" + archive, zip);
  }
  return true;
}

std::string without_slashes(std::string name) {
  while (!name.empty() && name.back() == '/') name.pop_back();
  return name;
}

struct TreeCase {
  const char* name;
  Strings tools;
  const char* archive;
  bool entries;        // the old archive's folders have entries of their own
  const char* packer;  // PACK setting
  const char* result;
  ArchiveFormat before;
  ArchiveFormat after;
  bool keeps_comment;  // the target holds one
};

void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class ArchiveTrees : public ::testing::TestWithParam<TreeCase> {};

TEST_P(ArchiveTrees, ComeBackAsTheyWere) {
  const TreeCase& c = GetParam();
  if (const std::string missing = needs(c.tools); !missing.empty()) GTEST_SKIP() << missing;
  TempDir dir;
  ASSERT_TRUE(make_archive(dir.path(), c.archive, c.entries)) << c.archive;
  // The archive of another owner, and private to its group.
  const bool other_owner = may_become_other_users();
  if (other_owner) {
    ASSERT_EQ(::chown((dir / c.archive).c_str(), kOtherUid, kSharedGid), 0);
  }
  ASSERT_EQ(::chmod((dir / c.archive).c_str(), 0640), 0);
  const Strings before = members(c.before, dir / c.archive);
  write_text(dir / "PLIX.CFG", std::string("MOD mark\nUTILS " PLIX_ARCHIVERS_DIR "\nPACK ") + c.packer + "\n");

  const BinaryRun run = run_binary(dir.path(), {c.archive}, kPath);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("Stamping of Archive done...OK !!"), std::string::npos) << run.out;
  // Every module at any depth is stamped, shown with its path inside (at
  // the top, as a loose module is shown).
  for (const char* line : {"Processing: PLIXTMP.$$$\\CD1\\TRACK01.MOD (CD1/track01.mod)\n",
                           "Processing: PLIXTMP.$$$\\CD2\\TRACK01.MOD (CD2/track01.mod)\n",
                           "Processing: PLIXTMP.$$$\\CD2\\EXTRA\\BONUS.MOD (CD2/Extra/bonus.mod)\n",
                           "Processing: PLIXTMP.$$$\\INTRO.MOD\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  }
  ASSERT_TRUE(exists(dir / c.result)) << run.out;
  if (std::string(c.result) != c.archive) {
    EXPECT_FALSE(exists(dir / c.archive));
  }

  // The same members, folder entries included, with their paths.
  Strings after = members(c.after, dir / c.result);
  if (c.before == c.after) {
    EXPECT_EQ(after, before) << run.out;
  } else {
    Strings plain_before;
    for (const std::string& n : before) plain_before.push_back(without_slashes(n));
    for (std::string& n : after) n = without_slashes(n);
    EXPECT_EQ(after, plain_before) << run.out;
  }
  const std::optional<std::string> comment = plix::archivers::archive_comment(c.after, dir / c.result);
  if (c.keeps_comment) {
    EXPECT_EQ(comment, std::optional<std::string>(kComment));
  }

  // Owner, group and mode of the old archive.
  struct stat st {};
  ASSERT_EQ(::stat((dir / c.result).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (other_owner) {
    EXPECT_EQ(st.st_uid, kOtherUid);
    EXPECT_EQ(st.st_gid, kSharedGid);
  }

  // Unpacked by the real tool: each readme in its folder, the modules
  // stamped, the empty folder there.
  const std::string out = dir / "out";
  ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
  const std::string ext = std::string(c.result).substr(std::string(c.result).size() - 3);
  const Strings unpack = ext == "ZIP" || ext == "zip" ? Strings{"unzip", "-qq", dir / c.result}
                         : ext == "ARJ" || ext == "arj" ? Strings{"arj", "x", "-y", "-i", dir / c.result}
                                                        : Strings{"lhasa", "xq", dir / c.result};
  ASSERT_EQ(archivers::run_tool_in(out, unpack), 0);
  EXPECT_EQ(read_text(out + "/CD1/readme.txt"), "first CD\n");
  EXPECT_EQ(read_text(out + "/CD2/readme.txt"), "second CD\n");
  EXPECT_EQ(archivers::digest(read_text(out + "/File_id.diz")), archivers::digest(archivers::noise(9000, 3)));
  for (const char* module : {"CD1/track01.mod", "CD2/track01.mod", "CD2/Extra/bonus.mod", "Intro.mod"}) {
    EXPECT_TRUE(stamped(read_text(out + "/" + module))) << module;
  }
  // The empty folder, where the old archive held it.
  struct stat empty {};
  EXPECT_EQ(::stat((out + "/empty").c_str(), &empty) == 0 && S_ISDIR(empty.st_mode),
            std::find(before.begin(), before.end(), "empty/") != before.end());

  // Nothing of the work is left.
  Strings expected = {"PLIX.CFG", "comment", "out", c.result, "src"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir.names(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ArchiveTrees,
    ::testing::Values(
        TreeCase{"zip_same", {"zip", "unzip"}, "Songs.zip", true, "SAME", "Songs.zip", ArchiveFormat::kZip,
                 ArchiveFormat::kZip, true},
        TreeCase{"zip_without_folder_entries_same", {"zip", "unzip"}, "Songs.zip", false, "SAME", "Songs.zip",
                 ArchiveFormat::kZip, ArchiveFormat::kZip, true},
        TreeCase{"zip_to_arj", {"zip", "unzip", "arj"}, "Songs.zip", true, "ARJ", "Songs.arj", ArchiveFormat::kZip,
                 ArchiveFormat::kArj, true},
        TreeCase{"arj_same", {"arj"}, "SONGS.ARJ", true, "SAME", "SONGS.ARJ", ArchiveFormat::kArj, ArchiveFormat::kArj,
                 true},
        TreeCase{"arj_without_folder_entries_same", {"arj"}, "SONGS.ARJ", false, "SAME", "SONGS.ARJ",
                 ArchiveFormat::kArj, ArchiveFormat::kArj, true},
        TreeCase{"arj_to_zip", {"arj", "zip", "unzip"}, "SONGS.ARJ", true, "ZIP", "SONGS.ZIP", ArchiveFormat::kArj,
                 ArchiveFormat::kZip, true},
        TreeCase{"lzh_same", {"jlha", "lhasa"}, "Songs.lzh", true, "SAME", "Songs.lzh", ArchiveFormat::kLzh,
                 ArchiveFormat::kLzh, false},
        TreeCase{"zip_to_lzh", {"zip", "unzip", "jlha", "lhasa"}, "Songs.zip", true, "LHA", "Songs.lzh",
                 ArchiveFormat::kZip, ArchiveFormat::kLzh, false}),
    [](const ::testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

// Names as DOS wrote them: a ZIP made on DOS with a code-page-437 name and
// an LZH of DOS with names in capitals come back with the very same bytes,
// and no "./" comes in front of an LZH name.
TEST(ArchiveNames, StayByteForByte) {
  if (const std::string missing = needs({"zip", "unzip", "jlha", "lhasa"}); !missing.empty()) GTEST_SKIP() << missing;
  using archivers::Member;
  const std::string mod = module_named("dos");
  const struct {
    const char* archive;
    ArchiveFormat kind;
    std::string bytes;
  } table[] = {
      {"DOS.ZIP", ArchiveFormat::kZip, archivers::build_dos_zip({{"M\x81SIK.MOD", mod}, {"\xC9\xCD\xBB.TXT", "box"},
                                                              {"\xDA\xC4\xBF.TXT", "other box"}})},
      {"DOS.LZH", ArchiveFormat::kLzh, archivers::build_lzh({{"SONG.MOD", mod}, {"README.TXT", "read me"}})},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.archive);
    TempDir dir;
    write_text(dir / row.archive, row.bytes);
    write_text(dir / "PLIX.CFG", "MOD mark\nUTILS " PLIX_ARCHIVERS_DIR "\nPACK SAME\n");
    const Strings before = members(row.kind, dir / row.archive);
    const BinaryRun run = run_binary(dir.path(), {row.archive}, kPath);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("Stamping of Archive done...OK !!"), std::string::npos) << run.out;
    EXPECT_EQ(members(row.kind, dir / row.archive), before);
    const std::string after = read_text(dir / row.archive);
    EXPECT_EQ(after.find(".\xFF"), std::string::npos) << "a ./ in front of a name";
  }
}

// Archives in several folders, named from the current one: each folder's
// own work names are used, and none is left in any folder.
TEST(ArchiveWorkFolders, EachBesideItsArchiveAndNoneLeft) {
  if (const std::string missing = needs({"zip", "unzip", "arj"}); !missing.empty()) GTEST_SKIP() << missing;
  TempDir dir;
  for (const char* sub : {"one", "two"}) {
    ASSERT_EQ(::mkdir((dir / sub).c_str(), 0755), 0);
    ASSERT_TRUE(archivers::make_zip(dir / (std::string(sub) + "/SONGS.ZIP"),
                                    {{"SONG.MOD", module_named(sub)}, {"NOISE.BIN", archivers::noise(9000)}}));
  }
  ASSERT_TRUE(archivers::make_arj(dir / "two/MORE.ARJ",
                                  {{"TUNE.MOD", module_named("more")}, {"NOISE.BIN", archivers::noise(9000)}}));
  write_text(dir / "PLIX.CFG", "MOD mark\nUTILS " PLIX_ARCHIVERS_DIR "\nPACK SAME\n");
  const BinaryRun run = run_binary(dir.path(), {"one/SONGS.ZIP", "two/*.*"}, kPath);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("Processing: ONE/PLIXTMP.$$$\\SONG.MOD"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Processing: TWO/PLIXTMP.$$$\\SONG.MOD"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Processing: TWO/PLIXTMP.$$$\\TUNE.MOD"), std::string::npos) << run.out;
  EXPECT_EQ(archivers::tree(dir.path()),
            (Strings{"PLIX.CFG", "one/", "one/SONGS.ZIP", "two/", "two/MORE.ARJ", "two/SONGS.ZIP"}));
}

}  // namespace
}  // namespace plix::testing
