#include "formats/stamper.h"

#include <gtest/gtest.h>

#include <vector>

#include "fixtures/module_builders.h"
#include "formats/stamp_run.h"
#include "support/test_host.h"

namespace plix::testing {
namespace {

TEST(StamperText, ModuleBytesShownWithoutNuls) {
  const uint8_t title[] = {'S', 0, 'o', 'n', 0, 'g', 1, 0};
  RecordingConsole con;
  write_nonzero_bytes(con, title, sizeof title);
  EXPECT_EQ(con.text(), "Song\x01");
}

TEST(StamperText, TheRefusalInRedThenLightGrey) {
  RecordingConsole con;
  write_refusal(con);
  EXPECT_EQ(con.text(), "\n\n          Module will not be stamped, Sample-Lines would be overwritten !\n");
  EXPECT_EQ(con.colors(), (std::vector<uint8_t>{kRed, kLightGrey}));
}

// No error: no bells and no pause; light grey behind it.
TEST(StamperText, AlreadyStampedInYellowThenLightGrey) {
  RecordingConsole con;
  EXPECT_EQ(report_already_stamped(con), StampResult::kAlreadyStamped);
  EXPECT_EQ(con.text(),
            "\n\n                  Module is already stamped with these lines !\n"
            "                       (The module remains untouched !!!)\n");
  EXPECT_EQ(con.colors(), (std::vector<uint8_t>{kYellow, kLightGrey}));
  EXPECT_TRUE(con.pauses().empty());
}

// A module that a stamper cannot stamp safely is refused with the part
// of its layout that stands in the way, behind the failure path's lines.
TEST(StamperRefusals, EachSaysWhichPartStandsInTheWay) {
  using fixtures::Bytes;
  auto bigger = [](Bytes b) {
    b.resize(std::max<size_t>(b.size(), 9000), 0);
    return b;
  };
  fixtures::XmSpec old_xm;
  old_xm.version = 0x0102;
  fixtures::XmSpec junk_xm;
  junk_xm.trailing_garbage = 100;
  fixtures::DmfSpec no_message;
  no_message.message = false;
  fixtures::S3mSpec s3m_recipe;
  s3m_recipe.instrument_names = {"lead", "bass", "pad"};
  Bytes scattered = fixtures::build_s3m(s3m_recipe);
  // Instrument 2's parapointer one paragraph on: the headers are no block.
  const size_t pointer_2 = 96 + fixtures::get16(scattered, 32) + 2;
  fixtures::put16(scattered, pointer_2, static_cast<uint16_t>(fixtures::get16(scattered, pointer_2) + 1));
  Bytes it = fixtures::build_it({});
  fixtures::put32(it, 192 + fixtures::get16(it, 32), 0x7FFFFFF0);  // sample 1's header past the end
  fixtures::ModSpec long_song;
  long_song.song_length_override = 129;
  struct Case {
    const char* file;
    Bytes module;
    const char* keyword;
    std::vector<std::string> switches;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"SONG.MOD", fixtures::build_mod(long_song), "MOD", {}, "(its song is longer than 128 orders)"},
      {"ZERO.MOD", Bytes(9000, 0), "MOD", {"/NO_MOD_SIG"},
       "(no MOD tag, and its bytes tell neither 15 nor 31 samples for sure)"},
      {"OLD.XM", bigger(fixtures::build_xm(old_xm)), "XM", {}, "(it is an XM of version 1.02: only version 1.04 is stamped)"},
      {"JUNK.XM", bigger(fixtures::build_xm(junk_xm)), "XM", {},
       "(the bytes behind its sample data are no tracker chunks, or run past the end)"},
      {"SONG.S3M", bigger(scattered), "S3M", {}, "(its instrument headers do not lie one behind the other)"},
      {"SONG.DMF", bigger(fixtures::build_dmf(no_message)), "DMF", {},
       "(it has no song message chunk, CMSG, first or behind INFO)"},
      {"SONG.IT", bigger(it), "IT", {}, "(a sample pointer points past the end, or at no sample header)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const StampRun run = stamp_file(c.file, c.module, c.keyword, {"stamped"}, c.switches);
    EXPECT_EQ(run.level, 1);
    EXPECT_NE(run.out.find("                       (The module remains untouched !!!)\n              " +
                           std::string(c.why) + "\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.after, c.module);
  }
}

}  // namespace
}  // namespace plix::testing
