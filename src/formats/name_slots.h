// Name slots: a table of fixed-width sample names inside the transfer
// buffer, into which MOD, MTM and 669 put their stamp lines in place.
// Lines go into the blank slots behind the last used one; when they do not
// fit there they take the last slots of the table, writing over names, if
// the format and the options allow it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/module_job.h"
#include "core/stamp_lines.h"
#include "platform/console.h"

namespace plix {

// Slot n (counted from 1) is the `width` bytes at first + stride * (n - 1).
struct NameSlotTable {
  size_t first;   // offset of slot 1's name
  size_t stride;  // from one name to the next
  size_t width;   // bytes of one name
  size_t slots;   // how many slots the table has, 0 allowed

  // The first byte behind the table's last record.
  size_t end() const { return first + stride * slots; }
};

// Where the formats differ.
struct SlotRules {
  // Whether slot 1 is looked at when finding the last used slot; when it is
  // not, it counts as used, so a line never goes into it unless names are
  // written over.
  bool examine_slot_1;
  // Whether lines that do not fit behind the last used slot may take the
  // last slots of the table, writing over names.
  bool overwrite_allowed;
};

// Writes `lines` (each `table.width` bytes) into the table in `block`; true
// when they were written. Lines that do not fit behind the last used slot
// are refused with the message when overwriting is not allowed; otherwise
// the last slots take them, and a table of fewer slots than lines gets its
// every slot filled with the first lines (a table of no slots stays as it
// is and is not stamped).
bool place_stamp_lines(ModuleJob& job, uint8_t* block, const NameSlotTable& table, const StampLineList& lines,
                       const SlotRules& rules);

// Whether the names up to the last used slot already end with the lines as
// place_stamp_lines writes them: all of them, or in a table of fewer slots
// than lines the first lines, one in every slot.
bool carries_stamp_lines(const uint8_t* block, const NameSlotTable& table, const StampLineList& lines,
                         const SlotRules& rules);

}  // namespace plix
