#include "formats/stamper.h"

#include <gtest/gtest.h>

#include "support/test_host.h"

namespace plix::testing {
namespace {

TEST(StamperText, ModuleBytesShownWithoutNuls) {
  const uint8_t title[] = {'S', 0, 'o', 'n', 0, 'g', 1, 0};
  RecordingConsole con;
  write_nonzero_bytes(con, title, sizeof title);
  EXPECT_EQ(con.text(), "Song\x01");
  con.clear();
  write_text_to_nul(con, title, sizeof title);
  EXPECT_EQ(con.text(), "S");
  con.clear();
  write_text_to_nul(con, title + 2, 3);  // no NUL within the field
  EXPECT_EQ(con.text(), "on");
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
  EXPECT_EQ(report_already_stamped(con), kAlreadyStampedResult);
  EXPECT_EQ(con.text(),
            "\n\n                  Module is already stamped with these lines !\n"
            "                       (The module remains untouched !!!)\n");
  EXPECT_EQ(con.colors(), (std::vector<uint8_t>{kYellow, kLightGrey}));
  EXPECT_TRUE(con.pauses().empty());
}

}  // namespace
}  // namespace plix::testing
