#include "platform/file_system_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/dos_names.h"
#include "scratch.h"

namespace plix {
namespace {

using testing::CurrentDir;
using testing::Scratch;

// Everything a handle reads from the start.
std::string read_all(FileSystem& fs, Handle h) {
  std::string out;
  char buf[256];
  size_t got = 0;
  while (fs.read(h, buf, sizeof buf, &got) == kDosOk && got > 0) out.append(buf, got);
  return out;
}

// The content of `path` seen through open_read, or the error as "#n".
std::string content(FileSystem& fs, const std::string& path) {
  Handle h = kNoHandle;
  if (int e = fs.open_read(path, &h)) return "#" + std::to_string(e);
  std::string out = read_all(fs, h);
  fs.close(h);
  return out;
}

int write_file(FileSystem& fs, const std::string& path, const std::string& text) {
  Handle h = kNoHandle;
  if (int e = fs.create(path, &h)) return e;
  size_t put = 0;
  const int e = fs.write(h, text.data(), text.size(), &put);
  fs.close(h);
  return e;
}

std::vector<std::string> names(const std::vector<DirEntry>& entries) {
  std::vector<std::string> out;
  for (const DirEntry& e : entries) out.push_back(e.name);
  return out;
}

class PosixFileSystemTest : public ::testing::Test {
 protected:
  Scratch dir;
  PosixFileSystem fs;
};

TEST(PosixDosError, MapsHostErrors) {
  const std::pair<int, int> table[] = {
      {ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4},   {ENFILE, 4},    {EACCES, 5}, {EPERM, 5},
      {EROFS, 5},  {EEXIST, 5},  {EISDIR, 5},   {ENOTEMPTY, 5}, {EBUSY, 5},  {EBADF, 6},
      {ENOMEM, 8}, {EXDEV, 17},  {ENOSPC, 101}, {EIO, 5},       {ELOOP, 5},  {ENAMETOOLONG, 5},
  };
  for (const auto& [host, dos] : table) EXPECT_EQ(dos_error(host), dos) << host;
}

struct ResolveCase {
  const char* asked;     // below the test directory, '/' between components
  const char* expected;  // content of the file it reaches, or "#error"
};

void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.asked; }

class PosixFsResolve : public PosixFileSystemTest, public ::testing::WithParamInterface<ResolveCase> {};

TEST_P(PosixFsResolve, FindsTheHostSpelling) {
  dir.write("Song.mod", "Song");
  dir.write("song.mod", "song");
  dir.write("sONG.mod", "sONG");
  dir.mkdir("Music");
  dir.write("Music/Tune.xm", "tune");
  dir.write("Music/readme", "readme");
  const std::string asked = GetParam().asked;
  EXPECT_EQ(content(fs, dir.path(asked)), GetParam().expected) << asked;
  // The same with backslashes, a drive prefix, and from inside the directory.
  EXPECT_EQ(content(fs, dir.dos(asked)), GetParam().expected) << dir.dos(asked);
  CurrentDir in(dir.root());
  EXPECT_EQ(content(fs, asked), GetParam().expected) << asked;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PosixFsResolve,
    ::testing::Values(ResolveCase{"song.mod", "song"},   // exact spelling wins
                      ResolveCase{"sONG.mod", "sONG"}, ResolveCase{"Song.mod", "Song"},
                      ResolveCase{"SONG.MOD", "Song"},   // else the first in byte order
                      ResolveCase{"song.MOD", "Song"}, ResolveCase{"MUSIC/TUNE.XM", "tune"},
                      ResolveCase{"music/tune.XM", "tune"}, ResolveCase{"MUSIC//README", "readme"},
                      ResolveCase{"MUSIC/../MUSIC/./README", "readme"},
                      ResolveCase{"NOSUCH.MOD", "#2"}, ResolveCase{"NODIR/SONG.MOD", "#2"},
                      ResolveCase{"SONG.MOD/X", "#3"}, ResolveCase{"MUSIC", "#5"}));

TEST_F(PosixFileSystemTest, LeadingSeparatorMeansTheRoot) {
  dir.write("a.txt", "root");
  CurrentDir in("/");
  std::string from_root = dir.path("A.TXT");
  for (char& c : from_root) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(from_root[0], '\\');
  EXPECT_EQ(content(fs, from_root), "root");
}

TEST_F(PosixFileSystemTest, NewNamesAreWrittenInUpperCase) {
  dir.mkdir("Music");
  dir.write("old.txt", "old");
  dir.write("Music/kept.txt", "kept");
  EXPECT_EQ(write_file(fs, dir.dos("music\\new.txt"), "new"), kDosOk);
  EXPECT_EQ(write_file(fs, dir.dos("MUSIC\\KEPT.TXT"), "rewritten"), kDosOk);
  EXPECT_EQ(fs.make_dir(dir.dos("newdir")), kDosOk);
  EXPECT_EQ(fs.rename(dir.dos("OLD.TXT"), dir.dos("renamed.txt")), kDosOk);
  EXPECT_EQ(fs.link(dir.dos("RENAMED.TXT"), dir.dos("second.txt")), kDosOk);
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"Music", "NEWDIR", "RENAMED.TXT", "SECOND.TXT"}));
  EXPECT_EQ(dir.list("Music"), (std::vector<std::string>{"NEW.TXT", "kept.txt"}));
  EXPECT_EQ(dir.read("Music/kept.txt"), "rewritten");
}

