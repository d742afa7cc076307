#include "run/program_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/test_host.h"

namespace plix::testing {
namespace {

class ProgramSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"arc", "dos", "util"}) ASSERT_EQ(mkdir(box.path(d).c_str(), 0755), 0);
  }
  bool search(const std::string& utils, const std::string& path, std::string* prefix) {
    return find_program(box.fs, "ARJ.EXE", utils, path, prefix, 67);
  }
  Sandbox box;
};

TEST_F(ProgramSearch, CurrentDirectoryFirstAndPrefixLeftAlone) {
  write_text(box.path("arj.exe"), "");
  write_text(box.path("arc/ARJ.EXE"), "");
  std::string prefix = "untouched";
  EXPECT_TRUE(search("ARC\\", "ARC", &prefix));
  EXPECT_EQ(prefix, "untouched");
}

TEST_F(ProgramSearch, ArchiverDirectoryAsWritten) {
  write_text(box.path("arc/ARJ.EXE"), "");
  std::string prefix;
  EXPECT_TRUE(search("ARC\\", "", &prefix));
  EXPECT_EQ(prefix, "ARC\\");
  prefix.clear();
  // Without its final backslash it names ARCARJ.EXE.
  EXPECT_FALSE(search("ARC", "", &prefix));
  EXPECT_TRUE(search("ARC", "DOS;ARC", &prefix));
  EXPECT_EQ(prefix, "ARC\\");
}

TEST_F(ProgramSearch, PathElementsLeftToRight) {
  write_text(box.path("util/ARJ.EXE"), "");
  write_text(box.path("arc/ARJ.EXE"), "");
  struct Case {
    std::string path;
    bool found;
    std::string prefix;
  };
  const std::vector<Case> cases = {
      {"DOS;UTIL", true, "UTIL\\"},        // the last element needs no semicolon
      {"DOS\\;UTIL;ARC", true, "UTIL\\"},  // no second backslash, first hit wins
      {"DOS;;UTIL", true, "UTIL\\"},       // the empty element is the root: not there
      {"DOS;;", false, ""},                // a doubled semicolon at the end stops
      {";", false, ""},
      {"", false, ""},
      {box.dir.path() + "/arc/", true, box.dir.path() + "/arc/\\"},
  };
  for (const Case& c : cases) {
    std::string prefix;
    EXPECT_EQ(search("", c.path, &prefix), c.found) << c.path;
    EXPECT_EQ(prefix, c.prefix) << c.path;
  }
}

TEST_F(ProgramSearch, ReadOnlyCountsDirectoryDoesNot) {
  ASSERT_EQ(mkdir(box.path("ARJ.EXE").c_str(), 0755), 0);
  write_text(box.path("dos/ARJ.EXE"), "");
  chmod(box.path("dos/ARJ.EXE").c_str(), 0444);
  std::string prefix;
  EXPECT_TRUE(search("", "DOS", &prefix));
  EXPECT_EQ(prefix, "DOS\\");
}

TEST_F(ProgramSearch, PrefixCutToTheLimit) {
  const std::string deep = std::string(40, 'd') + "/" + std::string(40, 'e');
  ASSERT_EQ(mkdir(box.path(deep.substr(0, 40)).c_str(), 0755), 0);
  ASSERT_EQ(mkdir(box.path(deep).c_str(), 0755), 0);
  write_text(box.path(deep + "/ARJ.EXE"), "");
  std::string prefix;
  EXPECT_TRUE(search("", deep, &prefix));
  EXPECT_EQ(prefix, (deep + "\\").substr(0, 67));
}

TEST_F(ProgramSearch, ALongPathIsSearchedWhole) {
  const std::string deep = std::string(40, 'd') + "/" + std::string(40, 'e');
  ASSERT_EQ(mkdir(box.path(deep.substr(0, 40)).c_str(), 0755), 0);
  ASSERT_EQ(mkdir(box.path(deep).c_str(), 0755), 0);
  write_text(box.path(deep + "/ARJ.EXE"), "");
  // The program's directory lies beyond the first 255 characters of PATH.
  std::string path;
  for (int i = 0; i < 30; ++i) path += "/nonexistent-" + std::to_string(i) + ";";
  ASSERT_GT(path.size(), 255u);
  path += box.path(deep);
  std::string prefix;
  EXPECT_TRUE(find_program(box.fs, "ARJ.EXE", "", path, &prefix, kHostPathMax));
  EXPECT_EQ(prefix, box.path(deep) + "\\");
}

TEST_F(ProgramSearch, InstalledFoldersLastAndOnlyWithoutUtils) {
  const std::string installed = box.path("none") + "/:" + box.path("arc") + "/";
  write_text(box.path("arc/ARJ.EXE"), "");
  std::string prefix;
  EXPECT_TRUE(find_archiver(box.fs, "ARJ.EXE", "", "DOS", installed, &prefix, kHostPathMax));
  EXPECT_EQ(prefix, box.path("arc") + "/");
  // PATH comes first.
  write_text(box.path("util/ARJ.EXE"), "");
  EXPECT_TRUE(find_archiver(box.fs, "ARJ.EXE", "", box.path("util"), installed, &prefix, kHostPathMax));
  EXPECT_EQ(prefix, box.path("util") + "\\");
  // A folder the configuration names is the user's choice: no fallback.
  prefix.clear();
  EXPECT_FALSE(find_archiver(box.fs, "ARJ.EXE", "DOS\\", "", installed, &prefix, kHostPathMax));
  EXPECT_EQ(prefix, "");
  EXPECT_FALSE(find_archiver(box.fs, "ARJ.EXE", "", "", "", &prefix, kHostPathMax));
}

// A program plix runs is never taken from the current directory, nor from
// a PATH element that names a folder from it (an unpacked download may
// carry an archiver of that name): only from UTILS, absolute PATH
// elements and the installed folders.
TEST_F(ProgramSearch, ArchiversNeverFromTheCurrentDirectoryOrARelativePathElement) {
  write_text(box.path("pkunzip.exe"), "");
  write_text(box.path("util/PKUNZIP.EXE"), "");
  write_text(box.path("arc/PKUNZIP.EXE"), "");
  struct Case {
    std::string utils;
    std::string path;
    bool found;
    std::string prefix;
  };
  const std::vector<Case> cases = {
      {"", "", false, ""},
      {"", ";", false, ""},
      {"", "UTIL", false, ""},
      {"", ".;UTIL\\;;", false, ""},
      {"", "C:UTIL", false, ""},
      {"", "UTIL;" + box.path("arc"), true, box.path("arc") + "\\"},
      {"", "C:" + box.path("arc"), true, "C:" + box.path("arc") + "\\"},
      {"UTIL\\", "", true, "UTIL\\"},  // named in PLIX.CFG: the user's choice
  };
  for (const Case& c : cases) {
    std::string prefix = "untouched";
    EXPECT_EQ(find_archiver(box.fs, "PKUNZIP.EXE", c.utils, c.path, "", &prefix, kHostPathMax), c.found) << c.path;
    if (c.found) {
      EXPECT_EQ(prefix, c.prefix) << c.path;
    }
  }
  // The configuration file is still looked for in the current directory first.
  std::string prefix;
  EXPECT_TRUE(find_program(box.fs, "PKUNZIP.EXE", "", "", &prefix, kHostPathMax));
  EXPECT_EQ(prefix, "");
}

}  // namespace
}  // namespace plix::testing
