#include "platform/file_system_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <functional>
#include <iterator>
#include <sstream>

#include "dos/dos_names.h"
#include "scratch.h"
#include "support/other_user.h"

namespace plix {
namespace {

using testing::CurrentDir;
using testing::kOtherGid;
using testing::kOtherUid;
using testing::kRunnerGid;
using testing::kRunnerUid;
using testing::kSharedGid;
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
  if (int e = fs.open_read(path, &h)) return std::string("#").append(std::to_string(e));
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
  HostNames host_names;
  PosixFileSystem fs{host_names};
};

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

// Long names, and a case variant, each file holding its host stem.
void write_long_names(const Scratch& dir) {
  dir.mkdir("My Mods");
  dir.write("My Mods/Ballz Song.xm", "ballz");
  dir.write("SONG.MOD", "SONG");
  dir.write("Song.mod", "Song");
}

class PosixFsAliasResolve : public PosixFileSystemTest, public ::testing::WithParamInterface<ResolveCase> {};

TEST_P(PosixFsAliasResolve, ReachesTheLongName) {
  write_long_names(dir);
  dir.write("My Mods/ballz-data_finalman-quickie.xm", "quickie");
  dir.write("Long Target.mod", "target");
  ASSERT_EQ(::symlink("Long Target.mod", dir.path("Long Link.mod").c_str()), 0);
  const std::string asked = GetParam().asked;
  EXPECT_EQ(content(fs, dir.dos(asked)), GetParam().expected) << dir.dos(asked);
  CurrentDir in(dir.root());
  EXPECT_EQ(content(fs, asked), GetParam().expected) << asked;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PosixFsAliasResolve,
    ::testing::Values(ResolveCase{"MYMODS~1/BALLZS~1.XM", "ballz"}, ResolveCase{"mymods~1/ballzs~1.xm", "ballz"},
                      ResolveCase{"MYMODS~1/BALLZ-~1.XM", "quickie"}, ResolveCase{"My Mods/BALLZS~1.XM", "ballz"},
                      ResolveCase{"MYMODS~1/Ballz Song.xm", "ballz"}, ResolveCase{"MYMODS~1/../SONG~1.MOD", "Song"},
                      ResolveCase{"SONG.MOD", "SONG"}, ResolveCase{"LONGTA~1.MOD", "target"},
                      ResolveCase{"MYMODS~1/BALLZS~2.XM", "#2"},
                      ResolveCase{"LONGLI~1.MOD", "#2"},  // links have no alias
                      ResolveCase{"MYMODS~2/BALLZS~1.XM", "#2"}));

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
  EXPECT_EQ(write_file(fs, dir.dos("MUSIC\\KEPT.TXT"), "rewritten"), kDosFileExists);
  EXPECT_EQ(fs.make_dir(dir.dos("newdir")), kDosOk);
  EXPECT_EQ(fs.rename(dir.dos("OLD.TXT"), dir.dos("renamed.txt")), kDosOk);
  EXPECT_EQ(fs.link(dir.dos("RENAMED.TXT"), dir.dos("second.txt")), kDosOk);
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"Music", "NEWDIR", "RENAMED.TXT", "SECOND.TXT"}));
  EXPECT_EQ(dir.list("Music"), (std::vector<std::string>{"NEW.TXT", "kept.txt"}));
  EXPECT_EQ(dir.read("Music/kept.txt"), "kept");
}

struct NewNameCase {
  const char* existing;  // host name beside the new one
  const char* asked;     // DOS name of the new entry
  const char* made;      // host name it gets; "" when it is refused
};

void PrintTo(const NewNameCase& c, std::ostream* os) { *os << c.asked << " beside " << c.existing; }

class PosixFsNewName : public PosixFileSystemTest, public ::testing::WithParamInterface<NewNameCase> {};

