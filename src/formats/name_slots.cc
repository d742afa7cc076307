#include "formats/name_slots.h"

#include <algorithm>
#include <cstring>

#include "formats/messages.h"
#include "formats/stamped_names.h"
#include "formats/stamper.h"

namespace plix {

namespace {

constexpr Message kWhyNoSlots{.blanks = 14, .text = "(it has no sample names to take the lines)", .ends_after = 1};

uint8_t* slot_name(uint8_t* block, const NameSlotTable& table, size_t slot) {
  return block + table.first + table.stride * (slot - 1);
}
const uint8_t* slot_name(const uint8_t* block, const NameSlotTable& table, size_t slot) {
  return block + table.first + table.stride * (slot - 1);
}

// The last slot with a name that is not blank, 0 when there is none. Slot 1,
// when it is not examined, counts as used (in a table of no slots, none is).
size_t last_used_slot(uint8_t* block, const NameSlotTable& table, bool examine_slot_1) {
  const size_t lowest = examine_slot_1 ? 0 : 1;
  size_t last = table.slots;
  while (last > lowest && is_blank_line(slot_name(block, table, last), table.width)) --last;
  return last;
}

}  // namespace

bool place_stamp_lines(ModuleJob& job, uint8_t* block, const NameSlotTable& table, const StampLineList& lines,
                       const SlotRules& rules) {
  size_t count = lines.count();
  const size_t last_used = last_used_slot(block, table, rules.examine_slot_1);
  size_t first = last_used + 1;
  if (last_used + count > table.slots) {
    if (!rules.overwrite_allowed) {
      write_refusal(job.con);
      return false;
    }
    // Fewer slots than lines: the first lines fill every slot there is (a
    // MOD never gets here: 31 slots hold the 17 lines, 15 are never written
    // over).
    count = std::min(count, table.slots);
    if (count == 0) return fails(job, kWhyNoSlots);
    first = table.slots + 1 - count;
  }
  ReplacedNames replaced;
  replaced.place(job, format_messages::kDrySampleNames, count, first);
  for (size_t i = 0; i < count; ++i) {
    uint8_t* name = slot_name(block, table, first + i);
    replaced.note(name, table.width);
    std::memcpy(name, lines.lines[i].data(), table.width);
  }
  replaced.show(job.con);
  return true;
}

bool carries_stamp_lines(const uint8_t* block, const NameSlotTable& table, const StampLineList& lines,
                         const SlotRules& rules) {
  StampedNames names(table.width);
  for (size_t n = 1; n <= table.slots; ++n) names.add(slot_name(block, table, n), n == 1 && !rules.examine_slot_1);
  return names.end_with(lines, std::min(lines.count(), table.slots));
}

}  // namespace plix
