// S3M (Scream Tracker 3): a 96-byte header, the order list, the instrument
// and pattern parapointer tables (16-bit counts of 16-byte paragraphs), an
// optional 32-byte default-panning table, then the 80-byte instrument
// headers one after another, then patterns and sample data. Stamp lines go
// into the 28-byte instrument names behind the last named one; when too few
// are left, empty instruments are appended (up to 99), which rebuilds the
// front of the module: the tables grow, the instrument block moves up and
// every parapointer behind it is increased by the distance the rest moves.
// Early Scream Tracker 3 versions set the panning flag with the first header
// less than the table's 32 bytes behind the pattern parapointers; players
// read the table there all the same, into that header, so the rebuild puts
// those 32 bytes in front of the moved block as they were.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "core/file_io.h"
#include "core/little_endian.h"
#include "core/message.h"
#include "core/module_type.h"
#include "core/options.h"
#include "core/stamp_lines.h"
#include "formats/formats.h"
#include "formats/messages.h"
#include "formats/stamped_names.h"
#include "formats/stamper.h"

namespace plix {

namespace {

constexpr Message kDetected{.color = kLightGreen, .text = "S3M detected...", .ends_after = 2};
constexpr Message kTitleAndCounts{.text = "{}   Samples: {}   Pattern: {}   Orders: {}", .ends_after = 2};
constexpr Message kWorking{.color = kGreen, .text = "Working... "};
// Why a module is not stamped.
constexpr Message kWhyCounts{
    .blanks = 14, .text = "(its order, instrument or pattern count is out of range)", .ends_after = 1};
constexpr Message kWhyTables{
    .blanks = 14, .text = "(its tables run past the end of the module or its first 64 KB)", .ends_after = 1};
constexpr Message kWhyScattered{
    .blanks = 14, .text = "(its instrument headers do not lie one behind the other)", .ends_after = 1};
constexpr Message kWhyBlockMisplaced{
    .blanks = 14, .text = "(its instrument headers lie over its tables or past its first 64 KB)", .ends_after = 1};
constexpr Message kWhyDataInBlock{
    .blanks = 14, .text = "(a pattern or a sample lies among its instrument headers)", .ends_after = 1};
constexpr Message kWhyNameOutOfReach{
    .blanks = 14, .text = "(a name to stamp lies past where a parapointer reaches)", .ends_after = 1};
constexpr Message kWhyFrontTooLarge{
    .blanks = 14, .text = "(its grown header and tables would pass 64 KB)", .ends_after = 1};
constexpr Message kWhyPointerOverflow{
    .blanks = 14, .text = "(a pattern, a sample or its special data would move past where its pointer reaches)",
    .ends_after = 1};
constexpr Message kWhySpecialInFront{
    .blanks = 14, .text = "(its special data lie where the tables and instrument headers grow)", .ends_after = 1};
constexpr unsigned kCountWidth = 3;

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
constexpr std::string_view kSignature = "SCRM";
static_assert(kSignature.size() == sizeof(S3mFileHeader::signature));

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
constexpr size_t kFlagsAt = offsetof(S3mFileHeader, flags);
constexpr size_t kTypeAt = offsetof(S3mInstrumentHeader, type);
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
// Names are written only behind instrument parapointers up to this one (a
// header at 10,080 bytes): the DOS stamper's limit, kept so that the
// modules it refused are refused here too.
constexpr unsigned kHighestNamePointer = 630;
constexpr uint16_t kHighestPointer = 0xFFFF;
constexpr uint32_t kHighestSamplePointer = 0xFFFFFF;  // the high byte and the low word
constexpr uint8_t kPcmInstrument = 1;
constexpr uint8_t kFullVolume = 64;
constexpr uint32_t kMiddleC = 8363;  // the C2 speed of an appended instrument
constexpr uint8_t kRoomFill = 128;
// Flag bit 7: the special-data parapointer is in use. Without it the field
// holds whatever the tracker left there and is copied as it is.
constexpr uint8_t kSpecialDataFlag = 0x80;

uint32_t sample_pointer(const uint8_t* header) {
  return uint32_t{header[kSegmentAt]} << 16 | le16(header + kSegmentAt + 1);
}
void set_sample_pointer(uint8_t* header, uint32_t pointer) {
  header[kSegmentAt] = static_cast<uint8_t>(pointer >> 16);
  put_le16(header + kSegmentAt + 1, static_cast<uint16_t>(pointer));
}

size_t at_paragraph(size_t paragraph) { return kParagraph * paragraph; }
// The j-th header (from 0) of a block starting at paragraph `first`.
size_t header_at(size_t first, unsigned j) { return at_paragraph(first) + kInstrumentSize * j; }

// The module's front as read, checked against the layout the rebuild relies
// on: instrument headers contiguous, in order, behind the tables and inside
// the bytes read, and every pattern and sample behind them.
struct Front {
  unsigned orders = 0, instruments = 0, patterns = 0;
  bool panning = false;
  size_t first = 0;      // paragraph of the instrument block
  size_t block_end = 0;  // byte offset behind the old instrument headers
  size_t behind = 0;     // the paragraph there: what lies from here on moves
  size_t instrument_table = 0, pattern_table = 0, tables_end = 0;
  // The panning table as players read it, where it reaches into the block.
  bool panning_in_block = false;
  std::array<uint8_t, kPanningTableSize> panning_table{};

