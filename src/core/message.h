// A message of the system's own: its text with the colour set just before
// it, its leading blanks, its bells, the line ends around it and the pause
// after it, kept together as one row of a part's message table.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "platform/console.h"

namespace plix {

// The colour last set stays.
inline constexpr uint8_t kSameColor = 0xFF;

struct Message {
  uint8_t ends_before = 0;   // line ends before the colour is set
  uint8_t color = kSameColor;
  uint8_t ends_ahead = 0;    // line ends after the colour, before the text
  uint8_t bells_before = 0;
  uint8_t blanks = 0;        // leading blanks, after those bells
  const char* text = "";     // "{}" marks take the arguments, in order
  uint8_t bells_after = 0;
  uint8_t ends_after = 0;
  unsigned pause_ms = 0;
};

// What fills a "{}" of a message: a text of the program's own, bytes taken
// from a module (shown as code page 437), a host file name, or a number
// right-aligned in a field.
struct MessageArg {
  enum class Kind : uint8_t { kText, kModuleText, kHostName, kNumber };
  Kind kind = Kind::kText;
  std::string_view text;
  uint64_t number = 0;
  unsigned width = 0;
};

inline MessageArg text_arg(std::string_view text) { return {MessageArg::Kind::kText, text, 0, 0}; }
inline MessageArg module_text_arg(std::string_view bytes) { return {MessageArg::Kind::kModuleText, bytes, 0, 0}; }
inline MessageArg host_name_arg(std::string_view name) { return {MessageArg::Kind::kHostName, name, 0, 0}; }
inline MessageArg number_arg(uint64_t n, unsigned width = 0) { return {MessageArg::Kind::kNumber, {}, n, width}; }

void show(Console& con, const Message& message, std::initializer_list<MessageArg> args = {});

// Whether a message's text names `name`: a message table checks with it, at
// compile time, that the work names it spells out are those the run uses.
constexpr bool names(const Message& message, std::string_view name) {
  return std::string_view(message.text).find(name) != std::string_view::npos;
}

}  // namespace plix
