// The console service on a POSIX host: standard output, buffered.
#pragma once

#include <string>

#include "platform/console.h"

namespace plix {

class PosixConsole : public Console {
 public:
  // Writes to `fd`. Whether it is a terminal, and the NO_COLOR and
  // CLICOLOR_FORCE settings, are read here once.
  explicit PosixConsole(int fd = 1);  // standard output
  ~PosixConsole() override;
  PosixConsole(const PosixConsole&) = delete;
  PosixConsole& operator=(const PosixConsole&) = delete;

  void write(std::string_view text) override;
  void write_module_text(std::string_view bytes) override;
  void write_host_name(std::string_view bytes) override;
  void set_color(uint8_t color) override;
  void pause(unsigned milliseconds) override;
  void cursor_up(unsigned lines) override;
  void flush() override;
  // Resets the colour if any was set, and flushes; failures are ignored.
  void finish();

 private:
  // False when the output is gone.
  bool drain();

  int fd_;
  bool terminal_;
  bool color_;
  bool color_written_ = false;
  bool broken_ = false;
  std::string buffer_;
};

}  // namespace plix