// Every way of making a name: create, rename, link and make_dir.
TEST_P(PosixFsNewName, AnAliasPartMakesTheLongStem) {
  const NewNameCase& c = GetParam();
  dir.write(c.existing, "old");
  dir.write("OTHER.TXT", "other");
  const std::vector<std::string> before = dir.list();
  using Make = std::function<int(const std::string&)>;
  const std::pair<const char*, Make> ways[] = {
      {"create", [&](const std::string& p) { return write_file(fs, p, "new"); }},
      {"rename", [&](const std::string& p) { return fs.rename(dir.dos("OTHER.TXT"), p); }},
      {"link", [&](const std::string& p) { return fs.link(dir.dos("OTHER.TXT"), p); }},
      {"make_dir", [&](const std::string& p) { return fs.make_dir(p); }},
  };
  for (const auto& [way, make] : ways) {
    const int status = make(dir.dos(c.asked));
    std::vector<std::string> after = dir.list();
    if (*c.made == '\0') {
      EXPECT_EQ(status, kDosAccessDenied) << way;
      EXPECT_EQ(after, before) << way;
      EXPECT_EQ(dir.read(c.existing), "old") << way;
      continue;
    }
    EXPECT_EQ(status, kDosOk) << way;
    EXPECT_TRUE(dir.exists(c.made)) << way;
    // The search shows it under the name asked for, and the name reaches it.
    const std::vector<DirEntry> found = fs.find(dir.dos(c.asked), kMaskEverything);
    ASSERT_EQ(found.size(), 1u) << way;
    EXPECT_EQ(found[0].long_name.empty() ? found[0].name : found[0].long_name, c.made) << way;
    FileId id;
    EXPECT_EQ(fs.identify(dir.dos(c.asked), &id), kDosOk) << way;
    EXPECT_EQ(id, found[0].id) << way;
    if (std::string(way) == "make_dir") {
      EXPECT_EQ(fs.remove_dir(dir.dos(c.asked)), kDosOk);
    } else {
      EXPECT_EQ(fs.remove(dir.dos(c.asked)), kDosOk) << way;
      if (std::string(way) == "rename") dir.write("OTHER.TXT", "other");
    }
    EXPECT_EQ(dir.list(), before) << way;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, PosixFsNewName,
    ::testing::Values(NewNameCase{"Ballz Song.xm", "BALLZS~1.BAK", "Ballz Song.bak"},
                      NewNameCase{"Ballz Song.xm", "ballzs~1.bak", "Ballz Song.bak"},
                      NewNameCase{"Ballz Song.XM", "BALLZS~1.BAK", "Ballz Song.BAK"},
                      NewNameCase{"ballz song.669", "BALLZS~1.BAK", "ballz song.bak"},
                      NewNameCase{"Ballz Song.xm", "BALLZS~1", "Ballz Song"},
                      NewNameCase{"Ballz Song.xm", "BALLZS~2.BAK", "BALLZS~2.BAK"},  // no stem has that part
                      // song.bak would be SONG.BAK: it keeps the alias for the run.
                      NewNameCase{"song.flac", "SONG~1.BAK", "song.bak"}));

TEST_F(PosixFileSystemTest, ANewNameNeverReachesWhatIsThere) {
  dir.write("Ballz Song.xm", "ballz");
  dir.write("target", "kept");
  ASSERT_EQ(::symlink("target", dir.path("Ballz Song.bak").c_str()), 0);
  EXPECT_EQ(write_file(fs, dir.dos("BALLZS~1.BAK"), "new"), kDosAccessDenied);
  EXPECT_EQ(content(fs, dir.dos("BALLZS~1.BAK")), "#2");
  EXPECT_EQ(dir.read("target"), "kept");
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"Ballz Song.bak", "Ballz Song.xm", "target"}));
}

TEST_F(PosixFileSystemTest, CreatedFilesAreTheOwnersOnly) {
  const mode_t old_mask = ::umask(022);
  EXPECT_EQ(write_file(fs, dir.path("WORK.TMP"), "x"), kDosOk);
  ::umask(old_mask);
  EXPECT_EQ(dir.stat("WORK.TMP").st_mode & 0777, 0600u);
}

TEST_F(PosixFileSystemTest, CreateNeverFollowsALink) {
  dir.write("target", "kept");
  ASSERT_EQ(::symlink("target", dir.path("PLIX$$$.TMP").c_str()), 0);
  EXPECT_NE(write_file(fs, dir.dos("PLIX$$$.TMP"), "x"), kDosOk);
  EXPECT_EQ(dir.read("target"), "kept");
}

// Whatever has the name, in any letter case, is neither opened nor
// followed nor changed: a FIFO does not even block the call.
TEST_F(PosixFileSystemTest, CreateNeverOpensATakenName) {
  dir.write("work.tmp", "a user's file");
  dir.write("target", "kept");
  ASSERT_EQ(::symlink("target", dir.path("LINK.TMP").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", dir.path("DANGLING.TMP").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.path("FIFO.TMP").c_str(), 0666), 0);
  dir.mkdir("DIR.TMP");
  for (const char* name : {"WORK.TMP", "LINK.TMP", "DANGLING.TMP", "FIFO.TMP", "DIR.TMP"}) {
    Handle h = kNoHandle;
    EXPECT_EQ(fs.create(dir.dos(name), &h), kDosFileExists) << name;
    EXPECT_EQ(h, kNoHandle) << name;
  }
  EXPECT_EQ(dir.read("work.tmp"), "a user's file");
  EXPECT_EQ(dir.read("target"), "kept");
  EXPECT_FALSE(testing::exists(dir.path("nowhere")));
  EXPECT_TRUE(S_ISFIFO(dir.stat("FIFO.TMP").st_mode));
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
  dir.write("Ballz Song.xm", "ballz");
  EXPECT_EQ(fs.rename(dir.path("A.TXT"), dir.path("BALLZS~1.XM")), kDosAccessDenied);  // an alias
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"Ballz Song.xm", "a.txt", "b.txt"}));
  EXPECT_EQ(dir.read("Ballz Song.xm"), "ballz");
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

struct ReadOnlyCase {
  mode_t before;
  mode_t read_only;  // after setting read-only
  mode_t writable;   // after clearing it
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os) { *os << std::oct << c.before; }

class PosixFsReadOnlyState : public PosixFileSystemTest, public ::testing::WithParamInterface<ReadOnlyCase> {};

