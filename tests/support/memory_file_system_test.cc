/*
 * Checks the in-memory file system through its public calls, one behaviour per test. The fixture
 * fills a small tree before each test, and a test then acts on it by path or by handle and
 * compares status codes, names, bytes, attributes and times. Several tests use tables whose rows
 * share one tree, so what an earlier row creates is still there for the later ones. Refusals are
 * often followed by a look at the files, to show that nothing was changed.
 */
#include "support/memory_file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plix::testing {
namespace {

using Bytes = MemoryFileSystem::Bytes;

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Keeps the order in which find returned the entries, so the comparisons below check order too.
std::vector<std::string> names_of(const std::vector<DirEntry>& entries) {
  std::vector<std::string> out;
  for (const DirEntry& e : entries) out.push_back(e.name);
  return out;
}

// Everything a handle reads from its position on.
std::string rest_of(MemoryFileSystem& fs, Handle h) {
  std::string out;
  // Content longer than seven bytes takes several reads, which also tests that the position moves
  // on. The loop ends at a successful read of nothing.
  char buf[7];
  size_t got = 0;
  while (fs.read(h, buf, sizeof buf, &got) == kDosOk && got != 0) out.append(buf, got);
  return out;
}

// GoogleTest builds a new fixture for each test, so changes to the tree do not reach the next one.
class MemoryFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running on a half-filled tree.
    ASSERT_TRUE(fs.put_file("A.MOD", "aaaa"));
    ASSERT_TRUE(fs.put_file("B.S3M", "bb"));
    // Hidden here, system on the next line and read-only after that: each gives the mask and
    // refusal tests one file to tell apart.
    ASSERT_TRUE(fs.put_file("C.MOD", "c", kAttrHidden | kAttrArchive));
    ASSERT_TRUE(fs.put_file("D.MOD", "d", kAttrSystem));
    ASSERT_TRUE(fs.put_file("E.MOD", "eeeeee", kAttrReadOnly | kAttrArchive));
    ASSERT_TRUE(fs.put_file("README", "r"));
    // Must come before F.XM is put in it, since put_file does not make directories.
    ASSERT_EQ(fs.make_dir("SUB"), kDosOk);
    ASSERT_TRUE(fs.put_file("SUB\\F.XM", "ff"));
  }

  std::string text_of(std::string_view path) const {
    const auto b = fs.file(path);
    // The marker keeps a missing file apart from an empty one, which would give "".
    return b ? std::string(b->begin(), b->end()) : "(none)";
  }

  MemoryFileSystem fs;
};

TEST_F(MemoryFileSystemTest, NamesAreDosNamesInAnyLetterCase) {
  struct Case {
    const char* path;
    int status;
  };
  // The failures differ by where the path breaks. A missing last name is a file not found; a
  // missing directory, a file used as a directory, or a step above the root is a path not found. A
  // directory itself is refused, and "*.MOD" is looked up as a plain name.
  const Case cases[] = {
      {"A.MOD", kDosOk},          {"a.mod", kDosOk},          {"C:a.Mod", kDosOk},
      {"\\A.MOD", kDosOk},        {"/sub/f.xm", kDosOk},      {"SUB\\..\\A.MOD", kDosOk},
      {".\\SUB\\.\\F.XM", kDosOk}, {"X.MOD", kDosFileNotFound}, {"NOSUB\\F.XM", kDosPathNotFound},
      {"A.MOD\\F.XM", kDosPathNotFound}, {"..\\A.MOD", kDosPathNotFound}, {"SUB", kDosAccessDenied},
      {"*.MOD", kDosFileNotFound},
  };
  for (const Case& c : cases) {
    Handle h = kNoHandle;
    EXPECT_EQ(fs.open_read(c.path, &h), c.status) << c.path;
    // A handle must come back exactly when the call succeeds.
    EXPECT_EQ(h != kNoHandle, c.status == kDosOk) << c.path;
    if (h != kNoHandle) fs.close(h);
  }
}

