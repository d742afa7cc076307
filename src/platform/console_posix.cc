#include "platform/console_posix.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "dos/cp437.h"

namespace plix {

namespace {

constexpr size_t kBufferLimit = 4096;


// ANSI foreground numbers of the 16 PC colours.
constexpr int kAnsiForeground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

void append_utf8(std::string& out, char16_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A character of a host name shown as it is: well-formed UTF-8 of 160 and
// above (C1 control codes act on some terminals). 0 when there is none.
size_t shown_utf8_length(std::string_view bytes) {
  const size_t n = utf8_char_length(bytes);
  const bool c1 = n == 2 && static_cast<unsigned char>(bytes[0]) == 0xC2 && static_cast<unsigned char>(bytes[1]) < 0xA0;
  return n >= 2 && !c1 ? n : 0;
}

std::string_view env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

PosixConsole::PosixConsole(int fd) : fd_(fd), terminal_(::isatty(fd) == 1) {
  // NO_COLOR is the user's refusal and wins over CLICOLOR_FORCE.
  const std::string_view force = env("CLICOLOR_FORCE");
  color_ = env("NO_COLOR").empty() && (terminal_ || (!force.empty() && force != "0"));
}

PosixConsole::~PosixConsole() { drain(); }

bool PosixConsole::drain() {
  size_t done = 0;
  while (done < buffer_.size() && !broken_) {
    const ssize_t r = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (r > 0) {
      done += static_cast<size_t>(r);
    } else if (r == 0 || errno != EINTR) {
      broken_ = true;
    }
  }
  buffer_.clear();
  return !broken_;
}

void PosixConsole::flush() {
  if (broken_) return;
  // Reported once only, so that cleanup on the way out writes into the void.
  if (!drain()) report_write_failure();
}

void PosixConsole::write(std::string_view text) {
  if (broken_) return;
  buffer_ += text;
  // A person at the terminal sees each line as it ends.
  if (buffer_.size() >= kBufferLimit || (terminal_ && text.find('\n') != std::string_view::npos)) {
    flush();
  }
}

void PosixConsole::write_module_text(std::string_view bytes) {
  std::string text;
  for (char b : bytes) append_utf8(text, cp437_to_unicode(static_cast<unsigned char>(b)));
  write(text);
}

void PosixConsole::write_host_name(std::string_view bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b >= 0x20 && b < 0x7F) {
      text += static_cast<char>(b);
      ++i;
    } else if (const size_t n = shown_utf8_length(bytes.substr(i)); n != 0) {
      text.append(bytes.substr(i, n));
      i += n;
    } else {
      append_utf8(text, cp437_to_unicode(b));
      ++i;
    }
  }
  write(text);
}

void PosixConsole::set_color(uint8_t color) {
  if (!color_) return;
  std::string seq = "\x1b[0;" + std::to_string(kAnsiForeground[color & 0x0F]);
  if (color & kBlink) seq += ";5";
  seq += 'm';
  color_written_ = true;
  write(seq);
}

void PosixConsole::pause(unsigned milliseconds) {
  if (!terminal_) return;
  flush();
  timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void PosixConsole::cursor_up(unsigned lines) {
  if (!terminal_ || lines == 0) return;
  write("\x1b[" + std::to_string(lines) + "A");
}

void PosixConsole::finish() {
  if (color_written_) buffer_ += "\x1b[0m";
  color_written_ = false;
  drain();
}

}  // namespace plix