TEST_F(PosixFileSystemTest, CreatedFilesAreTheOwnersOnly) {
  const mode_t old_mask = ::umask(022);
  EXPECT_EQ(write_file(fs, dir.path("WORK.TMP"), "x"), kDosOk);
  ::umask(old_mask);
  EXPECT_EQ(dir.stat("WORK.TMP").st_mode & 0777, 0600u);
}

TEST_F(PosixFileSystemTest, CreateTruncates) {
  dir.write("WORK.TMP", "a longer content");
  EXPECT_EQ(write_file(fs, dir.path("work.tmp"), "short"), kDosOk);
  EXPECT_EQ(dir.read("WORK.TMP"), "short");
}

TEST_F(PosixFileSystemTest, ReadsAndWritesThroughHandles) {
  Handle w = kNoHandle;
  ASSERT_EQ(fs.create(dir.path("DATA.BIN"), &w), kDosOk);
  size_t put = 0;
  EXPECT_EQ(fs.write(w, "0123456789", 10, &put), kDosOk);
  EXPECT_EQ(put, 10u);
  char buf[16];
  size_t got = 99;
  EXPECT_EQ(fs.read(w, buf, 4, &got), kDosInvalidHandle);  // open for writing only
  EXPECT_EQ(fs.close(w), kDosOk);

  Handle r = kNoHandle;
  ASSERT_EQ(fs.open_read(dir.path("DATA.BIN"), &r), kDosOk);
  uint64_t n = 0;
  EXPECT_EQ(fs.size(r, &n), kDosOk);
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(fs.seek(r, 6), kDosOk);
  EXPECT_EQ(fs.read(r, buf, sizeof buf, &got), kDosOk);  // a short read is no error
  EXPECT_EQ(std::string(buf, got), "6789");
  EXPECT_EQ(fs.tell(r, &n), kDosOk);
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(fs.read(r, buf, sizeof buf, &got), kDosOk);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(fs.write(r, "x", 1, &put), kDosInvalidHandle);  // open for reading only
  EXPECT_EQ(fs.flush(r), kDosOk);
  EXPECT_EQ(fs.close(r), kDosOk);
  EXPECT_EQ(fs.close(r), kDosInvalidHandle);
  EXPECT_EQ(fs.read(r, buf, 1, &got), kDosInvalidHandle);
}

TEST_F(PosixFileSystemTest, OpeningADirectoryIsRefused) {
  dir.mkdir("SUB");
  Handle h = 7;
  EXPECT_EQ(fs.open_read(dir.path("sub"), &h), kDosAccessDenied);
  EXPECT_EQ(h, kNoHandle);
}

TEST_F(PosixFileSystemTest, RenameNeverReplaces) {
  dir.write("a.txt", "a");
  dir.write("b.txt", "b");
  EXPECT_EQ(fs.rename(dir.path("A.TXT"), dir.path("b.txt")), kDosAccessDenied);
  EXPECT_EQ(fs.rename(dir.path("A.TXT"), dir.path("B.TXT")), kDosAccessDenied);  // other case
  EXPECT_EQ(fs.rename(dir.path("A.TXT"), dir.path("a.txt")), kDosAccessDenied);  // itself
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(dir.read("b.txt"), "b");
  EXPECT_EQ(fs.rename(dir.path("NONE.TXT"), dir.path("C.TXT")), kDosFileNotFound);
}

