// The DMF stamper through the whole program: lines appended to the CMSG
// chunk behind the blank-completed last line, an INFO chunk before it, a
// message that already ends with the lines, modules without a message, the
// chunk-length limit, and reads and writes that fail on the way.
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
using fixtures::DmfChunkPlace;
using fixtures::DmfLayout;
using fixtures::DmfSpec;
using fixtures::put32;
using fixtures::read_file;
using fixtures::write_file;

const MessageStamper kStamper{"DMF", "SONG.DMF"};
const std::vector<std::string> kUntouched = kStamper.untouched();

int stamp(Sandbox& box, const Bytes& module, unsigned lines) { return kStamper.stamp(box, module, lines); }

Bytes dmf_module(const DmfSpec& recipe, DmfLayout* layout) {
  const Bytes module = fixtures::build_dmf(recipe, layout);
  EXPECT_GT(module.size(), 8192u);  // listed
  return module;
}

const DmfChunkPlace& chunk(const DmfLayout& layout, const std::string& id) {
  return *std::find_if(layout.chunks.begin(), layout.chunks.end(), [&](const DmfChunkPlace& c) { return c.id == id; });
}

// The CMSG chunk's old data (with a 0 filler byte first when it had none at
// all), `pad` blanks, then the 40-byte lines padded with NUL bytes; its
// length field counts them; everything else unchanged.
Bytes expected_dmf(const Bytes& module, const DmfChunkPlace& cmsg, unsigned pad, unsigned lines) {
  const size_t data_end = cmsg.offset + 8 + cmsg.length;
  Bytes out(module.begin(), module.begin() + data_end);
  const unsigned filler = cmsg.length == 0 ? 1 : 0;
  out.insert(out.end(), filler, 0);
  out.insert(out.end(), pad, ' ');
  for (unsigned k = 1; k <= lines; ++k) {
    std::string line = "stamp " + std::to_string(k);
    line.resize(40, '\0');
    out.insert(out.end(), line.begin(), line.end());
  }
  put32(out, cmsg.offset + 4, cmsg.length + filler + pad + 40 * lines);
  out.insert(out.end(), module.begin() + data_end, module.end());
  return out;
}

struct PadCase {
  size_t text;  // characters of message text behind the filler byte
  unsigned lines;
  unsigned pad;
};

TEST(DmfStamper, CompletesTheLastLineWithBlanksThenAppends) {
  const std::vector<PadCase> cases = {
      {0, 1, 0}, {1, 2, 39}, {39, 1, 1}, {40, 17, 0}, {41, 1, 39}, {80, 3, 0}, {119, 1, 1},
  };
  for (const PadCase& c : cases) {
    DmfSpec recipe;
    recipe.text = std::string(c.text, 'm');
    DmfLayout layout;
    const Bytes module = dmf_module(recipe, &layout);
    Sandbox box;
    EXPECT_EQ(stamp(box, module, c.lines), 0) << c.text;
    EXPECT_EQ(read_file(box.path("SONG.DMF")), expected_dmf(module, chunk(layout, "CMSG"), c.pad, c.lines)) << c.text;
    EXPECT_EQ(box.dir.names(), kUntouched) << c.text;
  }
}

// Players skip one filler byte before the text, so an empty chunk gets one.
TEST(DmfStamper, EmptyMessageChunkGetsAFillerByteFirst) {
  DmfSpec recipe;
  recipe.text = "";
  recipe.message_filler = false;
  DmfLayout layout;
  const Bytes module = dmf_module(recipe, &layout);
  ASSERT_EQ(chunk(layout, "CMSG").length, 0u);
  Sandbox box;
  EXPECT_EQ(stamp(box, module, 2), 0);
  EXPECT_EQ(read_file(box.path("SONG.DMF")), expected_dmf(module, chunk(layout, "CMSG"), 0, 2));
}

// Other lines than those the message ends with are appended again.
TEST(DmfStamper, StampingAgainWithOtherLinesAppendsAgain) {
  DmfSpec recipe;
  recipe.text = std::string(50, 'm');
  DmfLayout layout;
  const Bytes module = dmf_module(recipe, &layout);
  Sandbox box;
  ASSERT_EQ(stamp(box, module, 2), 0);
  const Bytes once = read_file(box.path("SONG.DMF"));
  write_text(box.path("PLIX.CFG"), "DMF stamp 1\nDMF stamp 2\nDMF stamp 3\n");
  EXPECT_EQ(box.run({"SONG.DMF"}), 0);
  DmfChunkPlace cmsg = chunk(layout, "CMSG");
  cmsg.length += 30 + 2 * 40;
  EXPECT_EQ(read_file(box.path("SONG.DMF")), expected_dmf(once, cmsg, 0, 3));
}

