// S3M (Scream Tracker 3): a 96-byte header, the order list, the instrument
// and pattern parapointer tables (16-bit counts of 16-byte paragraphs), an
// optional 32-byte default-panning table, then the 80-byte instrument
// headers one after another, then patterns and sample data. Stamp lines go
// into the 28-byte instrument names behind the last named one; when too few
// are left, empty instruments are appended (up to 99), which rebuilds the
// front of the module: the tables grow, the instrument block moves up and
// every parapointer behind it is increased by the distance the rest moves.
#include <cstddef>
#include <cstring>

#include "core/file_io.h"
#include "core/little_endian.h"
#include "core/module_type.h"
#include "core/options.h"
#include "core/stamp_lines.h"
#include "formats/formats.h"
#include "formats/stamper.h"

namespace plix {

namespace {

// The module header. Its counts are 16-bit; the stamper takes only modules
// whose high bytes are 0.
struct S3mFileHeader {
  uint8_t title[28];
  uint8_t end_of_text;  // 0x1A
  uint8_t type;
  uint8_t reserved_1[2];
  uint8_t order_count[2];
  uint8_t instrument_count[2];
  uint8_t pattern_count[2];
  uint8_t flags[2];
  uint8_t tracker_version[2];
  uint8_t sample_format[2];
  uint8_t signature[4];  // "SCRM"
  uint8_t global_volume;
  uint8_t speed;
  uint8_t tempo;
  uint8_t master_volume;
  uint8_t ultra_click;
  uint8_t default_panning;  // kPanningTable: the panning table follows the pattern parapointers
  uint8_t reserved_2[8];
  uint8_t special[2];  // parapointer of the special data, 0 for none
  uint8_t channel_settings[32];
};
static_assert(sizeof(S3mFileHeader) == 96);

// An instrument header, sample or AdLib.
struct S3mInstrumentHeader {
  uint8_t type;  // kPcmInstrument for a sample
  uint8_t file_name[12];
  uint8_t memory_segment[3];  // the sample's parapointer: high byte, then the low word
  uint8_t length[4];
  uint8_t loop_begin[4];
  uint8_t loop_end[4];
  uint8_t volume;
  uint8_t reserved_1;
  uint8_t pack;
  uint8_t flags;
  uint8_t c2_speed[4];
  uint8_t reserved_2[12];
  uint8_t name[28];
  uint8_t signature[4];  // "SCRS" or "SCRI"
};
static_assert(sizeof(S3mInstrumentHeader) == 80);

constexpr size_t kNameSize = kModuleTypes[kS3m].line_width;
static_assert(kNameSize + 1 == sizeof(S3mInstrumentHeader::name),
              "a stamp line of 27 fits the 28-byte name; its last byte is neither tested nor written");

constexpr size_t kTitleAt = offsetof(S3mFileHeader, title);
constexpr size_t kOrderCountAt = offsetof(S3mFileHeader, order_count);
constexpr size_t kInstrumentCountAt = offsetof(S3mFileHeader, instrument_count);
constexpr size_t kPatternCountAt = offsetof(S3mFileHeader, pattern_count);
constexpr size_t kSignatureAt = offsetof(S3mFileHeader, signature);
constexpr size_t kDefaultPanningAt = offsetof(S3mFileHeader, default_panning);
constexpr size_t kSpecialAt = offsetof(S3mFileHeader, special);
constexpr size_t kSegmentAt = offsetof(S3mInstrumentHeader, memory_segment);
constexpr size_t kLengthAt = offsetof(S3mInstrumentHeader, length);
constexpr size_t kVolumeAt = offsetof(S3mInstrumentHeader, volume);
constexpr size_t kC2SpeedAt = offsetof(S3mInstrumentHeader, c2_speed);
constexpr size_t kNameAt = offsetof(S3mInstrumentHeader, name);

constexpr size_t kHeaderSize = sizeof(S3mFileHeader);
constexpr size_t kInstrumentSize = sizeof(S3mInstrumentHeader);
constexpr size_t kParagraph = 16;  // the unit of every parapointer
constexpr size_t kParagraphsPerInstrument = kInstrumentSize / kParagraph;
static_assert(kInstrumentSize % kParagraph == 0, "the headers behind the first stay on paragraphs");
constexpr size_t kPanningTableSize = sizeof(S3mFileHeader::channel_settings);  // a byte per channel
constexpr uint8_t kPanningTable = 252;
constexpr uint16_t kHighestCount = 0xFF;  // a count with a high byte is not taken
constexpr unsigned kUntakenInstrumentCount = 255;
constexpr unsigned kMaxInstruments = 99;
constexpr unsigned kHighestNamePointer = 630;
constexpr uint16_t kHighestPointer = 0xFFFF;
constexpr uint8_t kPcmInstrument = 1;
constexpr uint8_t kFullVolume = 64;
constexpr uint32_t kMiddleC = 8363;  // the C2 speed of an appended instrument
constexpr uint8_t kRoomFill = 128;

uint32_t sample_pointer(const uint8_t* header) {
  return uint32_t{header[kSegmentAt]} << 16 | le16(header + kSegmentAt + 1);
}
void set_sample_pointer(uint8_t* header, uint32_t pointer) {
  header[kSegmentAt] = static_cast<uint8_t>(pointer >> 16);
  put_le16(header + kSegmentAt + 1, static_cast<uint16_t>(pointer));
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
  const uint16_t orders = le16(b + kOrderCountAt);
  const uint16_t instruments = le16(b + kInstrumentCountAt);
  const uint16_t patterns = le16(b + kPatternCountAt);
  if (orders > kHighestCount || instruments > kHighestCount || patterns > kHighestCount) return false;
  f->orders = orders;
  f->instruments = instruments;
  f->patterns = patterns;
  f->panning = b[kDefaultPanningAt] == kPanningTable;
  if (f->instruments == 0 || f->instruments == kUntakenInstrumentCount) return false;
  f->instrument_table = kHeaderSize + f->orders;
  f->pattern_table = f->instrument_table + 2 * f->instruments;
  f->tables_end = f->pattern_table + 2 * f->patterns + (f->panning ? kPanningTableSize : 0);
  if (f->tables_end > size) return false;
  f->first = le16(b + f->instrument_table);
  for (unsigned j = 0; j < f->instruments; ++j) {
    if (le16(b + f->instrument_table + 2 * j) != f->first + kParagraphsPerInstrument * j) return false;
  }
  f->block_end = kParagraph * f->first + kInstrumentSize * f->instruments;
  if (kParagraph * f->first < f->tables_end || f->block_end > size) return false;
  const size_t behind = f->block_end / kParagraph;
  for (unsigned g = 0; g < f->patterns; ++g) {
    const uint16_t pointer = le16(b + f->pattern_table + 2 * g);
    if (pointer != 0 && pointer < behind) return false;
  }
  for (unsigned j = 0; j < f->instruments; ++j) {
    const uint8_t* header = b + kParagraph * f->first + kInstrumentSize * j;
    const uint32_t pointer = sample_pointer(header);
    if (header[offsetof(S3mInstrumentHeader, type)] == kPcmInstrument && le32(header + kLengthAt) != 0 && pointer != 0 && pointer < behind) return false;
  }
  return true;
}

}  // namespace

bool probe_s3m(const uint8_t* block, size_t size) {
  return size >= kSignatureAt + sizeof(S3mFileHeader::signature) && std::memcmp(block + kSignatureAt, "SCRM", 4) == 0;
}

uint8_t stamp_s3m(ModuleJob& job) {
  Console& con = job.con;
  uint8_t* b = job.buffer.data;
  CurrentFile& file = job.file;
  con.set_color(kLightGreen);
  con.write("S3M detected...\n\n");
  write_text_to_nul(con, b + kTitleAt, sizeof(S3mFileHeader::title));
  con.write("   Samples: ");
  write_number(con, b[kInstrumentCountAt], 3);
  con.write("   Pattern: ");
  write_number(con, b[kPatternCountAt], 3);
  con.write("   Orders: ");
  write_number(con, b[kOrderCountAt], 3);
  con.write("\n\n");
  con.set_color(kGreen);
  con.write("Working... ");

  if (!create_work_file(job)) return 0;

  Front f;
  if (!read_front(b, file.first_read, &f)) return 0;
  const unsigned count = static_cast<unsigned>(job.lines[kS3m].count());
  auto pointer_of = [&](unsigned n) { return le16(b + f.instrument_table + 2 * (n - 1)); };
  auto name_of = [&](unsigned n) { return b + kParagraph * size_t{pointer_of(n)} + kNameAt; };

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
  if (kParagraph * f.first <= grown_end) room = (grown_end - kParagraph * f.first) / kParagraph + 1;
  const size_t shift = kParagraphsPerInstrument * appended + room;
  const size_t new_first = f.first + room;
  const size_t front_size = kParagraph * new_first + kInstrumentSize * total;
  if (front_size > TransferBuffer::kSize) return 0;
  // Parapointers that would overflow cannot follow the move.
  for (unsigned g = 0; g < f.patterns; ++g) {
    if (le16(b + f.pattern_table + 2 * g) + shift > kHighestPointer) return 0;
  }
  const uint16_t special = le16(b + kSpecialAt);
  const bool special_moves = special != 0 && special >= f.block_end / kParagraph;
  if (special_moves && special + shift > kHighestPointer) return 0;

  if (appended > 0) put_le16(b + kInstrumentCountAt, static_cast<uint16_t>(last));
  if (room > 0) {
    std::memmove(b + kParagraph * new_first, b + kParagraph * f.first, kInstrumentSize * f.instruments);
    std::memset(b + kParagraph * f.first, kRoomFill, kParagraph * room);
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
  if (special_moves) put_le16(b + kSpecialAt, static_cast<uint16_t>(special + shift));

  const StampLineList& lines = job.lines[kS3m];
  for (unsigned i = 0; i < count; ++i) {
    const unsigned n = k + i;
    uint8_t* header = b + kParagraph * new_first + kInstrumentSize * (n - 1);
    if (n > f.instruments) {
      std::memset(header, 0, kInstrumentSize);
      header[kVolumeAt] = kFullVolume;
      put_le32(header + kC2SpeedAt, kMiddleC);
    }
    if (pointer_of(n) > kHighestNamePointer) return 0;
    std::memcpy(name_of(n), lines.lines[i].data(), kNameSize);
  }
  // Sample data behind the old block moves with it; the segment's high
  // byte takes the carry.
  for (unsigned j = 0; j < total; ++j) {
    uint8_t* header = b + kParagraph * new_first + kInstrumentSize * j;
    const uint32_t pointer = sample_pointer(header);
    if (pointer != 0 && pointer >= f.block_end / kParagraph) set_sample_pointer(header, pointer + static_cast<uint32_t>(shift));
  }

  if (!write_exact(job.fs, file.work, b, front_size)) return 0;
  // The copy that follows must start right behind the old block.
  return job.fs.seek(file.module, f.block_end) == 0 ? 1 : 0;
}

}  // namespace plix