// The attributes as read, written back (also with the archive attribute
// cleared), leave the mode as it was; only a change of the read-only state
// changes it.
TEST_P(PosixFsReadOnlyState, OnlyAChangeOfTheReadOnlyStateChangesTheMode) {
  const ReadOnlyCase& c = GetParam();
  uint8_t attr = 0;
  const std::pair<const char*, std::function<uint8_t()>> writes[] = {
      {"unchanged", [&] { return attr; }},
      {"archive cleared", [&] { return static_cast<uint8_t>(attr & 0x1F); }},
      {"read-only set", [&] { return static_cast<uint8_t>(attr | kAttrReadOnly); }},
      {"read-only cleared", [&] { return static_cast<uint8_t>(attr & ~kAttrReadOnly); }},
  };
  for (const auto& [what, attr_of] : writes) {
    dir.write("f.txt", "f", c.before);
    ASSERT_EQ(fs.get_attributes(dir.path("F.TXT"), &attr), kDosOk);
    const uint8_t written = attr_of();
    EXPECT_EQ(fs.set_attributes(dir.path("F.TXT"), written), kDosOk) << what;
    const mode_t expected = (written & kAttrReadOnly) == (attr & kAttrReadOnly) ? c.before
                            : (written & kAttrReadOnly) != 0                    ? c.read_only
                                                                                : c.writable;
    EXPECT_EQ(dir.stat("f.txt").st_mode & 07777, expected) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, PosixFsReadOnlyState,
                         ::testing::Values(ReadOnlyCase{0464, 0464, 0664}, ReadOnlyCase{0644, 0444, 0644},
                                           ReadOnlyCase{0444, 0444, 0644}, ReadOnlyCase{0600, 0400, 0600},
                                           ReadOnlyCase{0755, 0555, 0755}, ReadOnlyCase{0466, 0466, 0666}));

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

  dir.mkdir("My Mods");

  // Links and FIFOs never; a long name under its alias, with the host name.
  const std::vector<DirEntry> files = fs.find(dir.dos("*.*"), kMaskFiles);
  struct Shown {
    const char* name;
    const char* host_name;
    bool alias;
  };
  const Shown expected[] = {{"AB~1.C", "a.b.c", true},           {"CAF_~1.MOD", "caf\xc3\xa9.mod", true},
                            {"HIDDEN~1", ".hidden", true},        {"LONGFI~1.MOD", "LongFileName.mod", true},
                            {"MYSONG~1.MOD", "my song.mod", true}, {"README", "ReadMe", false},
                            {"RO.TXT", "ro.txt", false},          {"SONG.MOD", "song.mod", false}};
  ASSERT_EQ(files.size(), std::size(expected));
  for (size_t i = 0; i < files.size(); ++i) {
    const Shown& e = expected[i];
    EXPECT_EQ(files[i].name, e.name);
    EXPECT_EQ(files[i].long_name, e.alias ? e.host_name : "") << e.name;
    const struct stat st = dir.stat(e.host_name);
    EXPECT_EQ(files[i].id, (FileId{st.st_dev, st.st_ino})) << e.name;
  }
  EXPECT_EQ(files[5].size, 2u);
  EXPECT_EQ(files[5].attr, kAttrArchive);
  EXPECT_EQ(files[6].attr, kAttrArchive | kAttrReadOnly);
  EXPECT_EQ(files[7].size, 4u);

  const std::vector<DirEntry> all = fs.find(dir.path("*.*"), kMaskEverything);
  EXPECT_EQ(names(all), (std::vector<std::string>{".", "..", "AB~1.C", "CAF_~1.MOD", "HIDDEN~1", "LONGFI~1.MOD",
                                                  "MYMODS~1", "MYSONG~1.MOD", "README", "RO.TXT", "SONG.MOD", "SUB"}));
  for (const DirEntry& e : all) {
    const bool is_dir = e.name[0] == '.' || e.name == "SUB" || e.name == "MYMODS~1";
    EXPECT_EQ(e.attr & kAttrDirectory, is_dir ? kAttrDirectory : 0) << e.name;
  }
  EXPECT_EQ(names(fs.find(dir.path("*"), kAttrDirectory)),
            (std::vector<std::string>{".", "..", "HIDDEN~1", "MYMODS~1", "README", "SUB"}));
  EXPECT_EQ(names(fs.find(dir.path("*.MOD"), kMaskEverything)),
            (std::vector<std::string>{"CAF_~1.MOD", "LONGFI~1.MOD", "MYSONG~1.MOD", "SONG.MOD"}));
  EXPECT_EQ(names(fs.find(dir.path("S*"), kMaskEverything)), (std::vector<std::string>{"SUB"}));
  // A wildcard pattern takes a long name by its host name too.
  const std::pair<const char*, std::vector<std::string>> long_patterns[] = {
      {"LONGFILE*.MOD", {"LONGFI~1.MOD"}},
      {"longfilename.*", {"LONGFI~1.MOD"}},
      {"MY SONG.*", {"MYSONG~1.MOD"}},
      {"?? SONG.MOD", {"MYSONG~1.MOD"}},
      {"CAF?.MOD", {"CAF_~1.MOD"}},
      {"*.C", {"AB~1.C"}},
      {"MY MOD*", {"MYMODS~1"}},
      {"LONGFILENAME?.MOD", {}},
  };
  for (const auto& [pattern, expected] : long_patterns) {
    EXPECT_EQ(names(fs.find(dir.path(pattern), kMaskEverything)), expected) << pattern;
  }
}

// A name without wildcards finds what the wildcard search shows under it.
TEST_F(PosixFileSystemTest, FindOfOneNameAgreesWithTheWildcardSearch) {
  for (const char* name : {"Ballz Song.xm", "LONGFILE.MOD", "song.mod", "Song.mod", "readme"}) dir.write(name, "x");
  dir.mkdir("My Mods");
  ASSERT_EQ(::symlink("song.mod", dir.path("LINK.MOD").c_str()), 0);
  const std::vector<DirEntry> all = fs.find(dir.path("*.*"), kMaskEverything);
  for (const char* pattern : {"BALLZS~1.XM", "ballzs~1.xm", "LONGFILENAME.MODULE", "SONG.MOD", "SONG~1.MOD",
                              "MYMODS~1", "README", "README.", "LINK.MOD", "Ballz Song.xm", "BALLZS~2.XM", ".", "..",
                              "SONG.MOD.X", ""}) {
    std::vector<std::string> expected;
    for (const DirEntry& e : all) {
      if (dos_wildcard_match(pattern, e.name)) expected.push_back(e.name);
    }
    EXPECT_EQ(names(fs.find(dir.path(pattern), kMaskEverything)), expected) << pattern;
  }
  const std::vector<DirEntry> one = fs.find(dir.path("BALLZS~1.XM"), kMaskFiles);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].long_name, "Ballz Song.xm");
  EXPECT_TRUE(fs.find(dir.path("MYMODS~1"), kMaskFiles).empty());  // a directory needs the mask bit
}