TEST_F(PosixFileSystemTest, ReadOnlyFilesCanBeRenamedButNotDeleted) {
  dir.write("ro.txt", "r", 0444);
  EXPECT_EQ(fs.remove(dir.path("RO.TXT")), kDosAccessDenied);
  EXPECT_TRUE(dir.exists("ro.txt"));
  EXPECT_EQ(fs.rename(dir.path("RO.TXT"), dir.path("RO2.TXT")), kDosOk);
  EXPECT_TRUE(dir.exists("RO2.TXT"));
}

TEST_F(PosixFileSystemTest, Remove) {
  dir.write("gone.txt", "g");
  dir.mkdir("SUB");
  EXPECT_EQ(fs.remove(dir.path("GONE.TXT")), kDosOk);
  EXPECT_FALSE(dir.exists("gone.txt"));
  EXPECT_EQ(fs.remove(dir.path("GONE.TXT")), kDosFileNotFound);
  EXPECT_EQ(fs.remove(dir.path("SUB")), kDosAccessDenied);
  EXPECT_EQ(fs.remove_dir(dir.path("sub")), kDosOk);
  EXPECT_FALSE(dir.exists("SUB"));
}

TEST_F(PosixFileSystemTest, RemoveDirRefusesADirectoryWithFiles) {
  dir.mkdir("SUB");
  dir.write("SUB/f", "f");
  EXPECT_EQ(fs.remove_dir(dir.path("SUB")), kDosAccessDenied);
  EXPECT_EQ(fs.make_dir(dir.path("sub")), kDosAccessDenied);  // exists in another case
}

TEST_F(PosixFileSystemTest, LinkGivesASecondNameToTheSameFile) {
  dir.write("song.mod", "s");
  dir.write("taken.mod", "t");
  EXPECT_EQ(fs.link(dir.path("SONG.MOD"), dir.path("song.bak")), kDosOk);
  EXPECT_EQ(dir.stat("SONG.BAK").st_ino, dir.stat("song.mod").st_ino);
  EXPECT_EQ(fs.link(dir.path("SONG.MOD"), dir.path("TAKEN.MOD")), kDosAccessDenied);
  EXPECT_EQ(dir.read("taken.mod"), "t");
}

struct AttrCase {
  mode_t before;
  uint8_t set;
  mode_t after;
};

void PrintTo(const AttrCase& c, std::ostream* os) {
  *os << std::oct << c.before << " attr " << std::hex << int{c.set};
}

class PosixFsSetAttributes : public PosixFileSystemTest, public ::testing::WithParamInterface<AttrCase> {};

