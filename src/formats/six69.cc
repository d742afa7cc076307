// 669 (Composer 669): "if", a 108-byte song message, the sample count at
// 110 and the pattern count at 111, then from 497 a table of 25-byte sample
// records whose first 13 bytes are the sample's file name. Stamp lines
// replace blank names behind the last used one; the module keeps its size.
#include <algorithm>
#include <cstring>

#include "core/options.h"
#include "core/stamp_lines.h"
#include "formats/formats.h"
#include "formats/stamper.h"

namespace plix {

namespace {

constexpr size_t kSamplesAt = 497;
constexpr size_t kRecordSize = 25;
constexpr size_t kNameSize = 13;

}  // namespace

bool probe_six69(const uint8_t* block, size_t size) {
  return size >= 2 && block[0] == 'i' && block[1] == 'f';
}

uint8_t stamp_six69(ModuleJob& job) {
  Console& con = job.con;
  uint8_t* b = job.buffer.data;
  const size_t samples = b[110];
  con.set_color(kLightGrey);
  con.write("669 detected...\n\n");
  write_nonzero_bytes(con, b + 2, 45);
  con.write("   Samples: ");
  write_number(con, samples, 4);
  con.write("   Pattern: ");
  write_number(con, b[111], 4);
  con.write("\n\n");
  con.set_color(kDarkGrey);
  con.write("Working... ");
  if (kSamplesAt + kRecordSize * samples > job.file.first_read) return 0;

  auto name = [&](size_t slot) { return b + kSamplesAt + kRecordSize * (slot - 1); };
  // The stop slot: the last named slot, slot 1 never examined.
  size_t stop = samples;
  while (stop > 1 && is_blank_line(name(stop), kNameSize)) --stop;
  const StampLineList& lines = job.lines[k669];
  size_t count = lines.count();
  if (stop + count > samples) {
    if (job.options.never_overwrite) {
      write_refusal(con);
      return 0;
    }
    // Fewer slots than lines: the first lines fill every slot there is.
    count = std::min(count, samples);
    if (count == 0) return 0;
    stop = samples - count;
  }
  for (size_t i = 0; i < count; ++i) std::memcpy(name(stop + 1 + i), lines.lines[i].data(), kNameSize);
  return 1;
}

}  // namespace plix