// In a directory the search has not listed, a name without wildcards is
// looked for in that directory alone (as along PATH), with the same answer
// the wildcard search gives later.
TEST_F(PosixFileSystemTest, FindOfOneNameBeforeAnyListingAgreesWithTheWildcardSearch) {
  for (const char* name : {"tune.MOD", "TUNE.mod", "readme", "dup.mod", "Ballz Song.xm"}) dir.write(name, name);
  dir.mkdir("SUB");
  ASSERT_EQ(::symlink("dup.mod", dir.path("Dup.mod").c_str()), 0);  // first in byte order, never shown
  const std::vector<std::string> patterns = {"TUNE.MOD",    "tune.mod", "README", "DUP.MOD",        "SUB",
                                             "BALLZS~1.XM", "NONE.MOD", "",       "LONGNAME.MODULE"};
  std::vector<std::vector<DirEntry>> one;
  for (const std::string& pattern : patterns) one.push_back(fs.find(dir.path(pattern), kMaskFiles));
  const std::vector<DirEntry> all = fs.find(dir.path("*.*"), kMaskFiles);
  for (size_t i = 0; i < patterns.size(); ++i) {
    std::vector<std::string> expected;
    for (const DirEntry& e : all) {
      if (dos_wildcard_match(patterns[i], e.name)) expected.push_back(e.name);
    }
    EXPECT_EQ(names(one[i]), expected) << patterns[i];
  }
  ASSERT_EQ(one[0].size(), 1u);
  EXPECT_EQ(one[0][0].size, std::string("TUNE.mod").size());  // the first spelling in byte order
}

// What the look-up of one name learnt stands only while the directory is
// unchanged.
TEST_F(PosixFileSystemTest, FindOfOneNameFollowsTheDirectory) {
  dir.mkdir("fresh");
  dir.write("fresh/song.mod", "lower");
  const std::string pattern = dir.path("fresh/SONG.MOD");
  std::vector<DirEntry> found = fs.find(pattern, kMaskFiles);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].size, 5u);
  // Another program writes a spelling that comes first; the directory's
  // time is set apart, as a later clock tick would.
  dir.write("fresh/SONG.MOD", "upper!");
  const timespec earlier[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.path("fresh").c_str(), earlier, 0), 0);
  found = fs.find(pattern, kMaskFiles);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].size, 6u);
}

// A name looked up again is not looked up afresh while nothing changed; a
// change of the program's own, or of another program in a later clock
// tick, is followed at once.
TEST_F(PosixFileSystemTest, ALookupFollowsEveryChangeOfTheDirectory) {
  dir.mkdir("box");
  dir.write("box/song.mod", "old");
  const std::string song = dir.path("box/SONG.MOD");
  EXPECT_EQ(content(fs, song), "old");
  ASSERT_EQ(fs.rename(song, dir.path("box/SONG.BAK")), kDosOk);
  EXPECT_EQ(content(fs, song), std::string("#").append(std::to_string(kDosFileNotFound)));
  ASSERT_EQ(write_file(fs, song, "new"), kDosOk);
  EXPECT_EQ(content(fs, song), "new");
  EXPECT_EQ(content(fs, dir.path("box/SONG.BAK")), "old");

  ASSERT_EQ(::unlink(dir.path("box/SONG.MOD").c_str()), 0);
  dir.write("box/Song.mod", "other");
  const timespec earlier[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.path("box").c_str(), earlier, 0), 0);
  EXPECT_EQ(content(fs, song), "other");

  // Removed by the program, made again by another one at once.
  ASSERT_EQ(fs.remove(song), kDosOk);
  dir.write("box/SONG.MOD", "again");
  EXPECT_EQ(content(fs, song), "again");

  // An alias stands for its long name until the program takes the name away.
  dir.write("box/Ballz Song.mod", "ballz");
  const std::string alias = dir.path("box/BALLZS~1.MOD");
  EXPECT_EQ(content(fs, alias), "ballz");
  ASSERT_EQ(fs.rename(alias, dir.path("box/BALLZ.BAK")), kDosOk);
  EXPECT_EQ(content(fs, alias), std::string("#").append(std::to_string(kDosFileNotFound)));
  EXPECT_EQ(content(fs, dir.path("box/BALLZ.BAK")), "ballz");
}