TEST_P(PosixFsSetAttributes, ChangeOnlyTheWriteBits) {
  dir.write("f.txt", "f", GetParam().before);
  EXPECT_EQ(fs.set_attributes(dir.path("F.TXT"), GetParam().set), kDosOk);
  EXPECT_EQ(dir.stat("f.txt").st_mode & 07777, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PosixFsSetAttributes,
    ::testing::Values(AttrCase{0666, kAttrReadOnly, 0444}, AttrCase{0644, kAttrReadOnly | kAttrArchive, 0444},
                      AttrCase{0444, 0, 0644}, AttrCase{0440, kAttrArchive, 0640},
                      AttrCase{0664, kAttrArchive, 0664}, AttrCase{0600, 0, 0600},
                      AttrCase{0644, kAttrHidden | kAttrSystem, 0644}, AttrCase{0755, kAttrReadOnly, 0555}));

TEST_F(PosixFileSystemTest, GetAttributes) {
  dir.write("rw.txt", "x", 0644);
  dir.write("ro.txt", "x", 0444);
  dir.mkdir("SUB");
  const std::pair<const char*, int> table[] = {
      {"RW.TXT", kAttrArchive}, {"RO.TXT", kAttrArchive | kAttrReadOnly}, {"SUB", kAttrDirectory}};
  for (const auto& [name, attr] : table) {
    uint8_t got = 0xFF;
    EXPECT_EQ(fs.get_attributes(dir.path(name), &got), kDosOk);
    EXPECT_EQ(got, attr) << name;
  }
  uint8_t got = 0;
  EXPECT_EQ(fs.get_attributes(dir.path("NONE"), &got), kDosFileNotFound);
}

TEST_F(PosixFileSystemTest, FindShowsTheEightThreeView) {
  dir.write("song.mod", "1234");
  dir.write("ReadMe", "12");
  dir.write("ro.txt", "1", 0444);
  dir.write("LongFileName.mod", "x");
  dir.write("my song.mod", "x");
  dir.write("caf\xc3\xa9.mod", "x");
  dir.write("a.b.c", "x");
  dir.write(".hidden", "x");
  dir.mkdir("Sub");
  ASSERT_EQ(::symlink("song.mod", dir.path("link.mod").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", dir.path("dangling").c_str()), 0);
  ASSERT_EQ(::symlink("Sub", dir.path("linkdir").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.path("fifo").c_str(), 0644), 0);

  const std::vector<DirEntry> files = fs.find(dir.dos("*.*"), kMaskFiles);
  EXPECT_EQ(names(files), (std::vector<std::string>{"README", "RO.TXT", "SONG.MOD"}));
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].size, 2u);
  EXPECT_EQ(files[0].attr, kAttrArchive);
  EXPECT_EQ(files[1].attr, kAttrArchive | kAttrReadOnly);
  EXPECT_EQ(files[2].size, 4u);

  const std::vector<DirEntry> all = fs.find(dir.path("*.*"), kMaskEverything);
  EXPECT_EQ(names(all), (std::vector<std::string>{".", "..", "README", "RO.TXT", "SONG.MOD", "SUB"}));
  for (const DirEntry& e : all) {
    EXPECT_EQ(e.attr & kAttrDirectory, (e.name[0] == '.' || e.name == "SUB") ? kAttrDirectory : 0) << e.name;
  }
  EXPECT_EQ(names(fs.find(dir.path("*"), kAttrDirectory)), (std::vector<std::string>{".", "..", "README", "SUB"}));
  EXPECT_EQ(names(fs.find(dir.path("*.MOD"), kMaskEverything)), (std::vector<std::string>{"SONG.MOD"}));
  EXPECT_EQ(names(fs.find(dir.path("S*"), kMaskEverything)), (std::vector<std::string>{"SUB"}));
}

TEST_F(PosixFileSystemTest, FindReportsEachNameOnceForTheEntryItStandsFor) {
  dir.write("tune.MOD", "lower");
  dir.write("TUNE.mod", "up");
  dir.write("b.txt", "b");
  dir.write("A.TXT", "a");
  dir.write("dup.mod", "regular");
  ASSERT_EQ(::symlink("dup.mod", dir.path("Dup.mod").c_str()), 0);  // first in byte order

  const std::vector<DirEntry> files = fs.find(dir.path("*.*"), kMaskFiles);
  EXPECT_EQ(names(files), (std::vector<std::string>{"A.TXT", "B.TXT", "TUNE.MOD"}));
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[2].size, 2u);
  EXPECT_EQ(content(fs, dir.path(files[2].name)), "up");
}

TEST_F(PosixFileSystemTest, FindInAMissingDirectoryOrTheRoot) {
  EXPECT_TRUE(fs.find(dir.path("NODIR\\*.*"), kMaskEverything).empty());
  EXPECT_TRUE(fs.find(dir.path("NONE.*"), kMaskEverything).empty());
  for (const DirEntry& e : fs.find("\\*.*", kMaskEverything)) {
    EXPECT_NE(e.name[0], '.') << "the root has no . and ..";
  }
}

TEST_F(PosixFileSystemTest, FindUsesTheCurrentDirectory) {
  dir.mkdir("Music");
  dir.write("Music/a.mod", "a");
  dir.write("b.mod", "b");
  CurrentDir in(dir.root());
  EXPECT_EQ(names(fs.find("*.MOD", kMaskFiles)), (std::vector<std::string>{"B.MOD"}));
  EXPECT_EQ(names(fs.find("C:*.MOD", kMaskFiles)), (std::vector<std::string>{"B.MOD"}));
  EXPECT_EQ(names(fs.find("MUSIC\\*.*", kMaskFiles)), (std::vector<std::string>{"A.MOD"}));
  EXPECT_EQ(names(fs.find("music/*.*", kMaskFiles)), (std::vector<std::string>{"A.MOD"}));
}

