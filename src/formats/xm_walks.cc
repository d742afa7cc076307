#include "formats/xm_walks.h"

#include <cstring>
#include <iterator>
#include <string_view>

namespace plix::xm {

// The instrument properties trackers write into XM modules, as they are
// stored (the tracker writes each code as a little-endian number, so
// "VR.." is stored "..RV"), with the value a tracker gives an instrument
// it has no other value for. A property not listed here cannot be grown.
struct InstrumentProperty {
  std::string_view stored;
  uint8_t value;  // the low byte; the others are 0
};

namespace {

// The chunks behind the sample data: a 4-byte id and a 4-byte size, then
// the data; OpenMPT's extended instrument properties ("XTPM") and song
// properties ("STPM") come last and have no size of their own. Behind
// "XTPM", up to "STPM" or the end, each property is a 4-byte code, a
// 2-byte size and one value of that size per instrument; behind "STPM", to
// the end, each is a code, a 2-byte size and one value.
constexpr size_t kChunkIdSize = 4;
constexpr size_t kChunkSizeField = 4;
constexpr size_t kPropertyCodeSize = 4;
constexpr size_t kPropertySizeField = 2;
constexpr std::string_view kInstrumentProperties = "XTPM";
constexpr std::string_view kSongProperties = "STPM";
// The song message, MIDI macros, pattern names, channel names and the
// channels' plugins; plugins themselves are "FXnn" (or "Fnnn").
constexpr std::string_view kSizedChunks[] = {"text", "MIDI", "PNAM", "CNAM", "CHFX"};

// The ones known, each with its default.
constexpr InstrumentProperty kKnownProperties[] = {
    {"..RV", 0},     // volume ramping
    {".PiM", 0},     // plugin
    {"..CM", 0},     // MIDI channel
    {"..PM", 0},     // MIDI program
    {"..BM", 0},     // MIDI bank
    {"...P", 128},   // panning, the middle
    {"..VG", 64},    // global volume, full
    {"..OF", 0},     // fadeout, as the appended header's
    {"...R", 5},     // resampling: the player's default
    {"..SC", 0},     // cutoff swing
    {"..SR", 0},     // resonance swing
    {"..MF", 0xFF},  // filter mode: unchanged
    {"NREP", 0xFF},  // pitch envelope release node: none
    {"NREA", 0xFF},  // panning envelope release node: none
    {"NREV", 0xFF},  // volume envelope release node: none
    {"LTTP", 0},     // pitch/tempo lock
    {"PTTF", 0},     // pitch/tempo lock, fraction (stored as named)
    {"HEVP", 0},     // plugin velocity handling
    {"HOVP", 2},     // plugin volume handling: none
};

bool is_id(const uint8_t* id, std::string_view name) { return std::memcmp(id, name.data(), kChunkIdSize) == 0; }

bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

bool is_sized_chunk(const uint8_t* id) {
  const bool plugin = id[0] == 'F' && (id[1] == 'X' || is_digit(id[1])) && is_digit(id[2]) && is_digit(id[3]);
  return plugin || std::any_of(std::begin(kSizedChunks), std::end(kSizedChunks),
                               [&](std::string_view name) { return is_id(id, name); });
}

const InstrumentProperty* known_property(const uint8_t* code) {
  for (const InstrumentProperty& p : kKnownProperties) {
    if (is_id(code, p.stored)) return &p;
  }
  return nullptr;
}

}  // namespace

bool ChunkWalk::walk() {
  while (left() > 0) {
    uint8_t id[kChunkIdSize];
    if (!pass_small(id, sizeof(id))) return false;
    if (is_id(id, kInstrumentProperties)) return walk_instrument_properties();
    if (is_id(id, kSongProperties)) return walk_song_properties();
    uint8_t size[kChunkSizeField];
    if (!is_sized_chunk(id) || !pass_small(size, sizeof(size))) return false;
    if (!pass_within(le32(size))) return false;
  }
  return true;
}

bool ChunkWalk::walk_instrument_properties() {
  while (left() > 0) {
    uint8_t code[kPropertyCodeSize];
    if (!pass_small(code, sizeof(code))) return false;
    if (is_id(code, kSongProperties)) return walk_song_properties();
    uint8_t size_field[kPropertySizeField];
    if (!pass_small(size_field, sizeof(size_field))) return false;
    const uint16_t size = le16(size_field);
    const InstrumentProperty* known = known_property(code);
    all_known_ = all_known_ && known != nullptr;
    growth_ += size;
    if (!pass_within(uint64_t{size} * instruments_) || !append_defaults(known, size)) return false;
  }
  return true;
}

bool ChunkWalk::append_defaults(const InstrumentProperty* known, uint16_t size) {
  if (out_ == nullptr || appended_ == 0 || size == 0) return true;
  if (known == nullptr) return false;
  uint8_t* b = job_.buffer.data;
  std::memset(b, 0, size);
  b[0] = known->value;
  for (unsigned k = 0; k < appended_; ++k) {
    if (!write(b, size)) return false;
  }
  return true;
}

bool ChunkWalk::walk_song_properties() {
  while (left() > 0) {
    uint8_t field[kPropertyCodeSize + kPropertySizeField];
    if (!pass_small(field, sizeof(field)) || !pass_within(le16(field + kPropertyCodeSize))) return false;
  }
  return true;
}

}  // namespace plix::xm