// In one file's work a folder is looked at once, at its first use, and the
// program's own changes are entered as they are made; another program's
// change, made after the program's last one, is seen from the next file's
// work on: added, removed, or a name given to another file.
TEST_F(PosixFileSystemTest, AFilesWorkSeesAnotherProgramsChangeAtTheNextFile) {
  dir.mkdir("box");
  dir.write("box/one.mod", "one");
  dir.write("box/three.mod", "three");
  const std::string one = dir.path("box/ONE.MOD");
  const std::string work = dir.path("box/PLIX$$$.TMP");
  fs.begin_file();
  EXPECT_EQ(content(fs, one), "one");
  ASSERT_EQ(write_file(fs, work, "stamped"), kDosOk);
  ASSERT_EQ(fs.take_place(work, one, one), kDosOk);
  EXPECT_EQ(content(fs, one), "stamped");
  FileId stamped;
  ASSERT_EQ(fs.identify(one, &stamped), kDosOk);
  EXPECT_EQ(stamped.inode, dir.stat("box/one.mod").st_ino);

  // Another program, in a later clock tick.
  dir.write("box/two.mod", "two");
  ASSERT_EQ(::unlink(dir.path("box/one.mod").c_str()), 0);
  ASSERT_EQ(::rename(dir.path("box/three.mod").c_str(), dir.path("box/one.mod").c_str()), 0);
  ASSERT_EQ(::unlink(dir.path("box/PLIX$$$.TMP").c_str()), -1);
  timespec later[2] = {{0, UTIME_OMIT}, {0, 0}};
  later[1].tv_sec = std::time(nullptr) + 10;
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.path("box").c_str(), later, 0), 0);

  fs.begin_file();
  EXPECT_EQ(content(fs, dir.path("box/TWO.MOD")), "two");
  EXPECT_EQ(content(fs, one), "three");
  EXPECT_EQ(content(fs, dir.path("box/THREE.MOD")), std::string("#").append(std::to_string(kDosFileNotFound)));
  ASSERT_EQ(fs.identify(one, &stamped), kDosOk);
  EXPECT_EQ(stamped.inode, dir.stat("box/one.mod").st_ino);
  EXPECT_EQ(fs.find(dir.path("box/*.MOD"), kMaskFiles).size(), 2u);
}

TEST_F(PosixFileSystemTest, FindReportsEachNameOnceForTheEntryItStandsFor) {
  dir.write("tune.MOD", "lower");
  dir.write("TUNE.mod", "up");
  dir.write("b.txt", "b");
  dir.write("A.TXT", "a");
  dir.write("dup.mod", "regular");
  ASSERT_EQ(::symlink("dup.mod", dir.path("Dup.mod").c_str()), 0);  // first in byte order

  // The later spellings, and the file whose name a link has, under aliases.
  const std::vector<DirEntry> files = fs.find(dir.path("*.*"), kMaskFiles);
  EXPECT_EQ(names(files), (std::vector<std::string>{"A.TXT", "B.TXT", "DUP~1.MOD", "TUNE.MOD", "TUNE~1.MOD"}));
  ASSERT_EQ(files.size(), 5u);
  EXPECT_EQ(files[3].size, 2u);
  const std::pair<const char*, const char*> reached[] = {{"TUNE.MOD", "up"}, {"TUNE~1.MOD", "lower"}, {"DUP~1.MOD", "regular"}};
  for (const auto& [name, text] : reached) EXPECT_EQ(content(fs, dir.path(name)), text) << name;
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

struct TypedCase {
  const char* typed;  // relative to the test directory
  const char* dos;
};

void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.typed; }

class PosixFsDosPathOf : public PosixFileSystemTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(PosixFsDosPathOf, NamesWhatExistsAsTheSearchShowsIt) {
  write_long_names(dir);
  ASSERT_EQ(::symlink("My Mods", dir.path("Mods Link").c_str()), 0);
  CurrentDir in(dir.root());
  EXPECT_EQ(fs.dos_path_of(GetParam().typed), GetParam().dos);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PosixFsDosPathOf,
    ::testing::Values(TypedCase{"My Mods/Ballz Song.xm", "MYMODS~1/BALLZS~1.XM"},
                      TypedCase{"My Mods\\Ballz Song.xm", "MYMODS~1\\BALLZS~1.XM"},
                      TypedCase{"My Mods/*.mod", "MYMODS~1/*.mod"}, TypedCase{"Song.mod", "SONG~1.MOD"},
                      TypedCase{"SONG.MOD", "SONG.MOD"}, TypedCase{"song.mod", "song.mod"},
                      TypedCase{"music\\song", "music\\song"}, TypedCase{"My Mods/new.xm", "MYMODS~1/new.xm"},
                      TypedCase{"./My Mods/../Song.mod", "./MYMODS~1/../SONG~1.MOD"},
                      TypedCase{"My Mods//Ballz Song.xm/", "MYMODS~1//BALLZS~1.XM/"},
                      TypedCase{"C:My Mods", "C:MYMODS~1"}, TypedCase{"Mods Link/Ballz Song.xm", "Mods Link/Ballz Song.xm"},
                      TypedCase{"Song.mod/x", "SONG~1.MOD/x"}, TypedCase{"", ""}));

TEST_F(PosixFileSystemTest, DosPathOfAFullPathReachesTheSameFile) {
  write_long_names(dir);
  const std::string dos = fs.dos_path_of(dir.path("My Mods/Ballz Song.xm"));
  EXPECT_EQ(dos[0], '/');
  EXPECT_TRUE(dos.ends_with("/MYMODS~1/BALLZS~1.XM")) << dos;
  EXPECT_EQ(content(fs, dos), "ballz");
  EXPECT_EQ(fs.dos_path_of(dir.path("My Mods/") + "*.mod"), dos.substr(0, dos.size() - 11) + "*.mod");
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
    fs.remove(dir.path("COPY.MOD"));
    ASSERT_EQ(write_file(fs, dir.path("COPY.MOD"), "c"), kDosOk);
    ASSERT_EQ(fs.open_read(dir.path("COPY.MOD"), &h), kDosOk);
    EXPECT_EQ(fs.set_time(h, packed), kDosOk);
    fs.close(h);
    EXPECT_EQ(dir.stat("COPY.MOD").st_mtim.tv_sec, dir.stat(source).st_mtim.tv_sec) << source;
    EXPECT_EQ(dir.stat("COPY.MOD").st_mtim.tv_nsec, dir.stat(source).st_mtim.tv_nsec) << source;
  }
}

