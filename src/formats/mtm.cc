// MTM (MultiTracker): a 66-byte header with the sample count at 30, then
// that many 37-byte sample headers whose first 22 bytes are the name. Stamp
// lines replace blank names behind the last used one; the module keeps its
// size and layout.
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

struct MtmHeader {
  uint8_t id[3];  // "MTM"
  uint8_t version;
  uint8_t title[20];
  uint8_t tracks[2];
  uint8_t last_pattern;
  uint8_t last_order;
  uint8_t comment_size[2];
  uint8_t samples;
  uint8_t attribute;
  uint8_t beats_per_track;
  uint8_t channels;
  uint8_t pan_positions[32];
};
static_assert(sizeof(MtmHeader) == 66);
static_assert(offsetof(MtmHeader, samples) == 30);

struct MtmSampleHeader {
  uint8_t name[22];
  uint8_t length[4];
  uint8_t loop_start[4];
  uint8_t loop_end[4];
  uint8_t finetune;
  uint8_t volume;
  uint8_t attribute;
};
static_assert(sizeof(MtmSampleHeader) == 37);
static_assert(sizeof(MtmSampleHeader::name) == kModuleTypes[kMtm].line_width);

constexpr Message kDetected{.color = kLightCyan, .text = "MTM detected...", .ends_after = 2};
constexpr Message kCounts{.text = "      Samples: {}  Pattern: {}", .ends_after = 2};
constexpr Message kWorking{.color = kCyan, .text = "Working... "};

}  // namespace

bool probe_mtm(const uint8_t* block, size_t size) {
  return size >= sizeof(MtmHeader::id) && std::memcmp(block, "MTM", sizeof(MtmHeader::id)) == 0;
}

StampResult stamp_mtm(ModuleJob& job) {
  Console& con = job.con;
  uint8_t* b = job.buffer.data;
  const NameSlotTable slots{sizeof(MtmHeader), sizeof(MtmSampleHeader), sizeof(MtmSampleHeader::name),
                            b[offsetof(MtmHeader, samples)]};
  show(con, kDetected);
  write_nonzero_bytes(con, b + offsetof(MtmHeader, title), sizeof(MtmHeader::title));
  show(con, kCounts, {number_arg(slots.slots, 4), number_arg(b[offsetof(MtmHeader, last_pattern)], 4)});
  show(con, kWorking);
  if (slots.end() > job.file.first_read) return refuse(job, format_messages::kWhyNamesCut);

  // A blank name in slot 1 takes a line as well.
  const SlotRules rules{.examine_slot_1 = true, .overwrite_allowed = !job.options.never_overwrite};
  if (carries_stamp_lines(b, slots, job.lines[kMtm], rules)) return report_already_stamped(con);
  return place_stamp_lines(job, b, slots, job.lines[kMtm], rules) ? StampResult::kStamped : StampResult::kNotStamped;
}

}  // namespace plix
