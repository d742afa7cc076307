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
  const std::string zoo = std::string("ZOO 2.10 Archive.\x1a\0\0", 20) + "\xdc\xa7\xc4\xfd";
  const struct {
    std::string head;
    ArchiveKind kind;
  } table[] = {
      {"PK\x03\x04rest", ArchiveKind::kZip},
      {"PK\x05\x06", ArchiveKind::kZip},  // an empty ZIP
      {std::string("Rar!\x1a\x07\x00", 7), ArchiveKind::kRar},
      {std::string("Rar!\x1a\x07\x01\x00", 8), ArchiveKind::kRar},
      {"RE~^", ArchiveKind::kRar},
      {std::string("\x60\xea\x26\x00", 4), ArchiveKind::kArj},
      {std::string("\x60\xea\x00\x00", 4), ArchiveKind::kUnknown},  // a header size of 0
      {std::string("\x60\xea\xff\xff", 4), ArchiveKind::kUnknown},  // larger than ARJ writes
      {"\x27\x00-lh5-"s, ArchiveKind::kLzh},
      {"\x27\x00-lz4-"s, ArchiveKind::kLzh},
      {"\x27\x00-lhd-"s, ArchiveKind::kLzh},
      {"\x27\x00-lh9-"s, ArchiveKind::kUnknown},
      {zoo, ArchiveKind::kZoo},
      {"UC2\x1a", ArchiveKind::kUc2},
      {"HLSQZ1", ArchiveKind::kSqz},
      {"\x1aHP%", ArchiveKind::kHyp},
      {"\x1aST%", ArchiveKind::kHyp},
      {std::string("\x1a\x08SONG.MOD\0\0\0\0\0", 15), ArchiveKind::kArc},
      {std::string("\x1a\x0aSONG.MOD\0\0\0\0\0", 15), ArchiveKind::kArc},  // PAK's crushing
      {std::string("\x1a\x00", 2), ArchiveKind::kArc},                     // an empty ARC
      {std::string("\x1a\x0cSONG.MOD\0\0\0\0\0", 15), ArchiveKind::kUnknown},
      {std::string("\x1a\x02SONGNAMETOOLONG", 15), ArchiveKind::kUnknown},  // no NUL in the name
      {"M.K.", ArchiveKind::kUnknown},
      {"", ArchiveKind::kUnknown},
  };
  for (const auto& row : table) EXPECT_EQ(kind_of(row.head), row.kind) << kind_name(row.kind);
}

TEST(ArchiveKinds, OfAFileReadsItsFirstBytes) {
  TempDir dir;
  write_text(dir / "PLIXARC.$$$", build_arc({{"SONG.MOD", "x"}}));
  ArchiveKind kind = ArchiveKind::kUnknown;
  EXPECT_EQ(kind_of_file(dir / "PLIXARC.$$$", &kind), 0);
  EXPECT_EQ(kind, ArchiveKind::kArc);
  EXPECT_NE(kind_of_file(dir / "missing", &kind), 0);
}

using Names = std::vector<std::string>;

TEST(MemberNames, AreReadFromArchivesTheToolsMade) {
  const std::string missing = missing_tools({"zip", "arj", "jlha"});
  if (!missing.empty()) GTEST_SKIP() << missing;
  TempDir dir;
  const Files files = {{"SONG.MOD", "a"}, {"Ballz Song.xm", "b"}, {"-odd.s3m", "c"}};
  ASSERT_TRUE(make_zip(dir / "a.zip", files));
  ASSERT_TRUE(make_arj(dir / "a.arj", files));
  ASSERT_TRUE(make_lzh(dir / "a.lzh", files));
  const Names expected = {"SONG.MOD", "Ballz Song.xm", "-odd.s3m"};
  EXPECT_EQ(member_names(ArchiveKind::kZip, dir / "a.zip"), expected);
  EXPECT_EQ(member_names(ArchiveKind::kArj, dir / "a.arj"), expected);
  EXPECT_EQ(member_names(ArchiveKind::kLzh, dir / "a.lzh"), expected);
}

TEST(MemberNames, LeaveDirectoriesOutUnlessAsked) {
  TempDir dir;
  const std::vector<Member> members = {{"sub", "", Member::kDirectory}, {"sub/A.MOD", "a"}, {"B.MOD", "b"}};
  const struct {
    ArchiveKind kind;
    std::string bytes;
    Names with_directories;
  } table[] = {
      {ArchiveKind::kZip, build_zip(members), {"sub/", "sub/A.MOD", "B.MOD"}},
      {ArchiveKind::kArj, build_arj(members), {"sub/", "sub/A.MOD", "B.MOD"}},
      {ArchiveKind::kLzh, build_lzh(members), {"sub/", "sub/A.MOD", "B.MOD"}},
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
  const std::vector<Member> members = {{"../UP.MOD", "u"}, {"..\\BS.MOD", "b"}, {"/ABS.MOD", "a"}, {"OK.MOD", "o"}};
  const Names names = {"../UP.MOD", "..\\BS.MOD", "/ABS.MOD", "OK.MOD"};
  for (const auto& [kind, bytes] : {std::pair{ArchiveKind::kZip, build_zip(members)},
                                    std::pair{ArchiveKind::kArj, build_arj(members)},
                                    std::pair{ArchiveKind::kLzh, build_lzh(members)},
                                    std::pair{ArchiveKind::kArc, build_arc(members)}}) {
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
  ASSERT_TRUE(make_lzh(dir / "a.lzh", {{"SONG.MOD", "a"}, {"sub/B.MOD", "b"}}));
  EXPECT_EQ(member_names(ArchiveKind::kLzh, dir / "a.lzh"), (Names{"SONG.MOD", "sub/B.MOD"}));
}

TEST(MemberNames, OfLzhHeaderLevelsZeroAndTwo) {
  const std::string corpus = testing::corpus_dir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  EXPECT_EQ(member_names(ArchiveKind::kLzh, corpus + "/archive/l0_lzhuff1.lzh"), Names{"MOD.Bourdon"});
  EXPECT_EQ(member_names(ArchiveKind::kLzh, corpus + "/archive/l2_lzhuff7.lzh"), Names{"lepeltheme.mod"});
}

TEST(MemberNames, AreNoneForACutOrForeignFile) {
  TempDir dir;
  const std::vector<Member> members = {{"A.MOD", std::string(100, 'a')}};
  const struct {
    ArchiveKind kind;
    std::string bytes;
  } table[] = {
      {ArchiveKind::kZip, build_zip(members).substr(0, 60)},
      {ArchiveKind::kArj, build_arj(members).substr(0, 80)},
      {ArchiveKind::kLzh, build_lzh(members).substr(0, 50)},
      {ArchiveKind::kZip, "not a zip at all, not even close to one"},
      {ArchiveKind::kArj, build_zip(members)},
      {ArchiveKind::kArc, build_arc(members).substr(0, 40)},
      {ArchiveKind::kRar, "Rar!\x1a\x07\x01\x00"s},  // no reader of its own: lsar lists it
  };
  for (const auto& row : table) {
    write_text(dir / "x", row.bytes);
    EXPECT_EQ(member_names(row.kind, dir / "x"), std::nullopt) << kind_name(row.kind);
  }
}

}  // namespace
}  // namespace plix::archivers
