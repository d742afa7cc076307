// Looked-up spellings stay right while the directory changes under the
// program, by its own hand or another's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/file_system_posix.h"
#include "support/test_host.h"

namespace plix::testing {
namespace {

TEST(PosixDirectoryListing, FollowsChangesMadeOutsideTheProgram) {
  TempDir dir;
  write_text(dir / "song.mod", "a");
  const std::string dos = dir.path() + "/SONG.MOD";
  EXPECT_EQ(resolve_dos_path(dos).name, "song.mod");
  ASSERT_EQ(std::rename((dir / "song.mod").c_str(), (dir / "Song.mod").c_str()), 0);
  EXPECT_EQ(resolve_dos_path(dos).name, "Song.mod");
  write_text(dir / "new.mod", "b");
  const HostPath added = resolve_dos_path(dir.path() + "/NEW.MOD");
  EXPECT_TRUE(added.found);
  EXPECT_EQ(added.name, "new.mod");
  ASSERT_EQ(unlink((dir / "Song.mod").c_str()), 0);
  EXPECT_FALSE(resolve_dos_path(dos).found);
}

TEST(PosixDirectoryListing, FollowsTheProgramsOwnChanges) {
  TempDir dir;
  write_text(dir / "b.mod", "b");
  PosixFileSystem fs;
  const std::string d = dir.path() + "/";
  EXPECT_TRUE(resolve_dos_path(d + "B.MOD").found);
  Handle h = kNoHandle;
  ASSERT_EQ(fs.create(d + "plix$$$.tmp", &h), 0);
  fs.close(h);
  EXPECT_EQ(resolve_dos_path(d + "plix$$$.tmp").name, "PLIX$$$.TMP");
  ASSERT_EQ(fs.take_place(d + "PLIX$$$.TMP", d + "B.XM", d + "B.MOD"), 0);
  EXPECT_EQ(resolve_dos_path(d + "B.XM").name, "b.xm");
  EXPECT_FALSE(resolve_dos_path(d + "PLIX$$$.TMP").found);
  ASSERT_EQ(fs.remove(d + "B.MOD"), 0);
  EXPECT_FALSE(resolve_dos_path(d + "B.MOD").found);
  // A second spelling of a removed name comes back into view.
  write_text(dir / "C.MOD", "1");
  write_text(dir / "c.mod", "2");
  EXPECT_EQ(resolve_dos_path(d + "c.MOD").name, "C.MOD");
  ASSERT_EQ(fs.remove(d + "C.MOD"), 0);
  EXPECT_EQ(resolve_dos_path(d + "c.MOD").name, "c.mod");
}

}  // namespace
}  // namespace plix::testing
