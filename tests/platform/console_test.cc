#include "platform/console.h"

#include <gtest/gtest.h>

#include "support/test_host.h"

namespace plix::testing {
namespace {

TEST(ConsoleWriteNumber, RightAlignsInItsField) {
  const struct {
    uint64_t n;
    unsigned width;
    const char* text;
  } table[] = {{5, 3, "  5"}, {42, 2, "42"}, {12345, 3, "12345"}, {0, 0, "0"}, {0, 1, "0"},
               {98304, 8, "   98304"}, {65535, 5, "65535"}, {18446744073709551615u, 1, "18446744073709551615"}};
  for (const auto& c : table) {
    RecordingConsole con;
    write_number(con, c.n, c.width);
    EXPECT_EQ(con.text(), c.text);
  }
}

TEST(ConsoleWriteFailure, GoesToTheHandlerSetLast) {
  struct FailingConsole : RecordingConsole {
    void flush() override { report_write_failure(); }
  } con;
  con.flush();  // no handler: nothing happens
  int first = 0, second = 0;
  con.on_write_failure([&] { ++first; });
  con.on_write_failure([&] { ++second; });
  con.flush();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  con.on_write_failure(nullptr);
  con.flush();
  EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace plix::testing
