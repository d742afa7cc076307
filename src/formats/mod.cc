// MOD (ProTracker and relatives): a 20-byte title, 31 sample headers of 30
// bytes whose first 22 bytes are the name, the song length at 950, the order
// table at 952 and a tag at 1080 that tells the layout. The old Soundtracker
// layout has 15 samples, the song length at 470, the orders at 472 and no
// tag. Stamp lines replace blank names behind the last used one (in a
// 31-sample table the last names when those run out); nothing is ever
// appended, so the module keeps its size.
#include <algorithm>
#include <cstring>

#include "core/options.h"
#include "core/stamp_lines.h"
#include "formats/formats.h"
#include "formats/stamper.h"

namespace plix {

namespace {

constexpr size_t kTitleSize = 20;
constexpr size_t kNameSize = 22;
constexpr size_t kSampleHeaderSize = 30;
constexpr size_t kTagOffset = 1080;
constexpr const char* kTags[] = {"M.K.", "M!K!", "4CHN", "6CHN", "8CHN", "FLT4", "FLT8", "10CH", "12CH"};

struct Layout {
  size_t samples;        // 31 or 15
  size_t song_length_at; // the order table follows it after the restart byte
  size_t patterns_at;    // first byte behind the header
};
constexpr Layout kLayout31{31, 950, 1084};
constexpr Layout kLayout15{15, 470, 600};

size_t name_offset(size_t sample) { return 20 + kSampleHeaderSize * (sample - 1); }

bool has_tag(const uint8_t* block, size_t size) {
  if (size < kTagOffset + 4) return false;
  for (const char* tag : kTags) {
    if (std::memcmp(block + kTagOffset, tag, 4) == 0) return true;
  }
  return false;
}

// Whether the bytes make sense read as `layout`: a song length of 1 to 128,
// an order table of pattern numbers below 128, sample volumes up to 64 and
// fine-tunes up to 15, and every pattern the song plays inside the file
// (old modules leave stale numbers behind the song length).
bool fits_layout(const uint8_t* block, size_t size, uint64_t file_size, const Layout& layout) {
  if (size < layout.patterns_at) return false;
  const uint8_t length = block[layout.song_length_at];
  if (length == 0 || length > 128) return false;
  unsigned highest = 0;
  for (size_t i = 0; i < 128; ++i) {
    const uint8_t order = block[layout.song_length_at + 2 + i];
    if (order >= 128) return false;
    if (i < length) highest = std::max<unsigned>(highest, order);
  }
  for (size_t n = 1; n <= layout.samples; ++n) {
    const uint8_t* header = block + name_offset(n);
    if (header[24] > 15 || header[25] > 64) return false;
  }
  return layout.patterns_at + (highest + 1) * 1024ULL <= file_size;
}

bool is_printable_tag(const uint8_t* block, size_t size) {
  if (size < kTagOffset + 4) return false;
  return std::all_of(block + kTagOffset, block + kTagOffset + 4, [](uint8_t c) { return c >= 32 && c < 127; });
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

}  // namespace

bool probe_mod(const uint8_t* block, size_t size) { return has_tag(block, size); }

uint8_t stamp_mod(ModuleJob& job) {
  Console& con = job.con;
  uint8_t* block = job.buffer.data;
  con.set_color(kLightRed);
  con.write("MOD detected...\n\n");
  write_nonzero_bytes(con, block, kTitleSize);
  con.write("\n\n");

  const Layout* layout = find_layout(job);
  if (layout == nullptr) return 0;
  const unsigned length = block[layout->song_length_at];
  if (length > 128) return 0;
  unsigned highest = 0;
  for (unsigned i = 0; i < length; ++i) highest = std::max<unsigned>(highest, block[layout->song_length_at + 2 + i]);
  con.write(" Orders: ");
  write_number(con, length, 4);
  con.write(" Pattern: ");
  write_number(con, highest, 4);
  con.write("\n\n");
  con.set_color(kRed);
  con.write("Working... ");

  const StampLineList& lines = job.lines[kMod];
  const size_t samples = layout->samples;
  const size_t count = lines.count();
  size_t k = samples;
  while (k > 1 && is_blank_line(block + name_offset(k), kNameSize)) --k;
  size_t first = k + 1;
  if (k + count > samples) {
    // Players tell the Soundtracker versions apart by the names of a
    // 15-sample module ("st-01:" disk names), so those are never written over.
    if (job.options.never_overwrite || samples == kLayout15.samples) {
      write_refusal(con);
      return 0;
    }
    first = samples + 1 - count;
  }
  for (size_t i = 0; i < count; ++i) std::memcpy(block + name_offset(first + i), lines.lines[i].data(), kNameSize);
  return 1;
}

}  // namespace plix
