#include "dos/cp437.h"

#include <array>
#include <cstdint>

namespace plix {

namespace {

// Code page 437 as Unicode; 1 to 31 and 127 are the glyphs the PC shows for
// those bytes, 0 shows as a blank.
constexpr char16_t kToUnicode[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The byte for each character of 128 to 255, found by code point.
struct Reverse {
  std::array<std::pair<char16_t, uint8_t>, 128> byCodePoint{};
  constexpr Reverse() {
    for (int b = 128; b < 256; ++b) byCodePoint[b - 128] = {kToUnicode[b], static_cast<uint8_t>(b)};
    // A small table: sorted once, searched by halves.
    for (size_t i = 1; i < byCodePoint.size(); ++i) {
      for (size_t j = i; j > 0 && byCodePoint[j - 1].first > byCodePoint[j].first; --j) {
        const auto t = byCodePoint[j];
        byCodePoint[j] = byCodePoint[j - 1];
        byCodePoint[j - 1] = t;
      }
    }
  }
};
constexpr Reverse kReverse;

// Decodes the well-formed UTF-8 character at the start of `text` (shortest
// form, no surrogate); 0 when there is none.
size_t decode_utf8(std::string_view text, uint32_t* cp) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = b(0);
  size_t n = 0;
  if (lead < 0x80) {
    *cp = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
    *cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    *cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    *cp = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    *cp = *cp << 6 | (b(i) & 0x3F);
  }
  constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (*cp < kLeast[n] || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

char16_t cp437_to_unicode(uint8_t byte) { return kToUnicode[byte]; }

size_t utf8_char_length(std::string_view text) {
  uint32_t cp = 0;
  return text.empty() ? 0 : decode_utf8(text, &cp);
}

int unicode_to_cp437(uint32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  const auto& table = kReverse.byCodePoint;
  size_t lo = 0, hi = table.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (table[mid].first < cp) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < table.size() && table[lo].first == cp ? table[lo].second : -1;
}

namespace {

// Well-formed UTF-8 with characters beyond ASCII, each mapped by `to_byte`
// (-1: none, written '?'); nothing for any other text.
template <typename ToByte>
std::optional<std::string> from_utf8(std::string_view text, ToByte to_byte) {
  std::string out;
  bool beyond_ascii = false;
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    const size_t n = decode_utf8(text.substr(i), &cp);
    if (n == 0) return std::nullopt;
    beyond_ascii = beyond_ascii || cp >= 0x80;
    const int byte = to_byte(cp);
    out += byte < 0 ? '?' : static_cast<char>(byte);
    i += n;
  }
  if (!beyond_ascii) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> utf8_to_cp437(std::string_view text) { return from_utf8(text, unicode_to_cp437); }

std::optional<std::string> utf8_to_latin1(std::string_view text) {
  constexpr uint32_t kFirstC1 = 0x80, kFirstPrintable = 0xA0, kLast = 0xFF;
  return from_utf8(text, [](uint32_t cp) {
    const bool c1 = cp >= kFirstC1 && cp < kFirstPrintable;
    return c1 || cp > kLast ? -1 : static_cast<int>(cp);
  });
}

}  // namespace plix