TEST_F(MemoryFileSystemTest, OnlyValidNamesAreMade) {
  struct Case {
    const char* path;
    int status;
  };
  // The refused names are too long, hold a wildcard, have two dots or hold a space. "SUB\" names
  // the directory itself, and "NOSUB\NEW" fails on the way, before its name is judged.
  const Case cases[] = {
      {"new.txt", kDosOk},           {"PLIX$$$.TMP", kDosOk},          {"SUB\\NEW", kDosOk},
      {"LONGFILENAME.TXT", kDosAccessDenied}, {"A*B", kDosAccessDenied}, {"TWO.DOT.S", kDosAccessDenied},
      {"SUB\\", kDosAccessDenied},   {"NOSUB\\NEW", kDosPathNotFound}, {"A B", kDosAccessDenied},
  };
  for (const Case& c : cases) {
    Handle h = kNoHandle;
    EXPECT_EQ(fs.create(c.path, &h), c.status) << c.path;
    if (h != kNoHandle) fs.close(h);
  }
  // The created files remain after their handles are closed, stored in upper case: "new.txt" is
  // listed as NEW.TXT.
  EXPECT_EQ(fs.names(""), (std::vector<std::string>{"A.MOD", "B.S3M", "C.MOD", "D.MOD", "E.MOD", "NEW.TXT",
                                                     "PLIX$$$.TMP", "README", "SUB"}));
  EXPECT_EQ(fs.names("sub"), (std::vector<std::string>{"F.XM", "NEW"}));
  // A missing directory gives the same empty list as an empty one.
  EXPECT_EQ(fs.names("NOSUB"), (std::vector<std::string>{}));
}