  // Byte offsets of instrument n's parapointer (from 1) and of pattern g's
  // (from 0).
  size_t instrument_pointer_at(unsigned n) const { return instrument_table + 2 * (n - 1); }
  size_t pattern_pointer_at(unsigned g) const { return pattern_table + 2 * g; }
};

uint16_t instrument_pointer(const uint8_t* b, const Front& f, unsigned n) {
  return le16(b + f.instrument_pointer_at(n));
}
// The byte offset of instrument n's name, found through its parapointer.
size_t name_at(const uint8_t* b, const Front& f, unsigned n) {
  return at_paragraph(instrument_pointer(b, f, n)) + kNameAt;
}

bool counts_fit(const uint8_t* b, Front* f) {
  const uint16_t orders = le16(b + kOrderCountAt);
  const uint16_t instruments = le16(b + kInstrumentCountAt);
  const uint16_t patterns = le16(b + kPatternCountAt);
  if (orders > kHighestCount || instruments > kHighestCount || patterns > kHighestCount) return false;
  f->orders = orders;
  f->instruments = instruments;
  f->patterns = patterns;
  f->panning = b[kDefaultPanningAt] == kPanningTable;
  return f->instruments != 0 && f->instruments != kUntakenInstrumentCount;
}

bool instruments_contiguous(const uint8_t* b, const Front& f) {
  for (unsigned n = 1; n <= f.instruments; ++n) {
    if (instrument_pointer(b, f, n) != f.first + kParagraphsPerInstrument * (n - 1)) return false;
  }
  return true;
}

bool patterns_and_samples_behind_block(const uint8_t* b, const Front& f) {
  for (unsigned g = 0; g < f.patterns; ++g) {
    const uint16_t pointer = le16(b + f.pattern_pointer_at(g));
    if (pointer != 0 && pointer < f.behind) return false;
  }
  for (unsigned j = 0; j < f.instruments; ++j) {
    const uint8_t* header = b + header_at(f.first, j);
    const uint32_t pointer = sample_pointer(header);
    const bool has_sample = header[kTypeAt] == kPcmInstrument && le32(header + kLengthAt) != 0;
    if (has_sample && pointer != 0 && pointer < f.behind) return false;
  }
  return true;
}

// False, with the cause in `why`, when the front is not laid out as the
// rebuild needs it.
bool read_front(const uint8_t* b, size_t size, Front* f, const Message** why) {
  auto fail = [why](const Message& cause) {
    *why = &cause;
    return false;
  };
  if (size < kHeaderSize) return fail(format_messages::kWhyHeaderCut);
  if (!counts_fit(b, f)) return fail(kWhyCounts);
  f->instrument_table = kHeaderSize + f->orders;
  f->pattern_table = f->instrument_pointer_at(f->instruments + 1);
  const size_t pointers_end = f->pattern_pointer_at(f->patterns);
  f->tables_end = pointers_end + (f->panning ? kPanningTableSize : 0);
  if (f->tables_end > size) return fail(kWhyTables);
  f->first = instrument_pointer(b, *f, 1);
  if (!instruments_contiguous(b, *f)) return fail(kWhyScattered);
  f->block_end = header_at(f->first, f->instruments);
  f->panning_in_block = f->panning && at_paragraph(f->first) < f->tables_end;
  const size_t tables_own_end = f->panning_in_block ? pointers_end : f->tables_end;
  if (at_paragraph(f->first) < tables_own_end || f->block_end > size) return fail(kWhyBlockMisplaced);
  // Kept as read: the rebuild moves the header it overlaps and may change it.
  if (f->panning_in_block) std::memcpy(f->panning_table.data(), b + pointers_end, kPanningTableSize);
  f->behind = f->block_end / kParagraph;
  return patterns_and_samples_behind_block(b, *f) || fail(kWhyDataInBlock);
}

// Instruments first to last take the lines; those beyond the old count are
// appended.
struct Slots {
  unsigned first = 0, last = 0;
  unsigned appended = 0;
  unsigned total = 0;  // instruments afterwards
};

// The instrument behind the last named one; instrument 1 never receives a
// line. False when a blank name to step past lies above the highest name
// parapointer.
bool find_first_slot(const uint8_t* b, const Front& f, unsigned* first) {
  unsigned k = f.instruments + 1;
  for (;;) {
    if (!is_blank_line(b + name_at(b, f, k - 1), kNameSize)) break;
    if (k <= 2) break;
    if (instrument_pointer(b, f, k - 1) > kHighestNamePointer) return false;
    --k;
  }
  *first = k;
  return true;
}

// Whether the module already carries the lines: its names up to the last
// named one end with them or, where the lines would pass instrument 99 and
// move down to end there, instruments up to 99 hold them. Instrument 1
// counts as named, as for the placement.
bool carries_lines(const uint8_t* b, const Front& f, const StampLineList& lines) {
  StampedNames names(kNameSize);
  for (unsigned n = 1; n <= f.instruments; ++n) names.add(b + name_at(b, f, n), n == 1);
  const unsigned count = static_cast<unsigned>(lines.count());
  if (names.end_with(lines, count)) return true;
  if (names.last_used() + count <= kMaxInstruments || f.instruments < kMaxInstruments) return false;
  for (unsigned i = 0; i < count; ++i) {
    const unsigned n = kMaxInstruments + 1 - count + i;
    if (std::memcmp(b + name_at(b, f, n), lines.lines[i].data(), kNameSize) != 0) return false;
  }
  return true;
}

enum class Placement : uint8_t { kPlaced, kNotStampable, kWouldOverwrite };

// Where the lines go: behind the last named instrument, appending up to 99;
// lines that would run past 99 move down over named instruments, unless
// that is forbidden.
Placement place_lines(const uint8_t* b, const Front& f, unsigned count, bool never_overwrite, Slots* s) {
  unsigned k = 0;
  if (!find_first_slot(b, f, &k)) return Placement::kNotStampable;
  if (k + count - 1 > kMaxInstruments) {
    if (never_overwrite) return Placement::kWouldOverwrite;
    k = kMaxInstruments + 1 - count;
  }
  s->first = k;
  s->last = k + count - 1;
  s->appended = s->last > f.instruments ? s->last - f.instruments : 0;
  s->total = f.instruments + s->appended;
  return Placement::kPlaced;
}

// How the front is rebuilt: the block moves up by whole paragraphs of room
// until it starts behind the grown tables, and everything behind it moves on
// by the appended headers as well.
struct Plan {
  size_t room = 0;        // paragraphs
  size_t shift = 0;       // paragraphs
  size_t new_first = 0;   // paragraph of the moved instrument block
  size_t front_size = 0;  // bytes of the rebuilt front, written from the buffer
  uint16_t special = 0;
  bool special_moves = false;
};

// Parapointers that would overflow cannot follow the move.
bool pattern_pointers_can_move(const uint8_t* b, const Front& f, size_t shift) {
  for (unsigned g = 0; g < f.patterns; ++g) {
    if (le16(b + f.pattern_pointer_at(g)) + shift > kHighestPointer) return false;
  }
  return true;
}

// The sample pointers that move with the rest (move_sample_pointers) must
// not run past their three bytes.
bool sample_pointers_can_move(const uint8_t* b, const Front& f, size_t shift) {
  for (unsigned j = 0; j < f.instruments; ++j) {
    const uint32_t pointer = sample_pointer(b + header_at(f.first, j));
    if (pointer != 0 && pointer >= f.behind && pointer + shift > kHighestSamplePointer) return false;
  }
  return true;
}

// False, with the cause in `why`, when the rebuilt front does not fit the
// buffer or a parapointer cannot follow the move.
bool plan_rebuild(const uint8_t* b, const Front& f, const Slots& s, Plan* p, const Message** why) {
  auto fail = [why](const Message& cause) {
    *why = &cause;
    return false;
  };
  size_t grown_end = f.instrument_pointer_at(s.last + 1) + 2 * f.patterns + (f.panning ? kPanningTableSize : 0);
  // A panning table read inside the block goes in front of it.
  if (f.panning_in_block) grown_end = std::max(grown_end, f.tables_end);
  if (at_paragraph(f.first) <= grown_end) p->room = (grown_end - at_paragraph(f.first)) / kParagraph + 1;
  p->shift = kParagraphsPerInstrument * s.appended + p->room;
  p->new_first = f.first + p->room;
  p->front_size = header_at(p->new_first, s.total);
  if (p->front_size > TransferBuffer::kSize) return fail(kWhyFrontTooLarge);
  if (!pattern_pointers_can_move(b, f, p->shift) || !sample_pointers_can_move(b, f, p->shift)) {
    return fail(kWhyPointerOverflow);
  }
  if ((b[kFlagsAt] & kSpecialDataFlag) == 0) return true;
  p->special = le16(b + kSpecialAt);
  // Special data in the paragraphs the rebuild writes (the parapointer
  // tables, the room and the instrument block) would be lost.
  if (p->special >= f.instrument_table / kParagraph && p->special < f.behind) return fail(kWhySpecialInFront);
  p->special_moves = p->special != 0 && p->special >= f.behind;
  return !(p->special_moves && p->special + p->shift > kHighestPointer) || fail(kWhyPointerOverflow);
}

// The old headers move up by the room, which is filled, and their
// parapointers follow.
void move_instrument_block(uint8_t* b, const Front& f, const Plan& p) {
  std::memmove(b + at_paragraph(p.new_first), b + at_paragraph(f.first), kInstrumentSize * f.instruments);
  std::memset(b + at_paragraph(f.first), kRoomFill, at_paragraph(p.room));
  for (unsigned n = 1; n <= f.instruments; ++n) {
    const uint16_t pointer = instrument_pointer(b, f, n);
    if (pointer != 0) put_le16(b + f.instrument_pointer_at(n), static_cast<uint16_t>(pointer + p.room));
  }
}

// The pattern parapointers go behind the grown instrument table, each moved
// on by the shift. The panning table lies highest and goes first; then the
// pattern parapointers, from the last down, so none is overwritten unmoved.
// A panning table read inside the block is put back once all has moved.
void move_pattern_table(uint8_t* b, const Front& f, const Slots& s, size_t shift) {
  Front grown = f;
  grown.pattern_table = f.instrument_pointer_at(s.total + 1);
  if (f.panning && !f.panning_in_block && s.appended > 0) {
    std::memmove(b + grown.pattern_pointer_at(f.patterns), b + f.pattern_pointer_at(f.patterns), kPanningTableSize);
  }
  for (unsigned g = f.patterns; g-- > 0;) {
    const uint16_t pointer = le16(b + f.pattern_pointer_at(g));
    put_le16(b + grown.pattern_pointer_at(g), static_cast<uint16_t>(pointer == 0 ? 0 : pointer + shift));
  }
}

// Each appended header follows the one before it.
void append_instrument_pointers(uint8_t* b, const Front& f, const Slots& s) {
  for (unsigned n = f.instruments + 1; n <= s.total; ++n) {
    const uint16_t pointer = static_cast<uint16_t>(instrument_pointer(b, f, n - 1) + kParagraphsPerInstrument);
    put_le16(b + f.instrument_pointer_at(n), pointer);
  }
}

void grow_front(uint8_t* b, const Front& f, const Slots& s, const Plan& p) {
  if (s.appended > 0) put_le16(b + kInstrumentCountAt, static_cast<uint16_t>(s.last));
  if (p.room > 0) move_instrument_block(b, f, p);
  if (s.last >= f.instruments || p.room > 0) move_pattern_table(b, f, s, p.shift);
  append_instrument_pointers(b, f, s);
  if (p.special_moves) put_le16(b + kSpecialAt, static_cast<uint16_t>(p.special + p.shift));
  if (f.panning_in_block) {
    const size_t pointers_end = f.instrument_pointer_at(s.total + 1) + 2 * f.patterns;
    std::memcpy(b + pointers_end, f.panning_table.data(), kPanningTableSize);
  }
}

// An appended instrument: an empty sample at full volume.
void clear_appended_header(uint8_t* header) {
  std::memset(header, 0, kInstrumentSize);
  header[kVolumeAt] = kFullVolume;
  put_le32(header + kC2SpeedAt, kMiddleC);
}

// False when a name that takes a line lies above the highest name
// parapointer.
bool write_lines(uint8_t* b, const Front& f, const Slots& s, const Plan& p, const StampLineList& lines) {
  for (unsigned i = 0; i < lines.count(); ++i) {
    const unsigned n = s.first + i;
    if (n > f.instruments) clear_appended_header(b + header_at(p.new_first, n - 1));
    if (instrument_pointer(b, f, n) > kHighestNamePointer) return false;
    std::memcpy(b + name_at(b, f, n), lines.lines[i].data(), kNameSize);
  }
  return true;
}

// Sample data behind the old block moves with it; the segment's high byte
// takes the carry.
void move_sample_pointers(uint8_t* b, const Front& f, const Slots& s, const Plan& p) {
  for (unsigned j = 0; j < s.total; ++j) {
    uint8_t* header = b + header_at(p.new_first, j);
    const uint32_t pointer = sample_pointer(header);
    if (pointer != 0 && pointer >= f.behind) set_sample_pointer(header, pointer + static_cast<uint32_t>(p.shift));
  }
}

// The copy that follows must start right behind the old block.
bool write_front(ModuleJob& job, const Front& f, const Plan& p) {
  if (!write_exact(job.fs, job.file.work, job.buffer.data, p.front_size)) return false;
  return job.fs.seek(job.file.module, f.block_end) == 0;
}

// The title ends at its first zero byte.
std::string_view title_of(const uint8_t* b) {
  const auto* title = reinterpret_cast<const char*>(b + kTitleAt);
  size_t length = 0;
  while (length < sizeof(S3mFileHeader::title) && title[length] != 0) ++length;
  return {title, length};
}

// The counts are shown before the front is checked: their low bytes.
unsigned shown_count(const uint8_t* b, size_t at) { return le16(b + at) & kHighestCount; }

void show_module(Console& con, const uint8_t* b) {
  show(con, kDetected);
  show(con, kTitleAndCounts,
       {module_text_arg(title_of(b)), number_arg(shown_count(b, kInstrumentCountAt), kCountWidth),
        number_arg(shown_count(b, kPatternCountAt), kCountWidth),
        number_arg(shown_count(b, kOrderCountAt), kCountWidth)});
  show(con, kWorking);
}

}  // namespace

bool probe_s3m(const uint8_t* block, size_t size) {
  return size >= kSignatureAt + kSignature.size() &&
         std::memcmp(block + kSignatureAt, kSignature.data(), kSignature.size()) == 0;
}

StampResult stamp_s3m(ModuleJob& job) {
  uint8_t* b = job.buffer.data;
  show_module(job.con, b);
  Front f;
  const Message* why = nullptr;
  const bool front_read = read_front(b, job.file.first_read, &f, &why);
  const StampLineList& lines = job.lines[kS3m];
  // Told before anything is written.
  if (front_read && carries_lines(b, f, lines)) return report_already_stamped(job.con);
  if (!create_work_file(job)) return StampResult::kNotStamped;
  if (!front_read) return refuse(job, *why);

  Slots s;
  const Placement placement =
      place_lines(b, f, static_cast<unsigned>(lines.count()), job.options.never_overwrite, &s);
  if (placement == Placement::kWouldOverwrite) write_refusal(job.con);
  if (placement == Placement::kNotStampable) return refuse(job, kWhyNameOutOfReach);
  if (placement != Placement::kPlaced) return StampResult::kNotStamped;
  Plan p;
  if (!plan_rebuild(b, f, s, &p, &why)) return refuse(job, *why);

  grow_front(b, f, s, p);
  ReplacedNames replaced;
  replaced.place(job, format_messages::kDryInstrumentNames, lines.count(), s.first,
                 s.appended > 0 ? f.instruments + 1 : 0);
  for (unsigned n = s.first; n <= std::min(s.last, f.instruments); ++n) replaced.note(b + name_at(b, f, n), kNameSize);
  if (!write_lines(b, f, s, p, lines)) return refuse(job, kWhyNameOutOfReach);
  replaced.show(job.con);
  move_sample_pointers(b, f, s, p);
  return write_front(job, f, p) ? StampResult::kStamped : StampResult::kNotStamped;
}

}  // namespace plix
