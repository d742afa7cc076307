#include "core/message.h"

#include <gtest/gtest.h>

#include "support/test_host.h"

namespace plix::testing {
namespace {

// What the console was handed, with each colour as "<n>" where it was set
// module text in brackets and host names between bars.
class MarkingConsole : public RecordingConsole {
 public:
  void write(std::string_view text) override { log_.append(text); }
  void write_module_text(std::string_view bytes) override { log_.append("[").append(bytes).append("]"); }
  void write_host_name(std::string_view bytes) override { log_.append("|").append(bytes).append("|"); }
  void set_color(uint8_t color) override { log_.append("<").append(std::to_string(color)).append(">"); }
  void pause(unsigned ms) override { log_.append("{").append(std::to_string(ms)).append("ms}"); }
  const std::string& log() const { return log_; }

 private:
  std::string log_;
};

TEST(Message, EveryPartInItsPlace) {
  struct Case {
    Message message;
    std::vector<MessageArg> args;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {{}, {}, ""},
      {{.text = "OK !!", .ends_after = 1}, {}, "OK !!\n"},
      // M1: a line end, then the colour, a bell and ten blanks, two line ends.
      {{.ends_before = 1, .color = kLightRed, .bells_before = 1, .blanks = 10, .text = "Not enough", .ends_after = 2},
       {},
       "\n<12>\a          Not enough\n\n"},
      // C1: the colour, then a line end before the text.
      {{.color = kYellow, .ends_ahead = 1, .blanks = 3, .text = "C1", .ends_after = 1}, {}, "<14>\n   C1\n"},
      {{.bells_before = 2, .text = "x", .bells_after = 1, .pause_ms = 2000}, {}, "\a\ax\a{2000ms}"},
      {{.text = "WARNING:File-Extension of {} does not match signature !"},
       {text_arg("TUNE.NST")},
       "WARNING:File-Extension of TUNE.NST does not match signature !"},
      {{.text = " Orders: {} Pattern: {}", .ends_after = 2},
       {number_arg(4, 4), number_arg(12345, 4)},
       " Orders:    4 Pattern: 12345\n\n"},
      {{.text = "Name: {}!"}, {module_text_arg("song\x01")}, "Name: [song\x01]!"},
      {{.text = "{} ({})"}, {text_arg("BALLZS~1.XM"), host_name_arg("Ballz Song.xm")}, "BALLZS~1.XM (|Ballz Song.xm|)"},
      // A mark without an argument stays empty.
      {{.text = "a{}b"}, {}, "ab"},
  };
  for (const Case& c : cases) {
    MarkingConsole con;
    switch (c.args.size()) {
      case 0: show(con, c.message); break;
      case 1: show(con, c.message, {c.args[0]}); break;
      default: show(con, c.message, {c.args[0], c.args[1]}); break;
    }
    EXPECT_EQ(con.log(), c.shown) << c.message.text;
  }
}

}  // namespace
}  // namespace plix::testing