TEST_F(MemoryFileSystemTest, FindMatchesDosWildcardsAndMasks) {
  struct Case {
    const char* pattern;
    uint8_t mask;
    std::vector<std::string> names;
  };
  // "*.*" also finds README, which has no dot, while "*" alone finds just names without an
  // extension. C.MOD is hidden, so its exact name is not enough under kMaskNormal. The dot entries
  // need both a mask with directories and a pattern that matches them, so "SUB\*.XM" leaves them
  // out.
  const Case cases[] = {
      {"*.MOD", kMaskNormal, {"A.MOD", "E.MOD"}},
      {"*.mod", kMaskFiles, {"A.MOD", "C.MOD", "D.MOD", "E.MOD"}},
      {"*.*", kMaskEverything, {"A.MOD", "B.S3M", "C.MOD", "D.MOD", "E.MOD", "README", "SUB"}},
      {"*.*", kMaskNormal, {"A.MOD", "B.S3M", "E.MOD", "README"}},
      {"*", kMaskEverything, {"README", "SUB"}},
      {"?.MOD", kMaskNormal, {"A.MOD", "E.MOD"}},
      {"A.MOD", kMaskNormal, {"A.MOD"}},
      {"a.m?d", kMaskNormal, {"A.MOD"}},
      {"C.MOD", kMaskNormal, {}},
      {"SUB", kMaskNormal, {}},
      {"SUB", kMaskEverything, {"SUB"}},
      {"SUB\\*.*", kMaskEverything, {".", "..", "F.XM"}},
      {"sub/*.*", kMaskNormal, {"F.XM"}},
      {"SUB\\*.XM", kMaskEverything, {"F.XM"}},
      {"NOSUB\\*.*", kMaskEverything, {}},
      {"A.MOD\\*.*", kMaskEverything, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(names_of(fs.find(c.pattern, c.mask)), c.names) << c.pattern;
}

TEST_F(MemoryFileSystemTest, FoundEntriesTellSizeAttributesTimeAndIdentity) {
  const std::vector<DirEntry> found = fs.find("E.MOD", kMaskFiles);
  ASSERT_EQ(found.size(), 1u);
  // The six bytes of "eeeeee".
  EXPECT_EQ(found[0].size, 6u);
  EXPECT_EQ(found[0].attr, kAttrReadOnly | kAttrArchive);
  EXPECT_EQ(found[0].time, MemoryFileSystem::kDefaultClock);
  // The names here are DOS names already, so no long name is filled in.
  EXPECT_TRUE(found[0].long_name.empty());
  FileId id;
  ASSERT_EQ(fs.identify("e.mod", &id), kDosOk);
  // find and identify must agree on the identity, although one starts from a pattern and the other
  // from a path.
  EXPECT_EQ(found[0].id, id);
  const std::vector<DirEntry> dir = fs.find("SUB", kMaskEverything);
  ASSERT_EQ(dir.size(), 1u);
  EXPECT_EQ(dir[0].attr, kAttrDirectory);
  EXPECT_EQ(dir[0].size, 0u);
}

TEST_F(MemoryFileSystemTest, ReadsAndWritesMoveFromThePosition) {
  Handle w = kNoHandle;
  ASSERT_EQ(fs.create("OUT.BIN", &w), kDosOk);
  size_t put = 0;
  EXPECT_EQ(fs.write(w, "hello", 5, &put), kDosOk);
  EXPECT_EQ(put, 5u);
  // Three bytes behind the end of "hello".
  EXPECT_EQ(fs.seek(w, 8), kDosOk);
  EXPECT_EQ(fs.write(w, "!", 1, &put), kDosOk);  // behind the end: the gap holds zeros
  EXPECT_EQ(fs.seek(w, 1), kDosOk);
  EXPECT_EQ(fs.write(w, "E", 1, &put), kDosOk);
  // The position stays at 2 and the length at 9, as the next checks show.
  EXPECT_EQ(fs.write(w, "", 0, &put), kDosOk);  // nothing written, nothing cut
  uint64_t at = 0, size = 0;
  EXPECT_EQ(fs.tell(w, &at), kDosOk);
  EXPECT_EQ(at, 2u);
  EXPECT_EQ(fs.size(w, &size), kDosOk);
  // Five bytes, a gap of three and the "!" make 9; the "E" replaced a byte and added none.
  EXPECT_EQ(size, 9u);
  char c;
  // Starts at 1 so that the check for 0 proves the failed read reset it.
  size_t got = 1;
  EXPECT_EQ(fs.read(w, &c, 1, &got), kDosAccessDenied);  // open for writing only
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(fs.close(w), kDosOk);
  // The length is given because the text holds zero bytes, at which a plain C string would end.
  EXPECT_EQ(*fs.file("OUT.BIN"), bytes(std::string("hEllo\0\0\0!", 9)));

  Handle r = kNoHandle;
  ASSERT_EQ(fs.open_read("OUT.BIN", &r), kDosOk);
  EXPECT_EQ(fs.write(r, "x", 1, &put), kDosAccessDenied);
  EXPECT_EQ(put, 0u);
  EXPECT_EQ(fs.seek(r, 4), kDosOk);
  // From position 4 there are five bytes left: the "o", three zeros and the "!".
  EXPECT_EQ(rest_of(fs, r), std::string("o\0\0\0!", 5));
  EXPECT_EQ(fs.read(r, &c, 1, &got), kDosOk);  // at the end: a short read, no error
  EXPECT_EQ(got, 0u);
  // A position far behind the 9 bytes is allowed, and reading there is an ordinary end of file.
  EXPECT_EQ(fs.seek(r, 100), kDosOk);
  EXPECT_EQ(fs.read(r, &c, 1, &got), kDosOk);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(fs.close(r), kDosOk);
}

// One call of each kind that takes a handle, all with the same stale number.
TEST_F(MemoryFileSystemTest, AClosedHandleIsInvalidForEveryCall) {
  Handle h = kNoHandle;
  ASSERT_EQ(fs.open_read("A.MOD", &h), kDosOk);
  EXPECT_EQ(fs.open_handles(), 1u);
  EXPECT_EQ(fs.close(h), kDosOk);
  EXPECT_EQ(fs.open_handles(), 0u);
  char buf[1];
  size_t n = 0;
  uint64_t v = 0;
  uint32_t t = 0;
  EXPECT_EQ(fs.read(h, buf, 1, &n), kDosInvalidHandle);
  // The handle was open for reading, yet the answer is kDosInvalidHandle and not kDosAccessDenied:
  // the lookup comes before the check of the mode.
  EXPECT_EQ(fs.write(h, buf, 1, &n), kDosInvalidHandle);
  EXPECT_EQ(fs.seek(h, 0), kDosInvalidHandle);
  EXPECT_EQ(fs.tell(h, &v), kDosInvalidHandle);
  EXPECT_EQ(fs.size(h, &v), kDosInvalidHandle);
  EXPECT_EQ(fs.flush(h), kDosInvalidHandle);
  EXPECT_EQ(fs.get_time(h, &t), kDosInvalidHandle);
  EXPECT_EQ(fs.set_time(h, t), kDosInvalidHandle);
  // A second close reports the error too.
  EXPECT_EQ(fs.close(h), kDosInvalidHandle);
}

// As on the host, what has the name is never opened for writing.
TEST_F(MemoryFileSystemTest, CreateRefusesEveryNameThatIsTaken) {
  const std::string a_before = text_of("A.MOD");
  // A plain file in another letter case, a read-only file and a directory: all three count as
  // taken.
  for (const char* name : {"a.mod", "E.MOD", "SUB"}) {
    Handle h = kNoHandle;
    EXPECT_EQ(fs.create(name, &h), kDosFileExists) << name;
    EXPECT_EQ(h, kNoHandle) << name;
  }
  EXPECT_EQ(text_of("A.MOD"), a_before);
  EXPECT_EQ(text_of("E.MOD"), "eeeeee");
  // A refused create must not leave an open handle behind.
  EXPECT_EQ(fs.open_handles(), 0u);
}

TEST_F(MemoryFileSystemTest, RemoveRefusesReadOnlyFilesAndDirectories) {
  EXPECT_EQ(fs.remove("E.MOD"), kDosAccessDenied);
  EXPECT_EQ(fs.remove("SUB"), kDosAccessDenied);
  EXPECT_EQ(fs.remove("X.MOD"), kDosFileNotFound);
  // The missing directory decides the error here, unlike the missing file one line above.
  EXPECT_EQ(fs.remove("NOSUB\\X.MOD"), kDosPathNotFound);
  Handle h = kNoHandle;
  ASSERT_EQ(fs.open_read("A.MOD", &h), kDosOk);
  // Removed while the handle is open; reading through it afterwards must still give the four
  // bytes.
  EXPECT_EQ(fs.remove("a.mod"), kDosOk);
  EXPECT_FALSE(fs.file("A.MOD"));
  EXPECT_EQ(rest_of(fs, h), "aaaa");  // an open file outlives its name
  fs.close(h);
  EXPECT_EQ(text_of("E.MOD"), "eeeeee");
}

TEST_F(MemoryFileSystemTest, OwnDirectoriesAndTheirRemovalWithAllInThem) {
  EXPECT_EQ(fs.own_directory("sub"), kDosOk);
  EXPECT_EQ(fs.own_directory("A.MOD"), kDosAccessDenied);
  // A missing last name reports a file not found, even though a directory was asked for.
  EXPECT_EQ(fs.own_directory("NONE"), kDosFileNotFound);
  EXPECT_EQ(fs.remove_tree("A.MOD"), kDosAccessDenied);
  EXPECT_EQ(fs.remove_tree("NONE"), kDosFileNotFound);
  // SUB still holds F.XM, a case that remove_dir refuses.
  EXPECT_EQ(fs.remove_tree("sub"), kDosOk);
  EXPECT_EQ(fs.names(""), (std::vector<std::string>{"A.MOD", "B.S3M", "C.MOD", "D.MOD", "E.MOD", "README"}));
}

// Covers targets that are taken, paths that are missing, and moves that must keep the file's
// identity.
TEST_F(MemoryFileSystemTest, RenameNeverReplaces) {
  FileId id, moved;
  ASSERT_EQ(fs.identify("A.MOD", &id), kDosOk);
  EXPECT_EQ(fs.rename("A.MOD", "B.S3M"), kDosAccessDenied);
  EXPECT_EQ(fs.rename("A.MOD", "b.s3m"), kDosAccessDenied);
  // Even its own name counts as taken.
  EXPECT_EQ(fs.rename("A.MOD", "A.MOD"), kDosAccessDenied);
  EXPECT_EQ(fs.rename("A.MOD", "SUB"), kDosAccessDenied);
  EXPECT_EQ(text_of("B.S3M"), "bb");
  EXPECT_EQ(fs.rename("X.MOD", "Y.MOD"), kDosFileNotFound);
  EXPECT_EQ(fs.rename("A.MOD", "NOSUB\\A.MOD"), kDosPathNotFound);
  // Twelve characters without a dot do not fit the eight of a DOS name.
  EXPECT_EQ(fs.rename("A.MOD", "LONGFILENAME"), kDosAccessDenied);
  EXPECT_EQ(fs.rename("a.mod", "sub\\g.mod"), kDosOk);
  EXPECT_FALSE(fs.file("A.MOD"));
  EXPECT_EQ(text_of("SUB\\G.MOD"), "aaaa");
  ASSERT_EQ(fs.identify("SUB\\G.MOD", &moved), kDosOk);
  // The same identity shows that the file was moved and not copied.
  EXPECT_EQ(moved, id);
  EXPECT_EQ(fs.rename("E.MOD", "E.BAK"), kDosOk);  // read-only files may be renamed
  // Would put the directory inside itself.
  EXPECT_EQ(fs.rename("SUB", "SUB\\INNER"), kDosAccessDenied);
  EXPECT_EQ(fs.rename("SUB", "DIR"), kDosOk);
  // Goes into the renamed directory, up again and back in, so the parent link and the new name are
  // both tried.
  EXPECT_EQ(text_of("DIR\\..\\DIR\\F.XM"), "ff");
}

TEST_F(MemoryFileSystemTest, ALinkIsASecondNameOfOneFile) {
  EXPECT_EQ(fs.link("A.MOD", "SUB\\A.BAK"), kDosOk);
  FileId a, bak;
  ASSERT_EQ(fs.identify("A.MOD", &a), kDosOk);
  ASSERT_EQ(fs.identify("SUB\\A.BAK", &bak), kDosOk);
  EXPECT_EQ(a, bak);
  // A link does not replace an existing file, just as rename does not.
  EXPECT_EQ(fs.link("A.MOD", "B.S3M"), kDosAccessDenied);
  EXPECT_EQ(fs.link("SUB", "SUB2"), kDosAccessDenied);
  EXPECT_EQ(fs.link("X.MOD", "Y.MOD"), kDosFileNotFound);
  EXPECT_EQ(fs.remove("A.MOD"), kDosOk);
  // The bytes survive because the second name still holds the file.
  EXPECT_EQ(text_of("SUB\\A.BAK"), "aaaa");
  FileId other;
  ASSERT_EQ(fs.identify("B.S3M", &other), kDosOk);
  EXPECT_NE(other, bak);
}

TEST_F(MemoryFileSystemTest, TheWorkFileTakesTheModulesPlace) {
  // Made read-only on purpose, to see that bit cleared once the file has taken the module's place.
  ASSERT_TRUE(fs.put_file("PLIX$$$.TMP", "stamped", kAttrArchive | kAttrReadOnly));
  FileId work, target;
  ASSERT_EQ(fs.identify("PLIX$$$.TMP", &work), kDosOk);
  // Three refusals: the target is a directory, the model is missing, the work file is missing.
  // A.MOD must come through them unchanged.
  EXPECT_EQ(fs.take_place("PLIX$$$.TMP", "SUB", "A.MOD"), kDosAccessDenied);
  EXPECT_EQ(fs.take_place("PLIX$$$.TMP", "A.MOD", "X.MOD"), kDosFileNotFound);
  EXPECT_EQ(fs.take_place("NONE.TMP", "A.MOD", "A.MOD"), kDosFileNotFound);
  EXPECT_EQ(text_of("A.MOD"), "aaaa");
  EXPECT_EQ(fs.take_place("PLIX$$$.TMP", "a.mod", "A.MOD"), kDosOk);  // over the module
  EXPECT_EQ(text_of("A.MOD"), "stamped");
  EXPECT_FALSE(fs.file("PLIX$$$.TMP"));
  ASSERT_EQ(fs.identify("A.MOD", &target), kDosOk);
  // The name now leads to the work file itself; the old module's identity is gone from it.
  EXPECT_EQ(target, work);
  uint8_t attr = 0;
  ASSERT_EQ(fs.get_attributes("A.MOD", &attr), kDosOk);
  // The read-only bit is cleared and the archive bit stays.
  EXPECT_EQ(attr, kAttrArchive);  // writable by the owner

  // The earlier work file has moved to A.MOD, so this makes a new file and leaves that one alone.
  ASSERT_TRUE(fs.put_file("PLIX$$$.TMP", "new name"));
  // The target name is free here, so the model A.MOD keeps its place and its bytes.
  EXPECT_EQ(fs.take_place("PLIX$$$.TMP", "A.XM", "A.MOD"), kDosOk);  // beside it
  EXPECT_EQ(text_of("A.XM"), "new name");
  EXPECT_EQ(text_of("A.MOD"), "stamped");
}

TEST_F(MemoryFileSystemTest, DirectoriesAreMadeAndRemovedWhenEmpty) {
  EXPECT_EQ(fs.make_dir("SUB"), kDosAccessDenied);
  EXPECT_EQ(fs.make_dir("A.MOD"), kDosAccessDenied);
  EXPECT_EQ(fs.make_dir("NOSUB\\DEEP"), kDosPathNotFound);
  EXPECT_EQ(fs.make_dir("sub\\deep"), kDosOk);
  // A new directory lists the two dot entries and nothing else.
  EXPECT_EQ(names_of(fs.find("SUB\\DEEP\\*.*", kMaskEverything)), (std::vector<std::string>{".", ".."}));
  // Refused twice over in content: SUB holds F.XM and DEEP at this point.
  EXPECT_EQ(fs.remove_dir("SUB"), kDosAccessDenied);
  EXPECT_EQ(fs.remove_dir("SUB\\DEEP"), kDosOk);
  // The second removal finds nothing, which for directories is a path not found; a file's name in
  // the next check gives the same error.
  EXPECT_EQ(fs.remove_dir("SUB\\DEEP"), kDosPathNotFound);
  EXPECT_EQ(fs.remove_dir("A.MOD"), kDosPathNotFound);
  // The root has no name that could be removed.
  EXPECT_EQ(fs.remove_dir("\\"), kDosAccessDenied);
  EXPECT_EQ(fs.remove("SUB\\F.XM"), kDosOk);
  EXPECT_EQ(fs.remove_dir("SUB"), kDosOk);
  // find has no error code, so a directory that is gone shows as an empty result.
  EXPECT_TRUE(fs.find("SUB\\*.*", kMaskEverything).empty());
}

TEST_F(MemoryFileSystemTest, AttributesAreKeptPerFile) {
  uint8_t attr = 0;
  EXPECT_EQ(fs.get_attributes("SUB", &attr), kDosOk);
  EXPECT_EQ(attr, kAttrDirectory);
  // The new value replaces the old one whole, so the archive bit set by the fixture is gone in the
  // check below.
  EXPECT_EQ(fs.set_attributes("A.MOD", kAttrReadOnly | kAttrHidden), kDosOk);
  EXPECT_EQ(fs.get_attributes("a.mod", &attr), kDosOk);
  EXPECT_EQ(attr, kAttrReadOnly | kAttrHidden);
  EXPECT_EQ(fs.remove("A.MOD"), kDosAccessDenied);
  // The exact name does not help, because the file is hidden now and the mask does not ask for
  // that.
  EXPECT_TRUE(fs.find("A.MOD", kMaskNormal).empty());
  EXPECT_EQ(fs.set_attributes("A.MOD", kAttrDirectory), kDosAccessDenied);
  // The call leaves out the directory bit, yet SUB must still have it afterwards.
  EXPECT_EQ(fs.set_attributes("SUB", kAttrHidden), kDosOk);
  EXPECT_EQ(fs.get_attributes("SUB", &attr), kDosOk);
  EXPECT_EQ(attr, kAttrDirectory | kAttrHidden);
  EXPECT_EQ(fs.get_attributes("X.MOD", &attr), kDosFileNotFound);
  EXPECT_EQ(fs.set_attributes("NOSUB\\X", 0), kDosPathNotFound);
}

TEST_F(MemoryFileSystemTest, WhatIsWrittenTakesTheClocksTime) {
  // The date fills the upper 16 bits and its lowest bits are the day, so adding 0x10000 moves 1
  // June 1994 to 2 June at the same hour.
  constexpr uint32_t kLater = MemoryFileSystem::kDefaultClock + 0x10000;
  fs.set_clock(kLater);
  Handle h = kNoHandle;
  uint32_t t = 0;
  ASSERT_EQ(fs.open_read("A.MOD", &h), kDosOk);
  EXPECT_EQ(fs.get_time(h, &t), kDosOk);
  // Changing the clock does not touch files that exist already.
  EXPECT_EQ(t, MemoryFileSystem::kDefaultClock);
  fs.close(h);
  ASSERT_EQ(fs.create("NEW.BIN", &h), kDosOk);
  EXPECT_EQ(fs.get_time(h, &t), kDosOk);
  EXPECT_EQ(t, kLater);
  EXPECT_EQ(fs.set_time(h, 1234), kDosOk);
  EXPECT_EQ(fs.get_time(h, &t), kDosOk);
  EXPECT_EQ(t, 1234u);
  size_t put = 0;
  // Even one byte replaces the time set by hand with the clock's.
  fs.write(h, "x", 1, &put);
  EXPECT_EQ(fs.get_time(h, &t), kDosOk);
  EXPECT_EQ(t, kLater);
  // Set after the last write, so that the check after closing shows close does not stamp the file
  // again.
  EXPECT_EQ(fs.set_time(h, 1234), kDosOk);
  fs.close(h);
  EXPECT_EQ(fs.find("NEW.BIN", kMaskNormal).at(0).time, 1234u);
}

TEST_F(MemoryFileSystemTest, NamesAreSpelledAsDosSpellsThem) {
  EXPECT_EQ(fs.dos_path_of("sub/f.xm"), "sub/f.xm");
  // The path need not exist; the text comes back as it was given.
  EXPECT_EQ(fs.dos_path_of("nothing\\*.*"), "nothing\\*.*");
  EXPECT_EQ(fs.host_spelling("sub\\f.xm"), "F.XM");
  EXPECT_EQ(fs.host_spelling("X.MOD"), "");
  // Succeeds without renaming anything: the final listing still has A.MOD and no A.XM.
  EXPECT_EQ(fs.respell("a.mod", "a.xm"), kDosOk);
  EXPECT_EQ(fs.respell("X.MOD", "x.mod"), kDosFileNotFound);
  EXPECT_EQ(fs.names(""), (std::vector<std::string>{"A.MOD", "B.S3M", "C.MOD", "D.MOD", "E.MOD", "README", "SUB"}));
}

}  // namespace
}  // namespace plix::testing