// The same lines again: the module is left as it was, also behind INFO,
// whose warning is for modules that are stamped.
TEST(DmfStamper, TheSameLinesAgainLeaveTheModuleAlone) {
  for (bool info : {false, true}) {
    SCOPED_TRACE(info ? "behind INFO" : "no INFO");
    DmfSpec recipe;
    recipe.info = info;
    recipe.text = std::string(50, 'm');
    const Bytes module = dmf_module(recipe, nullptr);
    const Rerun got = stamp_twice("SONG.DMF", module, "DMF", numbered_lines(3), numbered_lines(3));
    ASSERT_EQ(got.once.level, 0);
    expect_already_stamped(got.again, "SONG.DMF", got.once.after);
    EXPECT_EQ(got.again.out.find("Info-Block"), std::string::npos) << got.again.out;
  }
}

struct CarriedCase {
  const char* what;
  std::string text;  // behind the filler byte
  bool carried;
};

std::string dmf_line(const std::string& text) {
  std::string line = text;
  line.resize(40, '\0');
  return line;
}

// The text ends with the two lines as whole 40-byte lines, byte for byte.
TEST(DmfStamper, WhenTheMessageAlreadyCarriesTheLines) {
  const std::string both = dmf_line("line 1") + dmf_line("line 2");
  const std::vector<CarriedCase> cases = {
      {"the lines alone", both, true},
      {"behind a whole line", std::string(40, 'm') + both, true},
      {"behind a line of blanks", std::string(40, ' ') + both, true},
      {"not on a line's start", std::string(41, 'm') + both, false},
      {"only the last line", std::string(40, 'm') + dmf_line("line 2"), false},
      {"in the other order", dmf_line("line 2") + dmf_line("line 1"), false},
      {"a line padded with blanks", dmf_line("line 1") + "line 2" + std::string(34, ' '), false},
      {"a line behind them", both + std::string(40, 'm'), false},
  };
  for (const CarriedCase& c : cases) {
    SCOPED_TRACE(c.what);
    DmfSpec recipe;
    recipe.text = c.text;
    DmfLayout layout;
    const Bytes module = dmf_module(recipe, &layout);
    const StampRun got = stamp_file("SONG.DMF", module, "DMF", numbered_lines(2));
    if (c.carried) {
      expect_already_stamped(got, "SONG.DMF", module);
    } else {
      EXPECT_EQ(got.level, 0) << got.out;
      EXPECT_GT(got.after.size(), module.size());
    }
  }
}

TEST(DmfStamper, TellsWhatItFound) {
  DmfSpec recipe;
  DmfLayout layout;
  Bytes module = dmf_module(recipe, &layout);
  // Every byte of the song name that is not 0 is shown, also those behind a 0.
  module[17] = 0;
  Sandbox box;
  EXPECT_EQ(stamp(box, module, 1), 0);
  EXPECT_NE(box.con.text().find("Processing: SONG.DMF\n\n"
                                "DMF File detected...\n\n"
                                "Name: plixfixture" +
                                std::string(18, ' ') +
                                "\n\n"
                                "Working... OK !!\n"),
            std::string::npos)
      << box.con.text();
  const std::vector<uint8_t>& colors = box.con.colors();
  const auto from = std::find(colors.begin(), colors.end(), kLightBlue);
  EXPECT_EQ(std::vector<uint8_t>(from, colors.end()), (std::vector<uint8_t>{kLightBlue, kBlue, kLightGrey}));
  EXPECT_TRUE(box.con.pauses().empty());
}

TEST(DmfStamper, InfoChunkIsCopiedWithAWarning) {
  DmfSpec recipe;
  recipe.info = true;
  DmfLayout layout;
  const Bytes module = dmf_module(recipe, &layout);
  Sandbox box;
  EXPECT_EQ(stamp(box, module, 1), 0);
  EXPECT_NE(box.con.text().find("Working... \a\a\aInfo-Block found...please check DMF after stamping..\n"
                                "Size :24 Bytes !!!\n"
                                "OK !!\n"),
            std::string::npos)
      << box.con.text();
  EXPECT_EQ(box.con.pauses(), std::vector<unsigned>{3000});
  EXPECT_EQ(read_file(box.path("SONG.DMF")), expected_dmf(module, chunk(layout, "CMSG"), 5, 1));
}

struct LengthCase {
  const char* what;
  bool info;
  uint32_t info_length;
  size_t text;  // CMSG length is one more
  bool stamped;
  unsigned pad;
};

// A chunk the stamper reads goes into the transfer buffer behind its 8-byte
// header: 65,527 bytes of data at the most.
TEST(DmfStamper, ChunkLengthLimit) {
  const std::vector<LengthCase> cases = {
      {"INFO of 65,527", true, 65527, 40, true, 0},
      {"INFO of 65,528", true, 65528, 40, false, 0},
      {"CMSG of 65,527", false, 0, 65526, true, 34},
      {"CMSG of 65,528", false, 0, 65527, false, 0},
  };
  for (const LengthCase& c : cases) {
    DmfSpec recipe;
    recipe.info = c.info;
    recipe.info_length = c.info_length;
    recipe.text = std::string(c.text, 'm');
    DmfLayout layout;
    const Bytes module = dmf_module(recipe, &layout);
    Sandbox box;
    EXPECT_EQ(stamp(box, module, 1), c.stamped ? 0 : 1) << c.what;
    EXPECT_EQ(read_file(box.path("SONG.DMF")),
              c.stamped ? expected_dmf(module, chunk(layout, "CMSG"), c.pad, 1) : module)
        << c.what;
    EXPECT_EQ(box.dir.names(), kUntouched) << c.what;
  }
}

