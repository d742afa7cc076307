// Looked-up spellings stay right while the directory changes under the
// program, by its own hand or another's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "platform/file_system_posix.h"
#include "platform/host_names_posix.h"
#include "support/test_host.h"

namespace plix::testing {
namespace {

TEST(PosixDirectoryListing, FollowsChangesMadeOutsideTheProgram) {
  TempDir dir;
  HostNames names;
  write_text(dir / "song.mod", "a");
  const std::string dos = dir.path() + "/SONG.MOD";
  EXPECT_EQ(names.resolve(dos).name, "song.mod");
  ASSERT_EQ(std::rename((dir / "song.mod").c_str(), (dir / "Song.mod").c_str()), 0);
  EXPECT_EQ(names.resolve(dos).name, "Song.mod");
  write_text(dir / "new.mod", "b");
  const HostPath added = names.resolve(dir.path() + "/NEW.MOD");
  EXPECT_TRUE(added.found);
  EXPECT_EQ(added.name, "new.mod");
  ASSERT_EQ(unlink((dir / "Song.mod").c_str()), 0);
  EXPECT_FALSE(names.resolve(dos).found);
}

TEST(PosixDirectoryListing, FollowsTheProgramsOwnChanges) {
  TempDir dir;
  write_text(dir / "b.mod", "b");
  HostNames names;
  PosixFileSystem fs{names};
  const std::string d = dir.path() + "/";
  EXPECT_TRUE(names.resolve(d + "B.MOD").found);
  Handle h = kNoHandle;
  ASSERT_EQ(fs.create(d + "plix$$$.tmp", &h), 0);
  fs.close(h);
  EXPECT_EQ(names.resolve(d + "plix$$$.tmp").name, "PLIX$$$.TMP");
  ASSERT_EQ(fs.take_place(d + "PLIX$$$.TMP", d + "B.XM", d + "B.MOD"), 0);
  EXPECT_EQ(names.resolve(d + "B.XM").name, "b.xm");
  EXPECT_FALSE(names.resolve(d + "PLIX$$$.TMP").found);
  ASSERT_EQ(fs.remove(d + "B.MOD"), 0);
  EXPECT_FALSE(names.resolve(d + "B.MOD").found);
  // A second spelling of a removed name comes back into view.
  write_text(dir / "C.MOD", "1");
  write_text(dir / "c.mod", "2");
  EXPECT_EQ(names.resolve(d + "c.MOD").name, "C.MOD");
  ASSERT_EQ(fs.remove(d + "C.MOD"), 0);
  EXPECT_EQ(names.resolve(d + "c.MOD").name, "c.mod");
}

// Host name -> DOS name of every file the search shows under an alias.
std::map<std::string, std::string> aliases(PosixFileSystem& fs, const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const DirEntry& e : fs.find(dir + "/*.*", kMaskEverything)) {
    if (!e.long_name.empty()) out[e.long_name] = e.name;
  }
  return out;
}

TEST(PosixDirectoryListing, AliasesStayForTheWholeRun) {
  TempDir dir;
  write_text(dir / "Ballz Song.xm", "1");
  write_text(dir / "Ballzsong two.mod", "2");
  HostNames names;
  PosixFileSystem fs{names};
  using Aliases = std::map<std::string, std::string>;
  EXPECT_EQ(aliases(fs, dir.path()), (Aliases{{"Ballz Song.xm", "BALLZS~1.XM"}, {"Ballzsong two.mod", "BALLZS~2.MOD"}}));
  // Outside the program one file goes and a stem that sorts first comes.
  ASSERT_EQ(unlink((dir / "Ballz Song.xm").c_str()), 0);
  write_text(dir / "Ballzs Aaa.mod", "3");
  EXPECT_EQ(aliases(fs, dir.path()), (Aliases{{"Ballzs Aaa.mod", "BALLZS~3.MOD"}, {"Ballzsong two.mod", "BALLZS~2.MOD"}}));
  // After a child process, and by the program's own hand: the stem whose
  // files are gone keeps its part (its mixed case gives an upper-case
  // extension).
  names.forget_listings();
  Handle h = kNoHandle;
  ASSERT_EQ(fs.create(dir.path() + "/BALLZS~1.BAK", &h), kDosOk);
  fs.close(h);
  EXPECT_EQ(aliases(fs, dir.path()), (Aliases{{"Ballz Song.BAK", "BALLZS~1.BAK"},
                                              {"Ballzs Aaa.mod", "BALLZS~3.MOD"},
                                              {"Ballzsong two.mod", "BALLZS~2.MOD"}}));
  EXPECT_EQ(names.resolve(dir.path() + "/BALLZS~3.MOD").name, "Ballzs Aaa.mod");
}

TEST(PosixDirectoryListing, ARealNameTakesTheAliasOverNeverTheFile) {
  TempDir dir;
  write_text(dir / "Ballz Song.xm", "long");
  HostNames names;
  PosixFileSystem fs{names};
  const std::string alias = dir.path() + "/BALLZS~1.XM";
  EXPECT_EQ(names.resolve(alias).name, "Ballz Song.xm");
  write_text(dir / "ballzs~1.txt", "short");  // made outside the program
  EXPECT_FALSE(names.resolve(alias).found);
  EXPECT_EQ(names.resolve(dir.path() + "/BALLZS~2.XM").name, "Ballz Song.xm");
  EXPECT_EQ(fs.dos_path_of(dir / "Ballz Song.xm"), fs.dos_path_of(dir.path()) + "/BALLZS~2.XM");
}

TEST(PosixDirectoryListing, ADirectoryMadeAgainHasNewAliases) {
  TempDir dir;
  HostNames names;
  PosixFileSystem fs{names};
  ASSERT_EQ(fs.make_dir(dir.path() + "/SUB"), kDosOk);
  write_text(dir / "SUB/Ballz Song.xm", "1");
  EXPECT_EQ(names.resolve(dir.path() + "/SUB/BALLZS~1.XM").name, "Ballz Song.xm");
  ASSERT_EQ(fs.remove(dir.path() + "/SUB/BALLZS~1.XM"), kDosOk);
  ASSERT_EQ(fs.remove_dir(dir.path() + "/SUB"), kDosOk);
  ASSERT_EQ(fs.make_dir(dir.path() + "/SUB"), kDosOk);
  write_text(dir / "SUB/Ballzsong two.mod", "2");
  EXPECT_EQ(names.resolve(dir.path() + "/SUB/BALLZS~1.MOD").name, "Ballzsong two.mod");
}

}  // namespace
}  // namespace plix::testing
