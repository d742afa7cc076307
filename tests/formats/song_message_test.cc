// The opening the song-message stampers share, the lines they append, and
// telling a message that already ends with them.
#include "formats/song_message.h"

#include <gtest/gtest.h>

#include "core/options.h"
#include "support/test_host.h"

namespace plix::testing {
namespace {

constexpr Message kFound{.color = kLightBlue, .text = "X File detected...", .ends_after = 2};

struct Opened {
  Sandbox box;
  OptionSet options;
  StampLines lines;
  std::vector<uint8_t> storage = std::vector<uint8_t>(TransferBuffer::kSize);
  TransferBuffer buffer{storage.data()};
  CurrentFile file;
  ModuleJob job{box.fs, box.con, options, lines, buffer, file};

  explicit Opened(const std::string& bytes) {
    write_text(box.path("SONG.X"), bytes);
    file.dir = box.path("");
    file.name = "SONG";
    file.ext = file.disk_ext = ".X";
    box.fs.open_read(file.module_path(), &file.module);
    // The first block as recognition left it: read, the handle behind it.
    size_t got = 0;
    box.fs.read(file.module, buffer.data, TransferBuffer::kSize, &got);
  }
  ~Opened() {
    if (file.module != kNoHandle) box.fs.close(file.module);
    if (file.work != kNoHandle) box.fs.close(file.work);
  }
};

TEST(SongMessage, TheOpeningShowsTheTitleAndReadsTheHeaderAgain) {
  Opened o(std::string("HEAD\0Title\0\0rest of the module", 30));
  ASSERT_TRUE(open_song_message(o.job, {kFound, 5, 7, 4}));
  EXPECT_EQ(o.box.con.text(), "X File detected...\n\nName: Title\n\nWorking... ");
  EXPECT_EQ(o.box.con.colors(), (std::vector<uint8_t>{kLightBlue, kBlue}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(o.buffer.data), 4), "HEAD");
  EXPECT_TRUE(o.file.work_created);
  // The module is read on from behind the header.
  char next = 0;
  size_t got = 0;
  o.box.fs.read(o.file.module, &next, 1, &got);
  EXPECT_EQ(next, '\0');
}

TEST(SongMessage, TheOpeningFailsOnEveryStep) {
  for (FsOp op : {FsOp::kSeek, FsOp::kCreate, FsOp::kRead}) {
    Opened o("HEADER and more");
    o.box.fs.fail_call(op, 1);
    EXPECT_FALSE(open_song_message(o.job, {kFound, 0, 4, 6})) << static_cast<int>(op);
  }
  Opened short_module("HEA");
  EXPECT_FALSE(open_song_message(short_module.job, {kFound, 0, 3, 6}));
}

TEST(SongMessage, StampLinesGoOutAsWholeMessageLines) {
  Opened o("HEADER");
  ASSERT_TRUE(open_song_message(o.job, {kFound, 0, 4, 6}));
  StampLines lines;
  lines.add(kUlt, "first", nullptr);
  lines.add(kUlt, "second", nullptr);
  EXPECT_TRUE(append_stamp_lines(o.job, lines[kUlt], 32));
  o.box.fs.close(o.file.work);
  o.file.work = kNoHandle;
  const std::string written = read_text(o.box.path("PLIX$$$.TMP"));
  EXPECT_EQ(written, lines[kUlt].lines[0] + lines[kUlt].lines[1]);
  // The lines go out in one write; one that comes up short is a failure.
  EXPECT_EQ(o.box.fs.calls(FsOp::kWrite), 1);
  Opened again("HEADER");
  ASSERT_TRUE(open_song_message(again.job, {kFound, 0, 4, 6}));
  again.box.fs.cut_short(FsOp::kWrite, 1, 40);
  EXPECT_FALSE(append_stamp_lines(again.job, lines[kUlt], 32));
}

struct EndCase {
  const char* what;
  std::string text;
  bool carried;
};

// Lines of 8 bytes: the text ends with "first" and "second" as whole lines.
TEST(SongMessage, AMessageThatEndsWithTheLines) {
  StampLines stamp;
  stamp.add(kUlt, "first", nullptr);
  stamp.add(kUlt, "second", nullptr);
  StampLineList lines = stamp[kUlt];
  for (std::string& line : lines.lines) line.resize(8);
  lines.width = 8;
  const std::string first("first\0\0\0", 8), second("second\0\0", 8);
  const std::vector<EndCase> cases = {
      {"the lines alone", first + second, true},
      {"behind a line", "old line" + first + second, true},
      {"not on a line's start", "old" + first + second, false},
      {"one line short", second, false},
      {"nothing", "", false},
      {"the other order", second + first, false},
      {"a line behind them", first + second + "old line", false},
      {"blanks for NULs", first + "second  ", false},
  };
  for (const EndCase& c : cases) {
    const auto* text = reinterpret_cast<const uint8_t*>(c.text.data());
    EXPECT_EQ(ends_with_stamp_lines(text, c.text.size(), lines, 8), c.carried) << c.what;
  }
  // Lines of another width than the message's are never found in it.
  const std::string both = first + second;
  EXPECT_FALSE(ends_with_stamp_lines(reinterpret_cast<const uint8_t*>(both.data()), both.size(), lines, 4));
}

}  // namespace
}  // namespace plix::testing