struct NoMessageCase {
  const char* what;
  std::vector<std::string> order;
};

// Without a CMSG chunk where the stamper looks no line can go in: the
// module is not stamped, without the INFO warning.
TEST(DmfStamper, NoMessageChunkWhereItLooksIsRefused) {
  const std::vector<NoMessageCase> cases = {
      {"first chunk SEQU", {"SEQU", "CMSG", "PATT", "SMPI", "SMPD", "ENDE"}},
      {"no message at all", {"SEQU", "PATT", "SMPI", "SMPD", "ENDE"}},
      {"SEQU behind INFO", {"INFO", "SEQU", "CMSG", "PATT", "SMPI", "SMPD", "ENDE"}},
  };
  for (const NoMessageCase& c : cases) {
    SCOPED_TRACE(c.what);
    DmfSpec recipe;
    recipe.chunk_order = c.order;
    const Bytes module = dmf_module(recipe, nullptr);
    expect_not_stamped(stamp_file("SONG.DMF", module, "DMF", numbered_lines(2)), "SONG.DMF", module);
  }
}

TEST(DmfStamper, ModuleEndingInsideAChunkIsRefused) {
  for (bool in_info : {true, false}) {
    DmfSpec recipe;
    recipe.info = in_info;
    recipe.info_length = 10000;
    recipe.text = std::string(10000, 'm');
    DmfLayout layout;
    Bytes module = dmf_module(recipe, &layout);
    const DmfChunkPlace& cut = chunk(layout, in_info ? "INFO" : "CMSG");
    module.resize(cut.offset + 8 + cut.length - 1);
    ASSERT_GT(module.size(), 8192u);
    Sandbox box;
    EXPECT_EQ(stamp(box, module, 1), 1) << in_info;
    EXPECT_EQ(read_file(box.path("SONG.DMF")), module) << in_info;
    EXPECT_EQ(box.dir.names(), kUntouched) << in_info;
  }
}

// With an INFO chunk first and a message that needs padding, every read and
// write the stamper can make is made.
Bytes failure_module(DmfLayout* layout = nullptr) {
  DmfSpec recipe;
  recipe.info = true;
  return dmf_module(recipe, layout);
}

CleanRun clean_run(const Bytes& module) { return kStamper.clean_run(module); }

// Behind recognition's first block the stamper reads the module header, the
// INFO chunk, the chunk header behind it and the CMSG data, and a fault
// there refuses the module; the finishing step's reads start at the CMSG
// chunk's end, and a short one of those only makes it read again. The chunk
// header behind INFO, cut short, is no CMSG header: the module is refused.
TEST(DmfStamper, EveryReadCutShortOrFailing) {
  DmfLayout layout;
  const Bytes module = failure_module(&layout);
  const CleanRun clean = clean_run(module);
  const DmfChunkPlace& cmsg = chunk(layout, "CMSG");
  const uint64_t message_end = cmsg.offset + 8 + cmsg.length;
  ASSERT_EQ(clean.module_reads(cmsg.offset, cmsg.offset + 1).size(), 1u);
  ASSERT_FALSE(clean.module_reads(message_end).empty());
  kStamper.expect_each_read_faulted(module, clean, [&](const ReadFault& fault) {
    const bool stamped = fault.cut && fault.place.at >= message_end;
    return stamped ? kStampedEnd : kRefusedEnd;
  });
}

// Even when "CMSG" arrives but its length does not all come.
TEST(DmfStamper, ChunkHeaderBehindInfoCutShortIsRefused) {
  DmfLayout layout;
  const Bytes module = failure_module(&layout);
  const CleanRun clean = clean_run(module);
  const uint32_t behind_info = chunk(layout, "CMSG").offset;
  const std::vector<int> reads = clean.module_reads(behind_info, behind_info + 1);
  ASSERT_EQ(reads.size(), 1u);
  for (size_t bytes : {0u, 4u, 7u}) {
    Sandbox box;
    box.fs.cut_short(FsOp::kRead, reads[0], bytes);
    EXPECT_EQ(stamp(box, module, 2), 1) << bytes;
    EXPECT_EQ(read_file(box.path("SONG.DMF")), module) << bytes;
    EXPECT_EQ(box.dir.names(), kUntouched) << bytes;
  }
}

TEST(DmfStamper, EveryWriteCutShortLeavesTheModule) {
  const Bytes module = failure_module();
  const CleanRun clean = clean_run(module);
  ASSERT_GE(clean.writes, 6);  // header, INFO, CMSG, padding, the lines, the rest
  kStamper.expect_writes_cut_short_refused(module, clean.writes);
}

}  // namespace
}  // namespace plix::testing