uint32_t packed_of(int year, int month, int day, int hour, int minute, int second) {
  return static_cast<uint32_t>((year - 1980) << 25 | month << 21 | day << 16 | hour << 11 | minute << 5 |
                               second / 2);
}

time_t local_time(int year, int month, int day, int hour, int minute, int second) {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return ::mktime(&t);
}

void set_mtime(const std::string& path, time_t sec, long nsec) {
  const timespec times[2] = {{0, UTIME_OMIT}, {sec, nsec}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct TimeCase {
  time_t mtime;
  uint32_t packed;
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << "mtime " << c.mtime << " packed " << std::hex << c.packed; }

class PosixFsPackedTime : public PosixFileSystemTest, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(PosixFsPackedTime, IsLocalTimeInTwoSecondsClampedToTheDosYears) {
  dir.write("t.txt", "t");
  set_mtime(dir.path("t.txt"), GetParam().mtime, 0);
  Handle h = kNoHandle;
  ASSERT_EQ(fs.open_read(dir.path("T.TXT"), &h), kDosOk);
  uint32_t packed = 0;
  EXPECT_EQ(fs.get_time(h, &packed), kDosOk);
  fs.close(h);
  EXPECT_EQ(packed, GetParam().packed) << std::hex << packed;
  ASSERT_EQ(fs.find(dir.path("T.TXT"), kMaskFiles).size(), 1u);
  EXPECT_EQ(fs.find(dir.path("T.TXT"), kMaskFiles)[0].time, GetParam().packed);
}

INSTANTIATE_TEST_SUITE_P(
    Times, PosixFsPackedTime,
    ::testing::Values(TimeCase{local_time(2001, 2, 3, 4, 5, 6), 0x2A4320A3},
                      TimeCase{local_time(2001, 2, 3, 4, 5, 7), 0x2A4320A3},
                      TimeCase{local_time(1980, 1, 1, 0, 0, 0), packed_of(1980, 1, 1, 0, 0, 0)},
                      TimeCase{local_time(2107, 12, 31, 23, 59, 59), packed_of(2107, 12, 31, 23, 59, 58)},
                      TimeCase{0, packed_of(1980, 1, 1, 0, 0, 0)},
                      TimeCase{local_time(1979, 12, 31, 23, 59, 59), packed_of(1980, 1, 1, 0, 0, 0)},
                      TimeCase{local_time(2200, 6, 1, 12, 0, 0), packed_of(2107, 12, 31, 23, 59, 58)}));

TEST_F(PosixFileSystemTest, SettingATimeReadBackRestoresItToTheNanosecond) {
  dir.write("by_handle.mod", "a");
  dir.write("by_find.mod", "b");
  set_mtime(dir.path("by_handle.mod"), local_time(1999, 9, 9, 9, 9, 9), 123456789);
  set_mtime(dir.path("by_find.mod"), local_time(2010, 10, 10, 10, 10, 10), 987654321);

  Handle h = kNoHandle;
  ASSERT_EQ(fs.open_read(dir.path("BY_HANDLE.MOD"), &h), kDosOk);
  uint32_t from_handle = 0;
  ASSERT_EQ(fs.get_time(h, &from_handle), kDosOk);
  fs.close(h);
  const std::vector<DirEntry> found = fs.find(dir.path("BY_FIND.MOD"), kMaskFiles);
  ASSERT_EQ(found.size(), 1u);

  const std::pair<uint32_t, const char*> table[] = {{from_handle, "by_handle.mod"}, {found[0].time, "by_find.mod"}};
  for (const auto& [packed, source] : table) {
    ASSERT_EQ(write_file(fs, dir.path("COPY.MOD"), "c"), kDosOk);
    ASSERT_EQ(fs.open_read(dir.path("COPY.MOD"), &h), kDosOk);
    EXPECT_EQ(fs.set_time(h, packed), kDosOk);
    fs.close(h);
    EXPECT_EQ(dir.stat("COPY.MOD").st_mtim.tv_sec, dir.stat(source).st_mtim.tv_sec) << source;
    EXPECT_EQ(dir.stat("COPY.MOD").st_mtim.tv_nsec, dir.stat(source).st_mtim.tv_nsec) << source;
  }
}

TEST_F(PosixFileSystemTest, SettingAnyOtherTimeSetsThatLocalTime) {
  ASSERT_EQ(write_file(fs, dir.path("NEW.MOD"), "n"), kDosOk);
  Handle h = kNoHandle;
  ASSERT_EQ(fs.open_read(dir.path("NEW.MOD"), &h), kDosOk);
  EXPECT_EQ(fs.set_time(h, 0x2A4320A3), kDosOk);
  uint32_t packed = 0;
  EXPECT_EQ(fs.get_time(h, &packed), kDosOk);
  fs.close(h);
  EXPECT_EQ(packed, 0x2A4320A3u);
  EXPECT_EQ(dir.stat("NEW.MOD").st_mtim.tv_sec, local_time(2001, 2, 3, 4, 5, 6));
  EXPECT_EQ(dir.stat("NEW.MOD").st_mtim.tv_nsec, 0);
}

TEST_F(PosixFileSystemTest, TakePlaceOverAnExistingFileKeepsItsSpelling) {
  dir.write("song.mod", "old", 0444);
  dir.write("WORK.TMP", "stamped", 0600);
  const ino_t work = dir.stat("WORK.TMP").st_ino;
  EXPECT_EQ(fs.take_place(dir.path("WORK.TMP"), dir.path("SONG.MOD"), dir.path("SONG.MOD")), kDosOk);
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"song.mod"}));
  EXPECT_EQ(dir.read("song.mod"), "stamped");
  EXPECT_EQ(dir.stat("song.mod").st_ino, work);  // renamed, not copied
  EXPECT_EQ(dir.stat("song.mod").st_mode & 0777, 0644u);
}

