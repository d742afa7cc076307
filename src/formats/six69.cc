// 669 (Composer 669): "if", a 108-byte song message, the sample count at
// 110 and the pattern count at 111, then from 497 a table of 25-byte sample
// records whose first 13 bytes are the sample's file name. Stamp lines
// replace blank names behind the last used one; the module keeps its size.
#include <cstddef>
#include <cstring>

#include "core/message.h"
#include "core/options.h"
#include "core/stamp_lines.h"
#include "formats/formats.h"
#include "formats/messages.h"
#include "formats/name_slots.h"
#include "formats/stamper.h"

namespace plix {

namespace {

struct Six69Header {
  uint8_t signature[2];  // "if"
  uint8_t message[108];
  uint8_t samples;
  uint8_t patterns;
  uint8_t restart;
  uint8_t orders[128];
  uint8_t tempos[128];
  uint8_t breaks[128];
};
static_assert(sizeof(Six69Header) == 497);
static_assert(offsetof(Six69Header, samples) == 110);
static_assert(offsetof(Six69Header, patterns) == 111);

struct Six69SampleRecord {
  uint8_t file_name[13];
  uint8_t length[4];
  uint8_t loop_start[4];
  uint8_t loop_end[4];
};
static_assert(sizeof(Six69SampleRecord) == 25);
static_assert(sizeof(Six69SampleRecord::file_name) == kModuleTypes[k669].line_width);

// The start of the song message that is shown.
constexpr size_t kShownMessageSize = 45;
static_assert(kShownMessageSize <= sizeof(Six69Header::message));

constexpr Message kDetected{.color = kLightGrey, .text = "669 detected...", .ends_after = 2};
constexpr Message kCounts{.text = "   Samples: {}   Pattern: {}", .ends_after = 2};
constexpr Message kWorking{.color = kDarkGrey, .text = "Working... "};

}  // namespace

bool probe_six69(const uint8_t* block, size_t size) {
  return size >= sizeof(Six69Header::signature) && block[0] == 'i' && block[1] == 'f';
}

StampResult stamp_six69(ModuleJob& job) {
  Console& con = job.con;
  uint8_t* b = job.buffer.data;
  const NameSlotTable slots{sizeof(Six69Header), sizeof(Six69SampleRecord), sizeof(Six69SampleRecord::file_name),
                            b[offsetof(Six69Header, samples)]};
  show(con, kDetected);
  write_nonzero_bytes(con, b + offsetof(Six69Header, message), kShownMessageSize);
  show(con, kCounts, {number_arg(slots.slots, 4), number_arg(b[offsetof(Six69Header, patterns)], 4)});
  show(con, kWorking);
  if (slots.end() > job.file.first_read) return refuse(job, format_messages::kWhyNamesCut);

  // Slot 1 is never looked at: it keeps its name, even a blank one, unless
  // the lines are written over names.
  const SlotRules rules{.examine_slot_1 = false, .overwrite_allowed = !job.options.never_overwrite};
  if (carries_stamp_lines(b, slots, job.lines[k669], rules)) return report_already_stamped(con);
  return place_stamp_lines(job, b, slots, job.lines[k669], rules) ? StampResult::kStamped : StampResult::kNotStamped;
}

}  // namespace plix
