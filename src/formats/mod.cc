// MOD (ProTracker and relatives): a 20-byte title, 31 sample headers of 30
// bytes whose first 22 bytes are the name, the song length at 950, the order
// table at 952 and a tag at 1080 that tells the layout. The old Soundtracker
// layout has 15 samples, the song length at 470, the orders at 472 and no
// tag. Stamp lines replace blank names behind the last used one (in a
// 31-sample table the last names when those run out); nothing is ever
// appended, so the module keeps its size.
//
// Some files carry the "M.K." tag but are other formats to libxmp, which
// tells them by their bytes: UNIC Tracker modules keep a fine-tune in the
// last two bytes of each name, NoiseRunner modules have no names at all
// (their sample records fill the header), and a few modules it knows by
// their MD5 digest and plays by rules of their own.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "core/file_io.h"
#include "core/md5.h"
#include "core/message.h"
#include "core/options.h"
#include "core/stamp_lines.h"
#include "formats/formats.h"
#include "formats/name_slots.h"
#include "formats/stamper.h"

namespace plix {

namespace {

// Multi-byte fields are big-endian words; the stamper reads none of them.
struct ModSampleHeader {
  uint8_t name[22];
  uint8_t length[2];  // in words
  uint8_t finetune;
  uint8_t volume;
  uint8_t loop_start[2];   // in words
  uint8_t loop_length[2];  // in words
};
static_assert(sizeof(ModSampleHeader) == 30);
static_assert(sizeof(ModSampleHeader::name) == kModuleTypes[kMod].line_width);

struct ModHeader {
  uint8_t title[20];
  ModSampleHeader samples[31];
  uint8_t song_length;
  uint8_t restart;
  uint8_t orders[128];
  uint8_t tag[4];
};
static_assert(sizeof(ModHeader) == 1084);
static_assert(offsetof(ModHeader, song_length) == 950);
static_assert(offsetof(ModHeader, tag) == 1080);

// The old Soundtracker layout: no tag, patterns right behind the orders.
struct ModOldHeader {
  uint8_t title[20];
  ModSampleHeader samples[15];
  uint8_t song_length;
  uint8_t restart;
  uint8_t orders[128];
};
static_assert(sizeof(ModOldHeader) == 600);
static_assert(offsetof(ModOldHeader, song_length) == 470);
static_assert(offsetof(ModOldHeader, samples) == offsetof(ModHeader, samples));

constexpr size_t kTagOffset = offsetof(ModHeader, tag);
constexpr size_t kTagSize = sizeof(ModHeader::tag);
constexpr const char* kTags[] = {"M.K.", "M!K!", "4CHN", "6CHN", "8CHN", "FLT4", "FLT8", "10CH", "12CH"};
constexpr size_t kMaxSongLength = sizeof(ModHeader::orders);
constexpr unsigned kPatternCount = 128;  // pattern numbers of an order table are below it
constexpr unsigned kPatternSize = 1024;  // four channels of 64 rows
constexpr uint8_t kMaxFinetune = 15;
constexpr uint8_t kMaxVolume = 64;

struct Layout {
  size_t samples;         // 31 or 15
  size_t song_length_at;
  size_t orders_at;
  size_t patterns_at;     // first byte behind the header
};
constexpr Layout kLayout31{std::extent_v<decltype(ModHeader::samples)>, offsetof(ModHeader, song_length),
                           offsetof(ModHeader, orders), sizeof(ModHeader)};
constexpr Layout kLayout15{std::extent_v<decltype(ModOldHeader::samples)>, offsetof(ModOldHeader, song_length),
                           offsetof(ModOldHeader, orders), sizeof(ModOldHeader)};

constexpr Message kDetected{.color = kLightRed, .text = "MOD detected...", .ends_after = 2};
constexpr Message kAfterTitle{.ends_after = 2};
constexpr Message kCounts{.text = " Orders: {} Pattern: {}", .ends_after = 2};
constexpr Message kWorking{.color = kRed, .text = "Working... "};
// Why a module is not stamped.
constexpr Message kWhyNoLayout{
    .blanks = 14, .text = "(no MOD tag, and its bytes tell neither 15 nor 31 samples for sure)", .ends_after = 1};
constexpr Message kWhySongTooLong{.blanks = 14, .text = "(its song is longer than 128 orders)", .ends_after = 1};
constexpr Message kWhyNoiseRunner{
    .blanks = 14, .text = "(libxmp reads it as a NoiseRunner module, which has no names)", .ends_after = 1};
constexpr Message kWhyKnownByDigest{
    .blanks = 14, .text = "(libxmp plays this very module by rules of its own: a change would be heard)", .ends_after = 1};

NameSlotTable name_slots(const Layout& layout) {
  return {offsetof(ModHeader, samples), sizeof(ModSampleHeader), sizeof(ModSampleHeader::name), layout.samples};
}

const uint8_t* sample_header(const uint8_t* block, size_t sample) {
  return block + offsetof(ModHeader, samples) + sizeof(ModSampleHeader) * (sample - 1);
}

bool has_tag(const uint8_t* block, size_t size) {
  if (size < kTagOffset + kTagSize) return false;
  for (const char* tag : kTags) {
    if (std::memcmp(block + kTagOffset, tag, kTagSize) == 0) return true;
  }
  return false;
}

// The highest pattern number among the first `length` orders.
unsigned highest_pattern(const uint8_t* block, const Layout& layout, unsigned length) {
  unsigned highest = 0;
  for (unsigned i = 0; i < length; ++i) highest = std::max<unsigned>(highest, block[layout.orders_at + i]);
  return highest;
}

// Whether the bytes make sense read as `layout`: a song length of 1 to 128,
// an order table of pattern numbers below 128, sample volumes up to 64 and
// fine-tunes up to 15, and every pattern the song plays inside the file
// (old modules leave stale numbers behind the song length).
bool fits_layout(const uint8_t* block, size_t size, uint64_t file_size, const Layout& layout) {
  if (size < layout.patterns_at) return false;
  const uint8_t length = block[layout.song_length_at];
  if (length == 0 || length > kMaxSongLength) return false;
  const uint8_t* orders = block + layout.orders_at;
  if (std::any_of(orders, orders + kMaxSongLength, [](uint8_t order) { return order >= kPatternCount; })) {
    return false;
  }
  for (size_t n = 1; n <= layout.samples; ++n) {
    const uint8_t* header = sample_header(block, n);
    if (header[offsetof(ModSampleHeader, finetune)] > kMaxFinetune) return false;
    if (header[offsetof(ModSampleHeader, volume)] > kMaxVolume) return false;
  }
  return layout.patterns_at + (highest_pattern(block, layout, length) + 1) * uint64_t{kPatternSize} <= file_size;
}

bool is_printable_tag(const uint8_t* block, size_t size) {
  if (size < kTagOffset + kTagSize) return false;
  return std::all_of(block + kTagOffset, block + kTagOffset + kTagSize, [](uint8_t c) { return c >= 32 && c < 127; });
}

// A module without a known tag reaches the stamper only when the signature
// is not required. It is stamped only when its bytes tell one layout for
// sure; writing 31-sample slots into a 15-sample module would land in its
// order table and patterns.
const Layout* find_layout(ModuleJob& job) {
  const uint8_t* block = job.buffer.data;
  const size_t size = job.file.first_read;
  if (has_tag(block, size)) return &kLayout31;
  uint64_t file_size = size;
  if (job.file.module != kNoHandle) job.fs.size(job.file.module, &file_size);
  const bool old = fits_layout(block, size, file_size, kLayout15);
  const bool tagged = is_printable_tag(block, size) && fits_layout(block, size, file_size, kLayout31);
  if (old == tagged) return nullptr;
  return old ? &kLayout15 : &kLayout31;
}

// ------------------------------------------------ how libxmp reads a module

// The module's bytes: the first read, and behind it the file through a
// handle of its own, so that the module file stays where the copy goes on.
class ModuleBytes {
 public:
  explicit ModuleBytes(ModuleJob& job) : job_(job) {
    if (job.file.module == kNoHandle || job.fs.size(job.file.module, &size_) != 0) size_ = job.file.first_read;
  }
  ~ModuleBytes() {
    if (handle_ != kNoHandle) job_.fs.close(handle_);
  }
  ModuleBytes(const ModuleBytes&) = delete;
  ModuleBytes& operator=(const ModuleBytes&) = delete;

