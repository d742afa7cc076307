/*
 * Checks that an archive's kind is told from its first bytes and that member names are read from
 * its headers. Names are read from archives made by the real tools, from corpus files and from the
 * bytes of the build_ functions, which can hold names and cuts that a tool would not write. Tests
 * that need tools or the corpus skip without them; the rest run anywhere. member_names gives
 * nullopt for what it cannot read.
 */
#include "archivers/kinds.h"

#include <gtest/gtest.h>

#include "archivers/archiver_support.h"
#include "support/test_host.h"

namespace plix::archivers {
namespace {

using testing::TempDir;
using testing::write_text;
using namespace plix::testing::archivers;
using namespace std::string_literals;

TEST(ArchiveKinds, AreToldBySignature) {
  // The text with its padding fills 20 bytes, so the four-byte ZOO tag stands at offset 20. The
  // explicit length keeps the two NULs, at the first of which a plain literal would end.
  const std::string zoo = std::string("ZOO 2.10 Archive.\x1a\0\0", 20) + "\xdc\xa7\xc4\xfd";
  // ARJ needs a believable header size after its mark: 26 00 is 38 and passes, while 0 and 65535
  // do not. ARC has a mark of one byte, so the method and a NUL within the 13-byte name field must
  // agree as well; "SONGNAMETOOLONG" fills that field without one. The LZH rows differ in the
  // method's letters alone, and "-lh9-" is not accepted.
  const struct {
    std::string head;
    ArchiveFormat kind;
  } table[] = {
      {"PK\x03\x04rest", ArchiveFormat::kZip},
      {"PK\x05\x06", ArchiveFormat::kZip},  // an empty ZIP
      {std::string("Rar!\x1a\x07\x00", 7), ArchiveFormat::kRar},
      {std::string("Rar!\x1a\x07\x01\x00", 8), ArchiveFormat::kRar},
      {"RE~^", ArchiveFormat::kRar},
      {std::string("\x60\xea\x26\x00", 4), ArchiveFormat::kArj},
      {std::string("\x60\xea\x00\x00", 4), ArchiveFormat::kUnknown},  // a header size of 0
      {std::string("\x60\xea\xff\xff", 4), ArchiveFormat::kUnknown},  // larger than ARJ writes
      {"\x27\x00-lh5-"s, ArchiveFormat::kLzh},
      {"\x27\x00-lz4-"s, ArchiveFormat::kLzh},
      {"\x27\x00-lhd-"s, ArchiveFormat::kLzh},
      {"\x27\x00-lh9-"s, ArchiveFormat::kUnknown},
      {zoo, ArchiveFormat::kZoo},
      {"UC2\x1a", ArchiveFormat::kUc2},
      {"HLSQZ1", ArchiveFormat::kSqz},
      {"\x1aHP%", ArchiveFormat::kHyp},
      {"\x1aST%", ArchiveFormat::kHyp},
      {std::string("\x1a\x08SONG.MOD\0\0\0\0\0", 15), ArchiveFormat::kArc},
      {std::string("\x1a\x0aSONG.MOD\0\0\0\0\0", 15), ArchiveFormat::kArc},  // PAK's crushing
      {std::string("\x1a\x00", 2), ArchiveFormat::kArc},                     // an empty ARC
      {std::string("\x1a\x0cSONG.MOD\0\0\0\0\0", 15), ArchiveFormat::kUnknown},
      {std::string("\x1a\x02SONGNAMETOOLONG", 15), ArchiveFormat::kUnknown},  // no NUL in the name
      {"M.K.", ArchiveFormat::kUnknown},
      {"", ArchiveFormat::kUnknown},
  };
  for (const auto& row : table) EXPECT_EQ(kind_of(row.head), row.kind) << kind_name(row.kind);
}

TEST(ArchiveKinds, OfAFileReadsItsFirstBytes) {
  TempDir dir;
  // The file's name says nothing about its kind, so the answer can come from the content alone.
  write_text(dir / "PLIXARC.$$$", build_arc({{"SONG.MOD", "x"}}));
  ArchiveFormat kind = ArchiveFormat::kUnknown;
  EXPECT_EQ(kind_of_file(dir / "PLIXARC.$$$", &kind), 0);
  EXPECT_EQ(kind, ArchiveFormat::kArc);
  EXPECT_NE(kind_of_file(dir / "missing", &kind), 0);
}

using Names = std::vector<std::string>;

TEST(MemberNames, AreReadFromArchivesTheToolsMade) {
  const std::string missing = missing_tools({"zip", "arj", "jlha"});
  if (!missing.empty()) GTEST_SKIP() << missing;
  TempDir dir;
  // The names cover a space and a leading dash. They must come back in this order and without the
  // "./" that make_arj and make_lzh put before them.
  const Files files = {{"SONG.MOD", "a"}, {"Ballz Song.xm", "b"}, {"-odd.s3m", "c"}};
  ASSERT_TRUE(make_zip(dir / "a.zip", files));
  ASSERT_TRUE(make_arj(dir / "a.arj", files));
  ASSERT_TRUE(make_lzh(dir / "a.lzh", files));
  const Names expected = {"SONG.MOD", "Ballz Song.xm", "-odd.s3m"};
  EXPECT_EQ(member_names(ArchiveFormat::kZip, dir / "a.zip"), expected);
  EXPECT_EQ(member_names(ArchiveFormat::kArj, dir / "a.arj"), expected);
  EXPECT_EQ(member_names(ArchiveFormat::kLzh, dir / "a.lzh"), expected);
}

TEST(MemberNames, LeaveDirectoriesOutUnlessAsked) {
  TempDir dir;
  // The formats mark a directory differently: build_zip adds a slash to the name, build_arj sets a
  // file type and build_lzh uses the method "-lhd-". The reader has to give "sub/" for each of
  // them.
  const std::vector<Member> members = {{"sub", "", Member::kDirectory}, {"sub/A.MOD", "a"}, {"B.MOD", "b"}};
  const struct {
    ArchiveFormat kind;
    std::string bytes;
    Names with_directories;
  } table[] = {
      {ArchiveFormat::kZip, build_zip(members), {"sub/", "sub/A.MOD", "B.MOD"}},
      {ArchiveFormat::kArj, build_arj(members), {"sub/", "sub/A.MOD", "B.MOD"}},
      {ArchiveFormat::kLzh, build_lzh(members), {"sub/", "sub/A.MOD", "B.MOD"}},
  };
  for (const auto& row : table) {
    write_text(dir / "x", row.bytes);
    EXPECT_EQ(member_names(row.kind, dir / "x"), (Names{"sub/A.MOD", "B.MOD"})) << kind_name(row.kind);
    EXPECT_EQ(member_names(row.kind, dir / "x", true), row.with_directories) << kind_name(row.kind);
  }
}

// The names as the archive holds them, those that climb out too, and the
// names of ARC and PAK, which hold no directories.
TEST(MemberNames, AreGivenAsTheArchiveHoldsThem) {
  TempDir dir;
  // Each name has at most 12 characters, so build_arc does not cut it and one expected list serves
  // all four kinds. The backslash must come back as it is, not turned into a slash.
  const std::vector<Member> members = {{"../UP.MOD", "u"}, {"..\\BS.MOD", "b"}, {"/ABS.MOD", "a"}, {"OK.MOD", "o"}};
  const Names names = {"../UP.MOD", "..\\BS.MOD", "/ABS.MOD", "OK.MOD"};
  for (const auto& [kind, bytes] : {std::pair{ArchiveFormat::kZip, build_zip(members)},
                                    std::pair{ArchiveFormat::kArj, build_arj(members)},
                                    std::pair{ArchiveFormat::kLzh, build_lzh(members)},
                                    std::pair{ArchiveFormat::kArc, build_arc(members)}}) {
    write_text(dir / "x", bytes);
    EXPECT_EQ(member_names(kind, dir / "x"), names) << kind_name(kind);
  }
}

// jlha writes a directory header of "." for a member of none: the path is
// the name alone. A real directory header comes before the name.
TEST(MemberNames, OfLzhWithDirectoryHeaders) {
  const std::string missing = missing_tools({"jlha"});
  if (!missing.empty()) GTEST_SKIP() << missing;
  TempDir dir;
  // One member without a directory and one below "sub" cover both forms of the header in one
  // archive.
  ASSERT_TRUE(make_lzh(dir / "a.lzh", {{"SONG.MOD", "a"}, {"sub/B.MOD", "b"}}));
  EXPECT_EQ(member_names(ArchiveFormat::kLzh, dir / "a.lzh"), (Names{"SONG.MOD", "sub/B.MOD"}));
}

TEST(MemberNames, OfLzhHeaderLevelsZeroAndTwo) {
  // These two files have header levels that the other LZH tests do not both cover: build_lzh
  // writes level 0 alone.
  const std::string corpus = testing::corpus_dir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  EXPECT_EQ(member_names(ArchiveFormat::kLzh, corpus + "/archive/l0_lzhuff1.lzh"), Names{"MOD.Bourdon"});
  EXPECT_EQ(member_names(ArchiveFormat::kLzh, corpus + "/archive/l2_lzhuff7.lzh"), Names{"lepeltheme.mod"});
}

TEST(MemberNames, AreNoneForACutOrForeignFile) {
  TempDir dir;
  const std::vector<Member> members = {{"A.MOD", std::string(100, 'a')}};
  // Each cut falls inside the member. ZIP has 30 + 5 bytes of header before 100 of data, so 60
  // bytes end in the data, before the central directory. ARJ's main header takes 50 bytes and the
  // member's 47, so 80 ends within the latter. LZH and ARC have headers of 29 bytes, so 50 and 40
  // end in the data.
  const struct {
    ArchiveFormat kind;
    std::string bytes;
  } table[] = {
      {ArchiveFormat::kZip, build_zip(members).substr(0, 60)},
      {ArchiveFormat::kArj, build_arj(members).substr(0, 80)},
      {ArchiveFormat::kLzh, build_lzh(members).substr(0, 50)},
      {ArchiveFormat::kZip, "not a zip at all, not even close to one"},
      {ArchiveFormat::kArj, build_zip(members)},
      {ArchiveFormat::kArc, build_arc(members).substr(0, 40)},
      {ArchiveFormat::kRar, "Rar!\x1a\x07\x01\x00"s},  // no reader of its own: lsar lists it
  };
  for (const auto& row : table) {
    write_text(dir / "x", row.bytes);
    // nullopt, not an empty list, which would say that the archive was read and holds no members.
    EXPECT_EQ(member_names(row.kind, dir / "x"), std::nullopt) << kind_name(row.kind);
  }
}

}  // namespace
}  // namespace plix::archivers
