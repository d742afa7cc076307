// The ULT stamper through the whole program: lines appended to the song
// message, a message that already ends with them, the 254-line limit, and
// reads and writes that fail on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures/module_builders.h"
#include "formats/stamp_run.h"
#include "support/test_host.h"

namespace plix::testing {
namespace {

using fixtures::Bytes;
using fixtures::read_file;
using fixtures::UltLayout;
using fixtures::UltSpec;
using fixtures::write_file;

const MessageStamper kStamper{"ULT", "SONG.ULT"};
const std::vector<std::string> kUntouched = kStamper.untouched();

Bytes ult_module(unsigned message_lines, UltLayout* layout = nullptr) {
  UltSpec recipe;
  for (unsigned k = 1; k <= message_lines; ++k) recipe.message.push_back("old message line " + std::to_string(k));
  const Bytes module = fixtures::build_ult(recipe, layout);
  EXPECT_GT(module.size(), 8192u);  // listed
  return module;
}

int stamp(Sandbox& box, const Bytes& module, unsigned lines) { return kStamper.stamp(box, module, lines); }

// The count at 47 raised by the lines, which follow the old message as
// 32-byte lines padded with NUL bytes; everything else unchanged.
Bytes expected_ult(const Bytes& module, uint32_t message_end, unsigned lines) {
  Bytes out(module.begin(), module.begin() + message_end);
  out[47] = static_cast<uint8_t>(out[47] + lines);
  for (unsigned k = 1; k <= lines; ++k) {
    std::string line = "stamp " + std::to_string(k);
    line.resize(32, '\0');
    out.insert(out.end(), line.begin(), line.end());
  }
  out.insert(out.end(), module.begin() + message_end, module.end());
  return out;
}

struct LineCase {
  unsigned old_lines;
  unsigned lines;
  bool stamped;
};

TEST(UltStamper, AppendsTheLinesUpTo254) {
  const std::vector<LineCase> cases = {
      {0, 1, true},    {0, 17, true},   {3, 2, true},     {253, 1, true},
      {237, 17, true}, {254, 1, false}, {238, 17, false}, {255, 1, false},
  };
  for (const LineCase& c : cases) {
    const std::string what = std::to_string(c.old_lines) + " + " + std::to_string(c.lines);
    UltLayout layout;
    const Bytes module = ult_module(c.old_lines, &layout);
    Sandbox box;
    EXPECT_EQ(stamp(box, module, c.lines), c.stamped ? 0 : 1) << what;
    EXPECT_EQ(read_file(box.path("SONG.ULT")), c.stamped ? expected_ult(module, layout.message_end, c.lines) : module)
        << what;
    EXPECT_EQ(box.dir.names(), kUntouched) << what;
  }
}

// Other lines than those the message ends with are appended again.
TEST(UltStamper, StampingAgainWithOtherLinesAppendsAgain) {
  UltLayout layout;
  const Bytes module = ult_module(2, &layout);
  Sandbox box;
  ASSERT_EQ(stamp(box, module, 3), 0);
  const Bytes once = read_file(box.path("SONG.ULT"));
  EXPECT_EQ(stamp(box, once, 2), 0);
  EXPECT_EQ(read_file(box.path("SONG.ULT")), expected_ult(once, layout.message_end + 3 * 32, 2));
}

struct CarriedCase {
  const char* what;
  std::vector<std::string> message;  // each written as a 32-byte line
  bool carried;
};

// The message ends with the two lines, byte for byte: left as it was, even
// where two more lines would pass 254.
TEST(UltStamper, WhenTheMessageAlreadyCarriesTheLines) {
  const std::vector<CarriedCase> cases = {
      {"the lines alone", {"line 1", "line 2"}, true},
      {"behind old lines", {"old", "", "line 1", "line 2"}, true},
      {"at the limit", [] {
         std::vector<std::string> full(252, "old");
         full.insert(full.end(), {"line 1", "line 2"});
         return full;
       }(), true},
      {"only the last line", {"old", "line 2"}, false},
      {"in the other order", {"line 2", "line 1"}, false},
      {"a line behind them", {"line 1", "line 2", "old"}, false},
      {"a line padded with blanks", {"line 1", "line 2" + std::string(26, ' ')}, false},
  };
  for (const CarriedCase& c : cases) {
    SCOPED_TRACE(c.what);
    UltSpec recipe;
    recipe.message = c.message;
    UltLayout layout;
    const Bytes module = fixtures::build_ult(recipe, &layout);
    const StampRun got = stamp_file("SONG.ULT", module, "ULT", numbered_lines(2));
    if (c.carried) {
      expect_already_stamped(got, "SONG.ULT", module);
    } else {
      EXPECT_EQ(got.level, 0) << got.out;
      EXPECT_EQ(got.after.size(), module.size() + 64);
    }
  }
}

TEST(UltStamper, TheSameLinesAgainLeaveTheModuleAlone) {
  const Bytes module = ult_module(2);
  const Rerun got = stamp_twice("SONG.ULT", module, "ULT", numbered_lines(3), numbered_lines(3));
  ASSERT_EQ(got.once.level, 0);
  expect_already_stamped(got.again, "SONG.ULT", got.once.after);
  EXPECT_NE(got.again.out.find("ULT File detected...\n\nName: plix fixture\n\nWorking... \n\n"), std::string::npos)
      << got.again.out;
}

TEST(UltStamper, TellsWhatItFound) {
  Bytes module = ult_module(3);
  // Every byte of the title that is not 0 is shown, also those behind a 0.
  module[19] = 0;
  module[46] = 'Z';
  Sandbox box;
  EXPECT_EQ(stamp(box, module, 1), 0);
  EXPECT_NE(box.con.text().find("Processing: SONG.ULT\n\n"
                                "ULT File detected...\n\n"
                                "Name: plixfixtureZ\n\n"
                                "Working... OK !!\n"),
            std::string::npos)
      << box.con.text();
  const std::vector<uint8_t>& colors = box.con.colors();
  const auto from = std::find(colors.begin(), colors.end(), kLightBlue);
  EXPECT_EQ(std::vector<uint8_t>(from, colors.end()), (std::vector<uint8_t>{kLightBlue, kBlue, kLightGrey}));
}

TEST(UltStamper, LimitMessageInWhiteAndTheCursorTwoLinesUp) {
  const Bytes module = ult_module(250);
  Sandbox box;
  EXPECT_EQ(stamp(box, module, 5), 1);
  EXPECT_NE(box.con.text().find("Working... \n\n"
                                "\a           The maximum number of message-lines has been reached !!!!\n"
                                "\n\a                   SONG.ULT COULD NOT BE STAMPED CORRECTLY !!!\n"),
            std::string::npos)
      << box.con.text();
  const std::vector<uint8_t>& colors = box.con.colors();
  const auto from = std::find(colors.begin(), colors.end(), kLightBlue);
  // White for the message, light grey behind it, white for the failure report.
  EXPECT_EQ(std::vector<uint8_t>(from, colors.end()),
            (std::vector<uint8_t>{kLightBlue, kBlue, kWhite, kLightGrey, kWhite, kLightGrey}));
  EXPECT_EQ(box.con.cursor_ups(), std::vector<unsigned>{2});
  // The work file was created empty and is gone again.
  EXPECT_EQ(box.fs.calls(FsOp::kWrite), 0);
  EXPECT_EQ(box.fs.calls(FsOp::kCreate), 1);
  EXPECT_EQ(read_file(box.path("SONG.ULT")), module);
  EXPECT_EQ(box.dir.names(), kUntouched);
}

CleanRun clean_run(const Bytes& module) { return kStamper.clean_run(module); }

// Behind recognition's first block the stamper reads the header and the old
// message, and a fault there refuses the module; the finishing step's reads
// start at the message's end, and a short one of those only makes it read
// again. A short message read stands for a module that ends inside its
// message: such a file is never listed, being 8,192 bytes or less while the
// count stays within the limit.
TEST(UltStamper, EveryReadCutShortOrFailing) {
  UltLayout layout;
  const Bytes module = ult_module(3, &layout);
  const CleanRun clean = clean_run(module);
  ASSERT_FALSE(clean.module_reads(0, layout.message_end).empty());
  ASSERT_FALSE(clean.module_reads(layout.message_end).empty());
  kStamper.expect_each_read_faulted(module, clean, [&](const ReadFault& fault) {
    const bool stamped = fault.cut && fault.place.at >= layout.message_end;
    return stamped ? kStampedEnd : kRefusedEnd;
  });
}

TEST(UltStamper, EveryWriteCutShortLeavesTheModule) {
  const Bytes module = ult_module(3);
  const CleanRun clean = clean_run(module);
  ASSERT_GE(clean.writes, 4);  // header, message, the lines, the rest
  kStamper.expect_writes_cut_short_refused(module, clean.writes);
}

TEST(UltStamper, WorkFileNotCreated) {
  const Bytes module = ult_module(3);
  Sandbox box;
  box.fs.fail_call(FsOp::kCreate, 1);
  EXPECT_EQ(stamp(box, module, 2), 1);
  EXPECT_EQ(read_file(box.path("SONG.ULT")), module);
  EXPECT_EQ(box.dir.names(), kUntouched);
}

}  // namespace
}  // namespace plix::testing
