// MTM (MultiTracker): a 66-byte header with the sample count at 30, then
// that many 37-byte sample headers whose first 22 bytes are the name. Stamp
// lines replace blank names behind the last used one; the module keeps its
// size and layout.
#include <algorithm>
#include <cstring>

#include "core/options.h"
#include "core/stamp_lines.h"
#include "formats/formats.h"
#include "formats/stamper.h"

namespace plix {

namespace {

constexpr size_t kSamplesAt = 66;
constexpr size_t kSampleHeaderSize = 37;
constexpr size_t kNameSize = 22;

}  // namespace

bool probe_mtm(const uint8_t* block, size_t size) {
  return size >= 3 && std::memcmp(block, "MTM", 3) == 0;
}

uint8_t stamp_mtm(ModuleJob& job) {
  Console& con = job.con;
  uint8_t* b = job.buffer.data;
  const size_t samples = b[30];
  con.set_color(kLightCyan);
  con.write("MTM detected...\n\n");
  write_nonzero_bytes(con, b + 4, 20);
  con.write("      Samples: ");
  write_number(con, samples, 4);
  con.write("  Pattern: ");
  write_number(con, b[26], 4);
  con.write("\n\n");
  con.set_color(kCyan);
  con.write("Working... ");
  if (kSamplesAt + kSampleHeaderSize * samples > job.file.first_read) return 0;

  auto name = [&](size_t n) { return b + kSamplesAt + kSampleHeaderSize * (n - 1); };
  const StampLineList& lines = job.lines[kMtm];
  size_t count = lines.count();
  size_t k = samples + 1;
  while (k > 1 && is_blank_line(name(k - 1), kNameSize)) --k;
  if (k + count - 1 > samples) {
    if (job.options.never_overwrite) {
      write_refusal(con);
      return 0;
    }
    // Fewer slots than lines: the first lines fill every slot there is.
    count = std::min(count, samples);
    if (count == 0) return 0;
    k = samples + 1 - count;
  }
  for (size_t i = 0; i < count; ++i) std::memcpy(name(k + i), lines.lines[i].data(), kNameSize);
  return 1;
}

}  // namespace plix