// What is kept of the times read is bounded, yet a time still stands after
// thousands of others were read: an archive's, over all of its members.
TEST_F(PosixFileSystemTest, ATimeReadStandsAfterThousandsOfOthersWereRead) {
  dir.write("first.mod", "a");
  dir.write("other.mod", "b");
  set_mtime(dir.path("first.mod"), local_time(1999, 9, 9, 9, 9, 9), 123456789);
  auto time_of = [&](const char* name) {
    Handle h = kNoHandle;
    uint32_t packed = 0;
    EXPECT_EQ(fs.open_read(dir.path(name), &h), kDosOk);
    EXPECT_EQ(fs.get_time(h, &packed), kDosOk);
    fs.close(h);
    return packed;
  };
  const uint32_t first = time_of("FIRST.MOD");
  for (int i = 0; i < 6000; ++i) {
    set_mtime(dir.path("other.mod"), local_time(2005, 1, 1, 0, 0, 0) + 2 * i, 5);
    ASSERT_NE(time_of("OTHER.MOD"), first);
  }
  ASSERT_EQ(write_file(fs, dir.path("COPY.MOD"), "c"), kDosOk);
  Handle h = kNoHandle;
  ASSERT_EQ(fs.open_read(dir.path("COPY.MOD"), &h), kDosOk);
  EXPECT_EQ(fs.set_time(h, first), kDosOk);
  fs.close(h);
  EXPECT_EQ(dir.stat("COPY.MOD").st_mtim.tv_nsec, 123456789);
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

// Given on the open handles, before the data is flushed; take_place() then
// finds nothing left to give, and a file that changed since gets it again.
TEST_F(PosixFileSystemTest, TheOpenWorkFileTakesTheModulesMode) {
  dir.write("song.mod", "old", 0440);
  Handle module = kNoHandle;
  Handle work = kNoHandle;
  ASSERT_EQ(fs.open_read(dir.dos("SONG.MOD"), &module), kDosOk);
  ASSERT_EQ(fs.create(dir.dos("PLIX$$$.TMP"), &work), kDosOk);
  EXPECT_EQ(fs.take_owner_of(work, module), kDosOk);
  EXPECT_EQ(dir.stat("PLIX$$$.TMP").st_mode & 07777, 0640u);
  fs.close(work);
  fs.close(module);
  ::chmod(dir.path("PLIX$$$.TMP").c_str(), 0600);
  ::chmod(dir.path("song.mod").c_str(), 0444);
  EXPECT_EQ(fs.take_place(dir.dos("PLIX$$$.TMP"), dir.dos("SONG.MOD"), dir.dos("SONG.MOD")), kDosOk);
  EXPECT_EQ(dir.stat("song.mod").st_mode & 07777, 0644u);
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
                                           PlaceCase{"song.Nst", 0644, "SONG.MOD", "song.Mod", 0644},
                                           PlaceCase{"song.nST", 0644, "SONG.MOD", "song.MOD", 0644},
                                           PlaceCase{"Song.669", 0644, "SONG.MOD", "Song.Mod", 0644},
                                           PlaceCase{"song.669", 0644, "SONG.MOD", "song.mod", 0644},
                                           PlaceCase{"SONG.669", 0644, "SONG.MOD", "SONG.MOD", 0644},
                                           PlaceCase{"tune1.mod", 0400, "tune1.669", "tune1.669", 0600},
                                           PlaceCase{"song.s3m", 0666, "SONG", "song", 0666},
                                           PlaceCase{"tune.mod", 0644, "OTHER.XM", "OTHER.XM", 0644},
                                           PlaceCase{"Long Name.mod", 0644, "LONGNA~1.XM", "Long Name.xm", 0644},
                                           PlaceCase{"Long Name.MOD", 0644, "LONGNA~1.S3M", "Long Name.S3M", 0644},
                                           PlaceCase{"long name", 0644, "LONGNA~1.XM", "long name.xm", 0644},
                                           PlaceCase{"Long Name.mod", 0644, "LONGNA~2.XM", "LONGNA~2.XM", 0644}));

TEST_F(PosixFileSystemTest, TakePlaceByAliasesKeepsTheLongName) {
  dir.write("Ballz Song.mod", "old", 0640);
  dir.write("Ballz Song.txt", "notes");
  dir.write("PLIX$$$.TMP", "stamped", 0600);
  EXPECT_EQ(fs.take_place(dir.dos("PLIX$$$.TMP"), dir.dos("BALLZS~1.MOD"), dir.dos("BALLZS~1.MOD")), kDosOk);
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"Ballz Song.mod", "Ballz Song.txt"}));
  EXPECT_EQ(dir.read("Ballz Song.mod"), "stamped");
  EXPECT_EQ(dir.stat("Ballz Song.mod").st_mode & 0777, 0640u);
  EXPECT_EQ(dir.read("Ballz Song.txt"), "notes");
  const std::vector<DirEntry> found = fs.find(dir.dos("BALLZS~1.MOD"), kMaskFiles);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].long_name, "Ballz Song.mod");
}

