// Code page 437, the PC's character set, which module texts are written in,
// and its meeting with UTF-8, which Linux text is written in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plix {

// The character a byte shows as; 1 to 31 and 127 are the PC's glyphs for
// those bytes, 0 shows as a blank.
char16_t cp437_to_unicode(uint8_t byte);

// The byte of a character, or -1 when code page 437 has none. ASCII stays
// itself; the glyphs of control bytes are not given back, so that no text
// becomes a control code.
int unicode_to_cp437(uint32_t code_point);

// The length of the well-formed UTF-8 character at the start of `text`
// (ASCII included), or 0.
size_t utf8_char_length(std::string_view text);

// Well-formed UTF-8 text holding characters beyond ASCII, in code page 437
// ('?' for a character it lacks); nothing for any other text, which keeps
// its bytes.
std::optional<std::string> utf8_to_cp437(std::string_view text);

// The same in ISO-8859-1, the Amiga's character set ('?' for a character
// beyond it, and for its C1 control codes).
std::optional<std::string> utf8_to_latin1(std::string_view text);

}  // namespace plix
