#include "platform/console_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include "scratch.h"

namespace plix {
namespace {

using testing::ScopedEnv;

// Output the console sends through a pipe.
class Pipe {
 public:
  Pipe() {
    if (::pipe2(fds_, O_CLOEXEC) != 0) std::abort();
    ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    close_read_end();
    ::close(fds_[1]);
  }
  int write_end() const { return fds_[1]; }
  void close_read_end() {
    if (fds_[0] >= 0) ::close(fds_[0]);
    fds_[0] = -1;
  }
  // What has arrived so far.
  std::string take() {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds_[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
  }

 private:
  int fds_[2];
};

// The colour settings of the environment, for one test.
struct ColorEnv {
  ColorEnv(const char* no_color, const char* force) : no_color_("NO_COLOR", no_color), force_("CLICOLOR_FORCE", force) {}
  ScopedEnv no_color_;
  ScopedEnv force_;
};

std::string module_text(std::string_view bytes) {
  Pipe pipe;
  PosixConsole con(pipe.write_end());
  con.write_module_text(bytes);
  con.flush();
  return pipe.take();
}

TEST(PosixConsoleModuleText, ShowsCodePage437AsUtf8) {
  const std::pair<unsigned char, const char*> table[] = {
      {0x00, " "}, {0x01, "☺"}, {0x07, "•"}, {0x08, "◘"}, {0x0A, "◙"}, {0x0D, "♪"}, {0x1B, "←"},
      {0x1F, "▼"}, {0x20, " "}, {'A', "A"}, {'~', "~"}, {0x7F, "⌂"}, {0x80, "Ç"}, {0x9E, "₧"},
      {0xA8, "¿"}, {0xB0, "░"}, {0xC4, "─"}, {0xDB, "█"}, {0xE1, "ß"}, {0xE6, "µ"}, {0xFE, "■"},
      {0xFF, "\u00A0"},
  };
  for (const auto& [byte, glyph] : table) {
    EXPECT_EQ(module_text(std::string(1, static_cast<char>(byte))), glyph) << int{byte};
  }
}

TEST(PosixConsoleModuleText, NeverSendsAControlCode) {
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  const std::string shown = module_text(every_byte);
  for (unsigned char c : shown) {
    EXPECT_TRUE(c >= 0x20 && c != 0x7F) << int{c};
  }
}

TEST(PosixConsoleHostName, Utf8AsItIsControlsAndStrayBytesAsGlyphs) {
  const auto shown = [](std::string_view bytes) {
    Pipe pipe;
    PosixConsole con(pipe.write_end());
    con.write_host_name(bytes);
    con.flush();
    return pipe.take();
  };
  const std::pair<std::string, std::string> table[] = {
      {"Ballz Song.xm", "Ballz Song.xm"},
      {"caf\xc3\xa9 \xe2\x99\xaa.mod", "café ♪.mod"},
      {"tab\there\x1b[2J", "tab○here←[2J"},
      {"\x7f", "⌂"},
      // Not UTF-8: each byte as the PC shows it.
      {"\xe9t\xe9", "ΘtΘ"},
      {"\xc3", "├"},
      // A C1 control code in UTF-8 form acts on some terminals.
      {"\xc2\x9b" "2J", "┬¢2J"},
      {"\xed\xa0\x80", "φáÇ"},  // a surrogate is no character
  };
  for (const auto& [bytes, expected] : table) EXPECT_EQ(shown(bytes), expected) << bytes;
}

TEST(PosixConsoleWrite, PassesTheProgramsOwnTextsByteForByte) {
  Pipe pipe;
  PosixConsole con(pipe.write_end());
  con.write("OK !!\a\r\n\x1b");
  con.flush();
  EXPECT_EQ(pipe.take(), "OK !!\a\r\n\x1b");
}

TEST(PosixConsoleWrite, IsBufferedIntoAPipeUntilFlushed) {
  Pipe pipe;
  PosixConsole con(pipe.write_end());
  con.write("line\n");
  EXPECT_EQ(pipe.take(), "");
  con.flush();
  EXPECT_EQ(pipe.take(), "line\n");
}

struct ColorCase {
  const char* no_color;
  const char* force;
  bool colored;
};

void PrintTo(const ColorCase& c, std::ostream* os) {
  *os << "NO_COLOR=" << (c.no_color ? c.no_color : "(unset)") << " CLICOLOR_FORCE=" << (c.force ? c.force : "(unset)");
}

class PosixConsoleColorIntoAPipe : public ::testing::TestWithParam<ColorCase> {};

TEST_P(PosixConsoleColorIntoAPipe, OnlyWhenForcedAndNotRefused) {
  ColorEnv env(GetParam().no_color, GetParam().force);
  Pipe pipe;
  PosixConsole con(pipe.write_end());
  con.set_color(kLightRed);
  con.write("x");
  con.finish();
  EXPECT_EQ(pipe.take(), GetParam().colored ? "\x1b[0;91mx\x1b[0m" : "x");
}

INSTANTIATE_TEST_SUITE_P(Settings, PosixConsoleColorIntoAPipe,
                         ::testing::Values(ColorCase{nullptr, nullptr, false}, ColorCase{nullptr, "1", true},
                                           ColorCase{nullptr, "yes", true}, ColorCase{nullptr, "0", false},
                                           ColorCase{nullptr, "", false}, ColorCase{"1", "1", false},
                                           ColorCase{"", "1", true}));

TEST(PosixConsoleColor, FollowsThePcColourTable) {
  ColorEnv env(nullptr, "1");
  const std::pair<uint8_t, const char*> table[] = {
      {kBlack, "\x1b[0;30m"},      {kBlue, "\x1b[0;34m"},       {kGreen, "\x1b[0;32m"},
      {kCyan, "\x1b[0;36m"},       {kRed, "\x1b[0;31m"},        {kMagenta, "\x1b[0;35m"},
      {kBrown, "\x1b[0;33m"},      {kLightGrey, "\x1b[0;37m"},  {kDarkGrey, "\x1b[0;90m"},
      {kLightBlue, "\x1b[0;94m"},  {kLightGreen, "\x1b[0;92m"}, {kLightCyan, "\x1b[0;96m"},
      {kLightRed, "\x1b[0;91m"},   {kLightMagenta, "\x1b[0;95m"}, {kYellow, "\x1b[0;93m"},
      {kWhite, "\x1b[0;97m"},      {kRed + kBlink, "\x1b[0;31;5m"}, {kWhite + kBlink, "\x1b[0;97;5m"},
  };
  for (const auto& [color, sequence] : table) {
    Pipe pipe;
    PosixConsole con(pipe.write_end());
    con.set_color(color);
    con.flush();
    EXPECT_EQ(pipe.take(), sequence) << int{color};
  }
}

TEST(PosixConsoleColor, EachSettingIsWrittenAndTheResetOnlyAfterAColour) {
  ColorEnv env(nullptr, "1");
  Pipe pipe;
  {
    PosixConsole con(pipe.write_end());
    con.write("plain");
    con.finish();
  }
  EXPECT_EQ(pipe.take(), "plain");
  PosixConsole con(pipe.write_end());
  con.set_color(kGreen);
  con.set_color(kGreen);
  con.finish();
  EXPECT_EQ(pipe.take(), "\x1b[0;32m\x1b[0;32m\x1b[0m");
}

TEST(PosixConsolePipe, NoCursorMovementAndNoPause) {
  ColorEnv env(nullptr, "1");
  Pipe pipe;
  PosixConsole con(pipe.write_end());
  con.write("a");
  con.cursor_up(2);
  con.pause(60 * 60 * 1000);  // would hang the test if it slept
  con.write("b");
  con.flush();
  EXPECT_EQ(pipe.take(), "ab");
}

TEST(PosixConsolePipe, AFailedWriteIsReportedOnce) {
  struct sigaction ignore {};
  struct sigaction saved {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &saved);
  {
    Pipe pipe;
    pipe.close_read_end();
    PosixConsole con(pipe.write_end());
    // The run ends itself from the report, as a thrown exception.
    struct Ended {};
    int reports = 0;
    con.on_write_failure([&reports] {
      ++reports;
      throw Ended{};
    });
    con.write("lost");
    EXPECT_THROW(con.flush(), Ended);
    con.write("after");
    EXPECT_NO_THROW(con.flush());
    EXPECT_EQ(reports, 1);
    con.set_color(kRed);
    EXPECT_NO_THROW(con.finish());
    con.write("left for the destructor");
  }
  ::sigaction(SIGPIPE, &saved, nullptr);
}

// A terminal to write to: the console sees the slave side, the test reads
// the master side.
class PosixConsoleTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) GTEST_SKIP() << "no pseudo-terminal";
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) GTEST_SKIP() << "no pseudo-terminal";
    termios raw{};
    ::tcgetattr(slave_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
  }
  void TearDown() override {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  // Reads until `size` bytes have come (the terminal passes them on with a
  // little delay).
  std::string read(size_t size) {
    std::string out;
    char buf[256];
    pollfd p{master_, POLLIN, 0};
    while (out.size() < size && ::poll(&p, 1, 10000) == 1) {
      const ssize_t n = ::read(master_, buf, std::min(sizeof buf, size - out.size()));
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  int master_ = -1;
  int slave_ = -1;
};

TEST_F(PosixConsoleTerminal, GetsColoursCursorMovesAndEachLineAsItEnds) {
  ColorEnv env(nullptr, nullptr);
  PosixConsole con(slave_);
  con.set_color(kYellow);
  con.write("one\n");  // no flush: the line end sends it
  EXPECT_EQ(read(11), "\x1b[0;93mone\n");
  con.cursor_up(2);
  con.write("\n");
  EXPECT_EQ(read(5), "\x1b[2A\n");
  con.finish();
  EXPECT_EQ(read(4), "\x1b[0m");
}

TEST_F(PosixConsoleTerminal, NoColourWhenRefused) {
  ColorEnv env("1", nullptr);
  PosixConsole con(slave_);
  con.set_color(kYellow);
  con.write("two\n");
  con.finish();
  EXPECT_EQ(read(4), "two\n");
}

}  // namespace
}  // namespace plix
