// MOD (ProTracker and relatives): a 20-byte title, 31 sample headers of 30
// bytes whose first 22 bytes are the name, the song length at 950, the order
// table at 952 and a tag at 1080 that tells the layout. The old Soundtracker
// layout has 15 samples, the song length at 470, the orders at 472 and no
// tag. Stamp lines replace blank names behind the last used one (in a
// 31-sample table the last names when those run out); nothing is ever
// appended, so the module keeps its size.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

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

void show_title(Console& con, const uint8_t* block) {
  show(con, kDetected);
  write_nonzero_bytes(con, block + offsetof(ModHeader, title), sizeof(ModHeader::title));
  show(con, kAfterTitle);
}

}  // namespace

bool probe_mod(const uint8_t* block, size_t size) { return has_tag(block, size); }

uint8_t stamp_mod(ModuleJob& job) {
  Console& con = job.con;
  uint8_t* block = job.buffer.data;
  show_title(con, block);

  const Layout* layout = find_layout(job);
  if (layout == nullptr) return 0;
  const unsigned length = block[layout->song_length_at];
  if (length > kMaxSongLength) return 0;
  show(con, kCounts, {number_arg(length, 4), number_arg(highest_pattern(block, *layout, length), 4)});
  show(con, kWorking);

  // Players tell the Soundtracker versions apart by the names of a
  // 15-sample module ("st-01:" disk names), so those are never written over.
  const SlotRules rules{.examine_slot_1 = false,
                        .overwrite_allowed = !job.options.never_overwrite && layout != &kLayout15};
  const NameSlotTable slots = name_slots(*layout);
  if (carries_stamp_lines(block, slots, job.lines[kMod], rules)) return report_already_stamped(con);
  return place_stamp_lines(con, block, slots, job.lines[kMod], rules) ? kStampedResult : 0;
}

}  // namespace plix
