// The text console: fixed texts written byte for byte, module bytes shown as
// code page 437, PC text colours, pauses and cursor movement. Whether colours,
// pauses and cursor movement reach the screen is the host's business (only a
// person at a terminal sees them).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

namespace plix {

// PC text colours.
enum : uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
  kBlink = 128,
};

class Console {
 public:
  virtual ~Console() = default;
  // A fixed text of the program's own ("\n" ends a line, byte 7 rings).
  virtual void write(std::string_view text) = 0;
  // Bytes taken from a module: shown as code page 437 characters, control
  // bytes as their glyphs, so a module can never act on the terminal.
  virtual void write_module_text(std::string_view bytes) = 0;
  // A host file name: UTF-8 as it is; control characters, and bytes that
  // are not UTF-8, shown as their code page 437 glyphs, as module text is.
  virtual void write_host_name(std::string_view bytes) = 0;
  virtual void set_color(uint8_t color) = 0;
  virtual void pause(unsigned milliseconds) = 0;
  virtual void cursor_up(unsigned lines) = 0;
  // Everything written so far reaches the screen (before a child runs, and at
  // the end of the run).
  virtual void flush() = 0;

  // Called once, when output can no longer be written; the caller decides
  // what becomes of the run. Later output is dropped.
  void on_write_failure(std::function<void()> handler) { write_failure_ = std::move(handler); }

  // The pauses after messages are left out from now on (the user asked).
  void skip_pauses() { pauses_ = false; }
  bool pauses() const { return pauses_; }

 protected:
  void report_write_failure() {
    if (write_failure_) write_failure_();
  }

 private:
  std::function<void()> write_failure_;
  bool pauses_ = true;
};

// Writes n right-aligned in a field of `width` columns; a wider number is
// written whole.
void write_number(Console& con, uint64_t n, unsigned width);

}  // namespace plix
