/*
 * Checks the file handling beneath the archivers against real temporary directories: moving
 * unpacked files into one flat target, removing trees, private directories, renames and links that
 * replace nothing, and telling a full disk from a tool's words. Most tests lay out files with
 * write_files, call one function and compare the result with tree or contents. Functions that can
 * fail give 0 or an errno value, which the tests compare directly.
 */
#include "archivers/host_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "archivers/archiver_support.h"
#include "support/test_host.h"

namespace plix::archivers {
namespace {

using plix::testing::TempDir;
using plix::testing::exists;
using plix::testing::read_text;
using plix::testing::write_text;
using namespace plix::testing::archivers;
using Strings = std::vector<std::string>;

// Meant for a flat directory of regular files, as the names tree gives for links and directories
// are not paths that can be read.
std::map<std::string, std::string> contents(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const std::string& name : tree(dir)) out[name] = read_text(dir + "/" + name);
  return out;
}

TEST(Flatten, NumbersNamesTakenAndNeverReplaces) {
  // In the first row "a-2.mod" belongs to a member of that name, so the two other files named
  // a.mod become a-3 and a-4, which makes 2 renamed. The number goes before the last extension, as
  // in "tune.tar-2.gz", and a leading dot starts no extension: ".hidden" becomes ".hidden-2".
  const struct {
    Files members;
    Files already;  // in the target before
    std::map<std::string, std::string> after;
    int renamed;
  } table[] = {
      {{{"a.mod", "top"}, {"x/a.mod", "x"}, {"y/z/a.mod", "yz"}, {"a-2.mod", "own"}},
       {},
       {{"a.mod", "top"}, {"a-2.mod", "own"}, {"a-3.mod", "x"}, {"a-4.mod", "yz"}},
       2},
      {{{"keep.mod", "member"}}, {{"keep.mod", "was there"}}, {{"keep.mod", "was there"}, {"keep-2.mod", "member"}}, 1},
      {{{".hidden", "1"}, {"d/.hidden", "2"}, {"README", "3"}, {"d/README", "4"}},
       {},
       {{".hidden", "1"}, {".hidden-2", "2"}, {"README", "3"}, {"README-2", "4"}},
       2},
      {{{"tune.tar.gz", "1"}, {"d/tune.tar.gz", "2"}}, {}, {{"tune.tar.gz", "1"}, {"tune.tar-2.gz", "2"}}, 1},
  };
  for (const auto& row : table) {
    TempDir target;
    TempDir work;
    write_files(work.path(), row.members);
    write_files(target.path(), row.already);
    Placed placed;
    // An empty list of masks selects every member.
    ASSERT_EQ(flatten(work.path(), target.path(), {}, 0644, &placed), 0);
    EXPECT_EQ(contents(target.path()), row.after);
    EXPECT_EQ(placed.renamed, row.renamed);
    EXPECT_EQ(placed.dropped, 0);
    // tree ends a directory's name with a slash, so any other last character means a file was left
    // in the work directory.
    for (const std::string& left : tree(work.path())) EXPECT_EQ(left.back(), '/') << left;  // only directories stay
  }
}

TEST(Flatten, LeavesLinksAndDevicesBehind) {
  TempDir outside;
  write_text(outside / "secret.txt", "secret");
  TempDir target;
  TempDir work;
  write_files(work.path(), {{"good.mod", "good"}, {"pair1.mod", "shared"}});
  ASSERT_EQ(::symlink((outside / "secret.txt").c_str(), (work / "link.mod").c_str()), 0);
  ASSERT_EQ(::symlink(outside.path().c_str(), (work / "dirlink").c_str()), 0);
  ASSERT_EQ(::mkfifo((work / "fifo.mod").c_str(), 0644), 0);
  // A second hard link raises the link count of pair1.mod to 2, and neither name is then taken
  // over.
  ASSERT_EQ(::link((work / "pair1.mod").c_str(), (work / "pair2.mod").c_str()), 0);
  Placed placed;
  ASSERT_EQ(flatten(work.path(), target.path(), {}, 0644, &placed), 0);
  EXPECT_EQ(tree(target.path()), Strings{"good.mod"});
  // The five are link.mod, dirlink, fifo.mod, pair1.mod and pair2.mod; both names of the
  // hard-linked file count.
  EXPECT_EQ(placed.dropped, 5);
  EXPECT_EQ(tree(outside.path()), Strings{"secret.txt"});
  EXPECT_EQ(read_text(outside / "secret.txt"), "secret");
}

TEST(Flatten, MasksSelectAndModesAreSet) {
  TempDir target;
  TempDir work;
  write_files(work.path(), {{"A.MOD", "a"}, {"b.mod", "b"}, {"c.xm", "c"}});
  ::chmod((work / "A.MOD").c_str(), 04700);
  Placed placed;
  // The mask matches in any case, so "*.MOD" also takes b.mod and leaves c.xm as the one
  // unselected.
  ASSERT_EQ(flatten(work.path(), target.path(), {"*.MOD"}, 0640, &placed), 0);
  EXPECT_EQ(tree(target.path()), (Strings{"A.MOD", "b.mod"}));
  EXPECT_EQ(placed.unselected, 1);
  struct stat st;
  ASSERT_EQ(::stat((target / "A.MOD").c_str(), &st), 0);
  // The mask 07777 takes in the set-user-ID bit that A.MOD had with 04700, so the check fails if
  // that bit survives the move.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The modes are taken away from the inside out: once "locked" has mode 0, an ordinary user can no
// longer reach "deep" to change it.
TEST(Flatten, ReadsDirectoriesOfAnyMode) {
  TempDir target;
  TempDir work;
  write_files(work.path(), {{"locked/deep/x.mod", "x"}});
  ::chmod((work / "locked/deep").c_str(), 0);
  ::chmod((work / "locked").c_str(), 0);
  Placed placed;
  ASSERT_EQ(flatten(work.path(), target.path(), {}, 0644, &placed), 0);
  EXPECT_EQ(tree(target.path()), Strings{"x.mod"});
}

// One link leads to a directory, the other to a file. Both have to go with the tree while their
// targets stay, and "sub" with mode 0 must still be emptied.
TEST(RemoveTree, NeverFollowsALink) {
  TempDir outside;
  write_text(outside / "keep.txt", "keep");
  TempDir base;
  write_files(base.path(), {{"tree/sub/a", "a"}, {"tree/b", "b"}});
  ASSERT_EQ(::symlink(outside.path().c_str(), (base / "tree/sub/out").c_str()), 0);
  ASSERT_EQ(::symlink((outside / "keep.txt").c_str(), (base / "tree/keep.txt").c_str()), 0);
  ::chmod((base / "tree/sub").c_str(), 0);
  EXPECT_EQ(remove_tree(base / "tree"), 0);
  EXPECT_FALSE(exists(base / "tree"));
  EXPECT_EQ(read_text(outside / "keep.txt"), "keep");
}

TEST(PrivateDir, IsMadeFreshAndGoesWithAllItHolds) {
  TempDir parent;
  std::string path;
  {
    PrivateDir dir;
    ASSERT_EQ(dir.make_in(parent.path()), 0);
    // Kept outside the block, since dir and its path are gone when the check after it runs.
    path = dir.path();
    EXPECT_EQ(path.rfind(parent.path() + "/.plix-", 0), 0u);
    write_files(path, {{"x/y", "1"}});
  }
  EXPECT_FALSE(exists(path));
  PrivateDir nowhere;
  // A missing parent is an error and is not created.
  EXPECT_EQ(nowhere.make_in(parent / "missing"), ENOENT);
}

TEST(RenameNoReplace, FailsOnAnExistingName) {
  TempDir dir;
  write_text(dir / "a", "a");
  write_text(dir / "b", "b");
  // A plain rename would replace "b" without a word; here the call has to fail and leave both
  // files as they were.
  EXPECT_EQ(rename_no_replace(dir / "a", dir / "b"), EEXIST);
  EXPECT_EQ(read_text(dir / "b"), "b");
  EXPECT_EQ(rename_no_replace(dir / "a", dir / "c"), 0);
  EXPECT_EQ(tree(dir.path()), (Strings{"b", "c"}));
}

// Just the content is compared, so the test holds whether a link or a copy was made. A name
// already taken gives EEXIST and keeps its content.
TEST(LinkOrCopy, GivesASecondNameOnly) {
  TempDir dir;
  write_text(dir / "a", "content");
  write_text(dir / "b", "other");
  EXPECT_EQ(link_or_copy(dir / "a", dir / "c"), 0);
  EXPECT_EQ(read_text(dir / "c"), "content");
  EXPECT_EQ(link_or_copy(dir / "a", dir / "b"), EEXIST);
  EXPECT_EQ(read_text(dir / "b"), "other");
  EXPECT_EQ(link_or_copy(dir / "missing", dir / "d"), ENOENT);
}

TEST(OutOfSpace, IsToldByTheToolsWords) {
  TempDir dir;
  // The words come from strerror, so the test follows the wording of the C library it runs with. A
  // full disk and a used-up quota both count, a CRC error does not.
  EXPECT_TRUE(out_of_space(dir.path(), std::string("write error: ") + std::strerror(ENOSPC) + "\n"));
  EXPECT_TRUE(out_of_space(dir.path(), std::strerror(EDQUOT)));
  EXPECT_FALSE(out_of_space(dir.path(), "CRC error in a.mod\n"));
}

TEST(Absolute, KeepsAbsolutePathsAndAnchorsRelativeOnes) {
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(absolute("/x/y"), "/x/y");
  EXPECT_EQ(absolute("a/b"), std::string(cwd) + "/a/b");
  // An empty path and "." both give the directory itself, without a slash or dot at the end.
  EXPECT_EQ(absolute(""), cwd);
  EXPECT_EQ(absolute("."), cwd);
}

}  // namespace
}  // namespace plix::archivers