// The work file takes a module's place whatever stands under the work name:
// a link put there is refused, and what it points to keeps its mode.
TEST_F(PosixFileSystemTest, TakePlaceRefusesALinkUnderTheWorkName) {
  dir.write("song.mod", "old", 0666);
  dir.write("other.txt", "other", 0600);
  ASSERT_EQ(::symlink("other.txt", dir.path("PLIX$$$.TMP").c_str()), 0);
  EXPECT_EQ(fs.take_place(dir.dos("PLIX$$$.TMP"), dir.dos("SONG.MOD"), dir.dos("SONG.MOD")), kDosAccessDenied);
  EXPECT_EQ(dir.read("song.mod"), "old");
  EXPECT_EQ(dir.stat("other.txt").st_mode & 07777, 0600u);
  EXPECT_TRUE(S_ISLNK(dir.stat("PLIX$$$.TMP").st_mode));
}

struct OwnerCase {
  bool as_root;
  uid_t owner;  // the model's
  gid_t group;
  uid_t owner_after;
  gid_t group_after;
};

// The stamped file gets the model's owner where the host lets it be given
// away (root), else the model's group where the user belongs to it.
TEST_F(PosixFileSystemTest, TakePlaceGivesTheModelsOwnerAndGroupWhereAllowed) {
  if (!testing::may_become_other_users()) GTEST_SKIP() << "only root can make files of other owners";
  ASSERT_EQ(::chown(dir.root().c_str(), kRunnerUid, kRunnerGid), 0);
  // Names from here, which the runner reaches even where the folders above are closed to it.
  CurrentDir here(dir.root());
  const OwnerCase cases[] = {
      {true, kOtherUid, kSharedGid, kOtherUid, kSharedGid},
      {true, kRunnerUid, kOtherGid, kRunnerUid, kOtherGid},
      {false, kOtherUid, kSharedGid, kRunnerUid, kSharedGid},
      {false, kOtherUid, kOtherGid, kRunnerUid, kRunnerGid},
      {false, kRunnerUid, kSharedGid, kRunnerUid, kSharedGid},
  };
  for (const OwnerCase& c : cases) {
    const std::string what = std::string(c.as_root ? "root" : "runner") + ", model " + std::to_string(c.owner) +
                             ":" + std::to_string(c.group);
    dir.write("song.mod", "old", 0664);
    ASSERT_EQ(::chown(dir.path("song.mod").c_str(), c.owner, c.group), 0);
    auto place = [&] {
      Handle h = kNoHandle;
      if (int e = fs.create("PLIX$$$.TMP", &h)) return e;
      fs.close(h);
      return fs.take_place("PLIX$$$.TMP", "SONG.MOD", "SONG.MOD");
    };
    const int status = c.as_root ? place() : testing::run_as({}, [&](std::string*) { return place(); }).status;
    EXPECT_EQ(status, kDosOk) << what;
    EXPECT_EQ(dir.stat("song.mod").st_uid, c.owner_after) << what;
    EXPECT_EQ(dir.stat("song.mod").st_gid, c.group_after) << what;
    EXPECT_EQ(dir.stat("song.mod").st_mode & 07777, 0664u) << what;
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"song.mod"})) << what;
  }
}

struct MayWriteCase {
  uid_t owner;
  gid_t group;
  mode_t mode;
  bool for_root;
  bool for_runner;
};

// False only for a file of another owner that the host does not let the
// process write; the process's own read-only files are writable here.
TEST_F(PosixFileSystemTest, MayWriteAnswersForOtherOwnersFilesOnly) {
  bool allowed = true;
  EXPECT_EQ(fs.may_write(dir.path("NONE.MOD"), &allowed), kDosFileNotFound);
  EXPECT_FALSE(allowed);
  dir.write("own.mod", "x", 0444);
  EXPECT_EQ(fs.may_write(dir.path("OWN.MOD"), &allowed), kDosOk);
  EXPECT_TRUE(allowed);
  if (!testing::may_become_other_users()) GTEST_SKIP() << "only root can make files of other owners";
  ASSERT_EQ(::chown(dir.root().c_str(), kRunnerUid, kRunnerGid), 0);
  CurrentDir here(dir.root());
  const MayWriteCase cases[] = {
      {kRunnerUid, kRunnerGid, 0444, true, true},  {kRunnerUid, kRunnerGid, 0644, true, true},
      {kRunnerUid, kRunnerGid, 0000, true, true},  {kOtherUid, kOtherGid, 0666, true, true},
      {kOtherUid, kSharedGid, 0664, true, true},   {kOtherUid, kOtherGid, 0664, true, false},
      {kOtherUid, kSharedGid, 0644, true, false},  {kOtherUid, kOtherGid, 0444, true, false},
      {kOtherUid, kOtherGid, 0000, true, false},
  };
  for (const MayWriteCase& c : cases) {
    std::ostringstream what;
    what << c.owner << ":" << c.group << " " << std::oct << c.mode;
    dir.write("song.mod", "x", c.mode);
    ASSERT_EQ(::chown(dir.path("song.mod").c_str(), c.owner, c.group), 0);
    EXPECT_EQ(fs.may_write("SONG.MOD", &allowed), kDosOk) << what.str();
    EXPECT_EQ(allowed, c.for_root) << what.str();
    const testing::ChildRun run = testing::run_as({}, [&](std::string*) {
      bool runner_allowed = false;
      if (fs.may_write("SONG.MOD", &runner_allowed) != kDosOk) return 2;
      return runner_allowed ? 1 : 0;
    });
    EXPECT_EQ(run.status, c.for_runner ? 1 : 0) << what.str();
  }
}

