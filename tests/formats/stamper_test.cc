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

}  // namespace
}  // namespace plix::testing
