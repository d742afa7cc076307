// S3M (Scream Tracker 3): a 96-byte header, the order list, the instrument
// and pattern parapointer tables (16-bit counts of 16-byte paragraphs), an
// optional 32-byte default-panning table, then the 80-byte instrument
// headers one after another, then patterns and sample data. Stamp lines go
// into the 28-byte instrument names behind the last named one; when too few
// are left, empty instruments are appended (up to 99), which rebuilds the
// front of the module: the tables grow, the instrument block moves up and
// every parapointer behind it is increased by the distance the rest moves.
#include <algorithm>
#include <cstring>

#include "core/file_io.h"
#include "core/little_endian.h"
#include "core/options.h"
#include "core/stamp_lines.h"
#include "formats/formats.h"
#include "formats/stamper.h"

namespace plix {

namespace {

constexpr size_t kHeaderSize = 96;
constexpr size_t kInstrumentSize = 80;
constexpr size_t kParagraphsPerInstrument = kInstrumentSize / 16;
constexpr size_t kNameAt = 48;
constexpr size_t kNameSize = 27;
constexpr size_t kPanningTableSize = 32;
constexpr unsigned kMaxInstruments = 99;
constexpr unsigned kHighestNamePointer = 630;
constexpr uint8_t kPcmInstrument = 1;

uint32_t sample_pointer(const uint8_t* header) { return uint32_t{header[13]} << 16 | le16(header + 14); }
void set_sample_pointer(uint8_t* header, uint32_t pointer) {
  header[13] = static_cast<uint8_t>(pointer >> 16);
  put_le16(header + 14, static_cast<uint16_t>(pointer));
}

// The module's front as read, checked against the layout the rebuild relies
// on: instrument headers contiguous, in order, behind the tables and inside
// the bytes read, and every pattern and sample behind them.
struct Front {
  unsigned orders = 0, instruments = 0, patterns = 0;
  bool panning = false;
  size_t first = 0;      // paragraph of the instrument block
  size_t block_end = 0;  // byte offset behind the old instrument headers
  size_t instrument_table = 0, pattern_table = 0, tables_end = 0;
};

bool read_front(const uint8_t* b, size_t size, Front* f) {
  if (size < kHeaderSize) return false;
  if (b[33] != 0 || b[35] != 0 || b[37] != 0) return false;
  f->orders = b[32];
  f->instruments = b[34];
  f->patterns = b[36];
  f->panning = b[53] == 252;
  if (f->instruments == 0 || f->instruments == 255) return false;
  f->instrument_table = kHeaderSize + f->orders;
  f->pattern_table = f->instrument_table + 2 * f->instruments;
  f->tables_end = f->pattern_table + 2 * f->patterns + (f->panning ? kPanningTableSize : 0);
  if (f->tables_end > size) return false;
  f->first = le16(b + f->instrument_table);
  for (unsigned j = 0; j < f->instruments; ++j) {
    if (le16(b + f->instrument_table + 2 * j) != f->first + kParagraphsPerInstrument * j) return false;
  }
  f->block_end = 16 * f->first + kInstrumentSize * f->instruments;
  if (16 * f->first < f->tables_end || f->block_end > size) return false;
  const size_t behind = f->block_end / 16;
  for (unsigned g = 0; g < f->patterns; ++g) {
    const uint16_t pointer = le16(b + f->pattern_table + 2 * g);
    if (pointer != 0 && pointer < behind) return false;
  }
  for (unsigned j = 0; j < f->instruments; ++j) {
    const uint8_t* header = b + 16 * f->first + kInstrumentSize * j;
    const uint32_t pointer = sample_pointer(header);
    if (header[0] == kPcmInstrument && le32(header + 16) != 0 && pointer != 0 && pointer < behind) return false;
  }
  return true;
}

}  // namespace

bool probe_s3m(const uint8_t* block, size_t size) {
  return size >= 48 && std::memcmp(block + 44, "SCRM", 4) == 0;
}

uint8_t stamp_s3m(ModuleJob& job) {
  Console& con = job.con;
  uint8_t* b = job.buffer.data;
  CurrentFile& file = job.file;
  con.set_color(kLightGreen);
  con.write("S3M detected...\n\n");
  write_text_to_nul(con, b, 28);
  con.write("   Samples: ");
  write_number(con, b[34], 3);
  con.write("   Pattern: ");
  write_number(con, b[36], 3);
  con.write("   Orders: ");
  write_number(con, b[32], 3);
  con.write("\n\n");
  con.set_color(kGreen);
  con.write("Working... ");

  if (!create_work_file(job)) return 0;

  Front f;
  if (!read_front(b, file.first_read, &f)) return 0;
  const unsigned count = static_cast<unsigned>(job.lines[kS3m].count());
  auto pointer_of = [&](unsigned n) { return le16(b + f.instrument_table + 2 * (n - 1)); };
  auto name_of = [&](unsigned n) { return b + 16 * size_t{pointer_of(n)} + kNameAt; };

  // The last named instrument; instrument 1 never receives a line.
  unsigned k = f.instruments + 1;
  for (;;) {
    if (!is_blank_line(name_of(k - 1), kNameSize)) break;
    if (k <= 2) break;
    if (pointer_of(k - 1) > kHighestNamePointer) return 0;
    --k;
  }
  if (k + count - 1 > kMaxInstruments) {
    if (job.options.never_overwrite) {
      write_refusal(con);
      return 0;
    }
    k = kMaxInstruments + 1 - count;
  }
  const unsigned last = k + count - 1;
  const unsigned appended = last > f.instruments ? last - f.instruments : 0;
  const unsigned total = f.instruments + appended;

  // Room for the grown tables: the block moves up by whole paragraphs
  // until it starts behind them.
  const size_t grown_end = f.instrument_table + 2 * size_t{last} + 2 * f.patterns +
                           (f.panning ? kPanningTableSize : 0);
  size_t room = 0;
  if (16 * f.first <= grown_end) room = (grown_end - 16 * f.first) / 16 + 1;
  const size_t shift = kParagraphsPerInstrument * appended + room;
  const size_t new_first = f.first + room;
  const size_t front_size = 16 * new_first + kInstrumentSize * total;
  if (front_size > TransferBuffer::kSize) return 0;
  // Parapointers that would overflow cannot follow the move.
  for (unsigned g = 0; g < f.patterns; ++g) {
    if (le16(b + f.pattern_table + 2 * g) + shift > 0xFFFF) return 0;
  }
  const uint16_t special = le16(b + 62);
  const bool special_moves = special != 0 && special >= f.block_end / 16;
  if (special_moves && special + shift > 0xFFFF) return 0;

  if (appended > 0) b[34] = static_cast<uint8_t>(last);
  if (room > 0) {
    std::memmove(b + 16 * new_first, b + 16 * f.first, kInstrumentSize * f.instruments);
    std::memset(b + 16 * f.first, 128, 16 * room);
    for (unsigned n = 1; n <= f.instruments; ++n) {
      const uint16_t pointer = pointer_of(n);
      if (pointer != 0) put_le16(b + f.instrument_table + 2 * (n - 1), static_cast<uint16_t>(pointer + room));
    }
  }
  if (last >= f.instruments) {
    // The panning table lies highest and goes first; then the pattern
    // parapointers, from the last down, so none is overwritten unmoved.
    const size_t new_pattern_table = f.instrument_table + 2 * size_t{last};
    if (f.panning && appended > 0) {
      std::memmove(b + new_pattern_table + 2 * f.patterns, b + f.pattern_table + 2 * f.patterns,
                   kPanningTableSize);
    }
    for (unsigned g = f.patterns; g-- > 0;) {
      const uint16_t pointer = le16(b + f.pattern_table + 2 * g);
      put_le16(b + new_pattern_table + 2 * g, static_cast<uint16_t>(pointer == 0 ? 0 : pointer + shift));
    }
  }
  for (unsigned n = f.instruments + 1; n <= total; ++n) {
    put_le16(b + f.instrument_table + 2 * (n - 1), static_cast<uint16_t>(pointer_of(n - 1) + kParagraphsPerInstrument));
  }
  if (special_moves) put_le16(b + 62, static_cast<uint16_t>(special + shift));

  const StampLineList& lines = job.lines[kS3m];
  for (unsigned i = 0; i < count; ++i) {
    const unsigned n = k + i;
    uint8_t* header = b + 16 * new_first + kInstrumentSize * (n - 1);
    if (n > f.instruments) {
      std::memset(header, 0, kInstrumentSize);
      header[28] = 64;
      put_le32(header + 32, 8363);
    }
    if (pointer_of(n) > kHighestNamePointer) return 0;
    std::memcpy(name_of(n), lines.lines[i].data(), kNameSize);
  }
  // Sample data behind the old block moves with it; the high byte at 13
  // takes the carry.
  for (unsigned j = 0; j < total; ++j) {
    uint8_t* header = b + 16 * new_first + kInstrumentSize * j;
    const uint32_t pointer = sample_pointer(header);
    if (pointer != 0 && pointer >= f.block_end / 16) set_sample_pointer(header, pointer + static_cast<uint32_t>(shift));
  }

  if (!write_exact(job.fs, file.work, b, front_size)) return 0;
  // The copy that follows must start right behind the old block.
  return job.fs.seek(file.module, f.block_end) == 0 ? 1 : 0;
}

}  // namespace plix