struct PlaceCase {
  const char* model;   // host name of the module the work file was made from
  mode_t model_mode;
  const char* target;  // DOS name asked for
  const char* result;  // host name the stamped module gets
  mode_t result_mode;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.model << " to " << c.target; }

class PosixFsTakePlace : public PosixFileSystemTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PosixFsTakePlace, ANewNameFollowsTheModelsSpelling) {
  const PlaceCase& c = GetParam();
  dir.write(c.model, "old", c.model_mode);
  dir.write("PLIX$$$.TMP", "stamped", 0600);
  EXPECT_EQ(fs.take_place(dir.dos("PLIX$$$.TMP"), dir.dos(c.target), dir.dos(dos_upper(c.model))), kDosOk);
  EXPECT_FALSE(dir.exists("PLIX$$$.TMP"));
  ASSERT_TRUE(dir.exists(c.result));
  EXPECT_EQ(dir.read(c.result), "stamped");
  EXPECT_EQ(dir.stat(c.result).st_mode & 0777, c.result_mode);
  EXPECT_EQ(dir.read(c.model), "old");
}

INSTANTIATE_TEST_SUITE_P(Names, PosixFsTakePlace,
                         ::testing::Values(PlaceCase{"tune.mod", 0644, "TUNE.XM", "tune.xm", 0644},
                                           PlaceCase{"SONG.MOD", 0640, "SONG.XM", "SONG.XM", 0640},
                                           PlaceCase{"song", 0444, "SONG.S3M", "song.s3m", 0644},
                                           PlaceCase{"Tune.mod", 0755, "TUNE.XM", "Tune.xm", 0755},
                                           PlaceCase{"tune.MOD", 0644, "TUNE.XM", "tune.XM", 0644},
                                           PlaceCase{"song.Nst", 0644, "SONG.MOD", "song.MOD", 0644},
                                           PlaceCase{"song.669", 0644, "SONG.MOD", "song.mod", 0644},
                                           PlaceCase{"SONG.669", 0644, "SONG.MOD", "SONG.MOD", 0644},
                                           PlaceCase{"tune1.mod", 0400, "tune1.669", "tune1.669", 0600},
                                           PlaceCase{"song.s3m", 0666, "SONG", "song", 0666},
                                           PlaceCase{"tune.mod", 0644, "OTHER.XM", "OTHER.XM", 0644}));

}  // namespace
}  // namespace plix