  uint64_t size() const { return size_; }
  bool whole_in_buffer() const { return size_ <= job_.file.first_read; }

  // The byte at `at`, or -1 where it cannot be read.
  int at(uint64_t pos) {
    if (pos < job_.file.first_read) return job_.buffer.data[pos];
    if (pos >= size_) return -1;
    if (pos < window_at_ || pos >= window_at_ + window_.size()) {
      if (!fill(pos)) return -1;
    }
    return window_[pos - window_at_];
  }

 private:
  bool fill(uint64_t pos) {
    if (handle_ == kNoHandle && job_.fs.open_read(job_.file.module_path(), &handle_) != 0) {
      handle_ = kNoHandle;
      return false;
    }
    window_.resize(static_cast<size_t>(std::min<uint64_t>(kWindow, size_ - pos)));
    window_at_ = pos;
    if (job_.fs.seek(handle_, pos) == 0 && read_exact(job_.fs, handle_, window_.data(), window_.size())) return true;
    window_.clear();
    return false;
  }

  static constexpr size_t kWindow = 4096;
  ModuleJob& job_;
  uint64_t size_ = 0;
  Handle handle_ = kNoHandle;
  std::vector<uint8_t> window_;
  uint64_t window_at_ = 0;
};

constexpr size_t kSampleAt = offsetof(ModHeader, samples);
constexpr size_t kPatternsAt = sizeof(ModHeader);
constexpr unsigned kRowsPerPattern = 64;
constexpr unsigned kPatternListRows = 256;  // rows of a pattern as the prowizard tests count them

unsigned be16_at(const uint8_t* p) { return unsigned{p[0]} << 8 | p[1]; }
const uint8_t* record(const uint8_t* block, size_t n) { return block + kSampleAt + sizeof(ModSampleHeader) * n; }

// libxmp's MOD test: fine-tunes and volumes in range, a size that is not a
// UNIC module's (patterns of 768 bytes), and patterns whose sample numbers
// stay below 32 (up to two bad ones allowed).
bool xmp_reads_as_mod(const uint8_t* block, ModuleBytes& bytes) {
  uint64_t samples = 0;
  for (size_t n = 0; n < 31; ++n) {
    const uint8_t* r = record(block, n);
    const uint8_t finetune = r[offsetof(ModSampleHeader, finetune)];
    if ((finetune & 0xF0) != 0 && finetune != 0x20) return false;
    if (r[offsetof(ModSampleHeader, volume)] > kMaxVolume) return false;
    samples += 2 * be16_at(r + offsetof(ModSampleHeader, length));
  }
  unsigned patterns = 0;
  for (size_t i = 0; i < kMaxSongLength; ++i) {
    const uint8_t order = block[offsetof(ModHeader, orders) + i];
    if (order >= kPatternCount) break;
    patterns = std::max<unsigned>(patterns, order);
  }
  ++patterns;
  if (kPatternsAt + patterns * 768ull + samples == bytes.size()) return false;
  unsigned bad = 0;
  for (unsigned p = 0; p < patterns; ++p) {
    const uint64_t at = kPatternsAt + uint64_t{kPatternSize} * p;
    if (bytes.at(at + kPatternSize - 1) < 0) return false;
    bool ok = true;
    for (unsigned cell = 0; cell < kRowsPerPattern * 4 && ok; ++cell) ok = bytes.at(at + 4 * cell) >> 4 <= 1;
    bad += ok ? 0 : 1;
  }
  return bad <= 2;
}

// The prowizard tests' pattern list: 1 to 127 orders below 128 and zeros
// behind them; the rows of all patterns, or 0 when it does not hold.
unsigned pattern_list_rows(const uint8_t* block) {
  const unsigned length = block[offsetof(ModHeader, song_length)];
  if (length == 0 || length >= kMaxSongLength) return 0;
  const uint8_t* orders = block + offsetof(ModHeader, orders);
  unsigned highest = 0;
  for (unsigned i = 0; i < kMaxSongLength; ++i) {
    if (i < length ? orders[i] >= kPatternCount : orders[i] != 0) return 0;
    if (i < length) highest = std::max<unsigned>(highest, orders[i]);
  }
  return (highest + 1) * kPatternListRows;
}

// libxmp's UNIC Tracker test: the fine-tune of each sample in the last two
// bytes of its name, the header's own fine-tune byte 0, and patterns of
// 3-byte cells.
bool xmp_reads_as_unic(const uint8_t* block, ModuleBytes& bytes) {
  unsigned sample_bytes = 0;
  for (size_t n = 0; n < 31; ++n) {
    const uint8_t* r = record(block, n);
    const unsigned length = 2 * be16_at(r + offsetof(ModSampleHeader, length));
    const unsigned loop_end =
        2 * (be16_at(r + offsetof(ModSampleHeader, loop_start)) + be16_at(r + offsetof(ModSampleHeader, loop_length)));
    if (length + 2 < loop_end) return false;
    sample_bytes += length;
    const auto finetune = static_cast<int8_t>(r[20]);
    if (finetune < -8 || finetune > 7) return false;
    if (r[offsetof(ModSampleHeader, finetune)] != 0 || r[offsetof(ModSampleHeader, volume)] > kMaxVolume) return false;
  }
  if (sample_bytes <= 2) return false;
  const unsigned rows = pattern_list_rows(block);
  if (rows == 0 || bytes.at(kPatternsAt + 3ull * rows - 1) < 0) return false;
  for (unsigned i = 0; i < rows; ++i) {
    if (bytes.at(kPatternsAt + 3ull * i) > 0x74) return false;
  }
  return true;
}

// libxmp's NoiseRunner test: 16-byte sample records from byte 0 and
// patterns of its own cells.
bool xmp_reads_as_noise_runner(const uint8_t* block, ModuleBytes& bytes) {
  constexpr size_t kRecord = 16;
  unsigned sample_bytes = 0;
  for (size_t n = 0; n < 31; ++n) {
    if (block[1 + kRecord * n] > kMaxVolume) return false;
    sample_bytes += 2 * be16_at(block + 6 + kRecord * n);
  }
  if (sample_bytes == 0) return false;
  const unsigned rows = pattern_list_rows(block);
  if (rows == 0 || bytes.at(kPatternsAt + 4ull * rows - 1) < 0) return false;
  for (unsigned i = 0; i < rows; ++i) {
    const uint64_t cell = kPatternsAt + 4ull * i;
    if (bytes.at(cell + 2) > 0x48 || (bytes.at(cell + 3) & 0x07) != 0 || (bytes.at(cell) & 0x03) != 0) return false;
  }
  return true;
}

// The modules libxmp plays by rules of their own, known by their digest:
// any byte changed would change how they sound there.
constexpr std::array<Md5Digest, 7> kKnownByDigest = {{
    {0x36, 0x6e, 0xc0, 0xfa, 0x96, 0x2a, 0xeb, 0xee, 0x03, 0x4a, 0xa2, 0xdb, 0xaa, 0x49, 0xaa, 0xea},
    {0x93, 0xf1, 0x46, 0xae, 0xb7, 0x58, 0xc3, 0x9d, 0x8b, 0x5f, 0xbc, 0x98, 0xbf, 0x23, 0x7a, 0x43},
    {0x70, 0xaa, 0x03, 0x4d, 0xfb, 0x2f, 0x1f, 0x73, 0xd9, 0xfd, 0xba, 0xfe, 0x13, 0x1b, 0xb7, 0x01},
    {0xe9, 0x98, 0x01, 0x2c, 0x70, 0x0e, 0xb4, 0x3a, 0xf0, 0x32, 0x17, 0x11, 0x30, 0x58, 0x29, 0xb2},
    {0x51, 0x6e, 0x8d, 0xcc, 0x35, 0x7d, 0x50, 0xde, 0xa9, 0x85, 0xbe, 0xbf, 0x90, 0x2e, 0x42, 0xdc},
    {0x5d, 0x3e, 0x1e, 0x08, 0x28, 0x52, 0x12, 0xc7, 0x17, 0x64, 0x95, 0x75, 0x98, 0xe6, 0x95, 0xc1},
    {0x97, 0xa3, 0x7d, 0x30, 0xd7, 0xae, 0x6d, 0x50, 0xc9, 0x62, 0xe9, 0xd8, 0x87, 0x1b, 0x7e, 0x8a},
}};

enum class OtherReading : uint8_t {
  kAsMod,        // the same names
  kNameOf20,     // UNIC: the names' last two bytes are data
  kNoNames,      // NoiseRunner: nothing would show
};

bool tagged_mk(const uint8_t* block) { return std::memcmp(block + kTagOffset, "M.K.", kTagSize) == 0; }

// Only tagged "M.K." modules are taken for these; `whole` tells whether
// such a module is whole in the first read.
OtherReading other_reading(ModuleJob& job, bool* whole) {
  const uint8_t* block = job.buffer.data;
  if (!tagged_mk(block)) return OtherReading::kAsMod;
  ModuleBytes bytes(job);
  *whole = bytes.whole_in_buffer();
  // The prowizard tests come only after the MOD test failed; UNIC first.
  if (xmp_reads_as_mod(block, bytes)) return OtherReading::kAsMod;
  if (xmp_reads_as_unic(block, bytes)) return OtherReading::kNameOf20;
  if (xmp_reads_as_noise_runner(block, bytes)) return OtherReading::kNoNames;
  return OtherReading::kAsMod;
}

// Whether libxmp knows a tagged "M.K." module by its digest, looked at when
// the whole module is in the first read. Asked only where the answer
// decides something, so that a module already stamped is not digested.
bool known_by_digest(const ModuleJob& job, bool whole_mk) {
  if (!whole_mk) return false;
  const Md5Digest digest = md5(job.buffer.data, job.file.first_read);
  return std::find(kKnownByDigest.begin(), kKnownByDigest.end(), digest) != kKnownByDigest.end();
}

// The lines cut to the first `width` bytes of the names.
StampLineList cut_lines(const StampLineList& lines, size_t width) {
  StampLineList cut{width, {}};
  for (const std::string& line : lines.lines) cut.lines.push_back(line.substr(0, width));
  return cut;
}

constexpr size_t kUnicNameWidth = 20;

void show_title(Console& con, const uint8_t* block) {
  show(con, kDetected);
  write_nonzero_bytes(con, block + offsetof(ModHeader, title), sizeof(ModHeader::title));
  show(con, kAfterTitle);
}

}  // namespace

bool probe_mod(const uint8_t* block, size_t size) { return has_tag(block, size); }

StampResult stamp_mod(ModuleJob& job) {
  Console& con = job.con;
  uint8_t* block = job.buffer.data;
  show_title(con, block);

  const Layout* layout = find_layout(job);
  if (layout == nullptr) return refuse(job, kWhyNoLayout);
  const unsigned length = block[layout->song_length_at];
  if (length > kMaxSongLength) return refuse(job, kWhySongTooLong);
  show(con, kCounts, {number_arg(length, 4), number_arg(highest_pattern(block, *layout, length), 4)});
  show(con, kWorking);

  // Players tell the Soundtracker versions apart by the names of a
  // 15-sample module ("st-01:" disk names), so those are never written over.
  const SlotRules rules{.examine_slot_1 = false,
                        .overwrite_allowed = !job.options.never_overwrite && layout != &kLayout15};
  NameSlotTable slots = name_slots(*layout);
  const bool full_table = layout == &kLayout31;
  bool whole_mk = false;
  const OtherReading reading = full_table ? other_reading(job, &whole_mk) : OtherReading::kAsMod;
  if (reading == OtherReading::kNoNames) {
    return refuse(job, known_by_digest(job, whole_mk) ? kWhyKnownByDigest : kWhyNoiseRunner);
  }
  // UNIC names end in their fine-tune: the lines take the first 20 bytes.
  const bool unic = reading == OtherReading::kNameOf20;
  const StampLineList unic_lines = unic ? cut_lines(job.lines[kMod], kUnicNameWidth) : StampLineList{};
  if (unic) slots.width = kUnicNameWidth;
  const StampLineList& lines = unic ? unic_lines : job.lines[kMod];
  if (carries_stamp_lines(block, slots, lines, rules)) return report_already_stamped(con);
  if (known_by_digest(job, whole_mk)) return refuse(job, kWhyKnownByDigest);
  return place_stamp_lines(job, block, slots, lines, rules) ? StampResult::kStamped : StampResult::kNotStamped;
}

}  // namespace plix
