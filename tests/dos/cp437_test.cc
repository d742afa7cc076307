#include "dos/cp437.h"

#include <gtest/gtest.h>

namespace plix {
namespace {

TEST(Cp437, EveryHighByteComesBackFromItsCharacter) {
  for (int b = 128; b < 256; ++b) {
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<uint8_t>(b))), b) << b;
  }
  EXPECT_EQ(unicode_to_cp437('A'), 'A');
  // The glyphs of control bytes are never turned into control bytes.
  for (int b : {1, 7, 10, 13, 27, 31, 127}) EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<uint8_t>(b))), -1) << b;
  EXPECT_EQ(unicode_to_cp437(0x20AC), -1);  // the euro sign
}

TEST(Cp437, Utf8TextBecomesThePcCharacters) {
  struct Case {
    std::string utf8;
    std::optional<std::string> pc;
  };
  const std::vector<Case> cases = {
      {"Gr\xc3\xbc\xc3\x9f" "e", "Gr\x81\xe1" "e"},   // Grüße
      {"\xc3\xa4\xc3\xb6\xc3\xbc \xc3\x84", "\x84\x94\x81 \x8e"},
      {"\xe2\x82\xac 5 \xe2\x99\xaa", "? 5 ?"},        // € has no form; ♪ is a control glyph
      {"\xf0\x9f\x8e\xb5x", "?x"},                     // one character outside the BMP is one '?'
      {"plain ascii", std::nullopt},                  // nothing to map
      {"", std::nullopt},
      {"Gr\xfc\xdf" "e", std::nullopt},                // already code page 437 (or Latin-1): kept
      {"\xc3\xa4\xc3", std::nullopt},                  // cut inside a character
      {"\xc0\xaf", std::nullopt},                      // an overlong form
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_to_cp437(c.utf8), c.pc) << c.utf8;
}

TEST(Cp437, Utf8TextBecomesLatin1) {
  struct Case {
    std::string utf8;
    std::optional<std::string> latin1;
  };
  const std::vector<Case> cases = {
      {"M\xc3\xbcller", "M\xfcller"},                         // Müller
      {"\xc3\x9f \xc3\xbf \xc2\xa0", "\xdf \xff \xa0"},  // ß ÿ and the no-break space
      {"\xe2\x82\xac \xc2\x85", "? ?"},                    // € lies beyond it; U+0085 is a C1 control
      {"plain ascii", std::nullopt},
      {"M\xfcller", std::nullopt},                            // already Latin-1: kept
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_to_latin1(c.utf8), c.latin1) << c.utf8;
}

TEST(Cp437, CharacterLengths) {
  EXPECT_EQ(utf8_char_length("a"), 1u);
  EXPECT_EQ(utf8_char_length("\xc3\xa4x"), 2u);
  EXPECT_EQ(utf8_char_length("\xe2\x99\xaa"), 3u);
  EXPECT_EQ(utf8_char_length("\xf0\x9f\x8e\xb5"), 4u);
  EXPECT_EQ(utf8_char_length("\xe2\x99"), 0u);
  EXPECT_EQ(utf8_char_length("\x80"), 0u);
  EXPECT_EQ(utf8_char_length(""), 0u);
}

}  // namespace
}  // namespace plix