struct RespellCase {
  std::vector<std::string> entries;
  const char* asked;     // a DOS name of the first entry
  const char* spelling;  // the spelling to give back
  const char* after;     // the first entry's host name afterwards
};

void PrintTo(const RespellCase& c, std::ostream* os) { *os << c.asked << " as " << c.spelling; }

class PosixFsRespell : public PosixFileSystemTest, public ::testing::WithParamInterface<RespellCase> {};

TEST_P(PosixFsRespell, GivesBackTheLetterCaseOfTheSameName) {
  for (const std::string& name : GetParam().entries) dir.write(name, name);
  const std::vector<DirEntry> before = fs.find(dir.dos(GetParam().asked), kMaskFiles);
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(fs.respell(dir.dos(GetParam().asked), GetParam().spelling), kDosOk);
  EXPECT_EQ(dir.read(GetParam().after), GetParam().entries[0]);
  // The DOS name stays what it was.
  const std::vector<DirEntry> after = fs.find(dir.dos(GetParam().asked), kMaskFiles);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].name, before[0].name);
  EXPECT_EQ(after[0].id, before[0].id);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PosixFsRespell,
    ::testing::Values(RespellCase{{"SONGS.ARJ"}, "SONGS.ARJ", "songs.zip", "songs.arj"},
                      RespellCase{{"SONGS.ARJ"}, "SONGS.ARJ", "Songs.Zip", "Songs.Arj"},  // a capital first
                      RespellCase{{"SONGS.ARJ"}, "SONGS.ARJ", "Songs.zIP", "Songs.ARJ"},  // mixed case: upper
                      RespellCase{{"Ballz Song.ARJ"}, "BALLZS~1.ARJ", "Ballz Song.zip", "Ballz Song.arj"},
                      RespellCase{{"SONGS.669"}, "SONGS.669", "songs.zip", "songs.669"},
                      // Another name, a spelling that is taken, a spelling
                      // that would show under another name: nothing changes.
                      RespellCase{{"OTHER.ARJ"}, "OTHER.ARJ", "songs.zip", "OTHER.ARJ"},
                      RespellCase{{"SONGS.ARJ", "songs.arj"}, "SONGS.ARJ", "songs.zip", "SONGS.ARJ"},
                      RespellCase{{"SONGS.ARJ", "SONGS.ZIP"}, "SONGS.ARJ", "songs.zip", "songs.arj"}));

TEST_F(PosixFileSystemTest, HostSpellingOfAFileAndOfNothing) {
  dir.write("Ballz Song.zip", "x");
  EXPECT_EQ(fs.host_spelling(dir.dos("BALLZS~1.ZIP")), "Ballz Song.zip");
  EXPECT_EQ(fs.host_spelling(dir.dos("ballz song.ZIP")), "Ballz Song.zip");
  EXPECT_EQ(fs.host_spelling(dir.dos("MISSING.ZIP")), "");
}

// A directory of this user's own, by a name that is no link: only such a
// one is cleared as the archive work directory.
TEST_F(PosixFileSystemTest, OwnDirectoryIsAPlainDirectoryOfThisUser) {
  dir.mkdir("Mine");
  dir.mkdir("elsewhere");
  dir.write("file", "f");
  ASSERT_EQ(::symlink("elsewhere", dir.path("LINK").c_str()), 0);
  const std::pair<const char*, int> table[] = {
      {"MINE", kDosOk}, {"LINK", kDosAccessDenied}, {"FILE", kDosAccessDenied}, {"NONE", kDosFileNotFound}};
  for (const auto& [name, state] : table) EXPECT_EQ(fs.own_directory(dir.dos(name)), state) << name;
  if (!testing::may_become_other_users()) GTEST_SKIP() << "only root can make a directory of another owner";
  dir.mkdir("theirs");
  ASSERT_EQ(::chown(dir.path("theirs").c_str(), kOtherUid, kOtherGid), 0);
  EXPECT_EQ(fs.own_directory(dir.dos("THEIRS")), kDosAccessDenied);
}

// Everything below goes, what a link leads to stays, and a directory that
// denies its owner everything is opened up first.
TEST_F(PosixFileSystemTest, RemoveTreeTakesAllBelowAndFollowsNoLink) {
  dir.mkdir("outside");
  dir.write("outside/kept", "kept");
  dir.mkdir(".plix-Ab12Cd");
  dir.mkdir(".plix-Ab12Cd/sub");
  dir.write(".plix-Ab12Cd/sub/member", "m");
  ASSERT_EQ(::symlink(dir.path("outside").c_str(), dir.path(".plix-Ab12Cd/up").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.path(".plix-Ab12Cd/fifo").c_str(), 0600), 0);
  ASSERT_EQ(::chmod(dir.path(".plix-Ab12Cd/sub").c_str(), 0), 0);
  ASSERT_EQ(::symlink("outside", dir.path("LINK").c_str()), 0);
  const std::vector<DirEntry> found = fs.find(dir.dos("*.*"), kMaskEverything);
  std::string alias;
  for (const DirEntry& e : found) {
    if (e.long_name == ".plix-Ab12Cd") alias = e.name;
  }
  ASSERT_FALSE(alias.empty());
  EXPECT_EQ(fs.remove_tree(dir.dos("LINK")), kDosAccessDenied);
  EXPECT_EQ(fs.remove_tree(dir.dos(alias)), kDosOk);
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"LINK", "outside"}));
  EXPECT_EQ(dir.read("outside/kept"), "kept");
}

}  // namespace
}  // namespace plix