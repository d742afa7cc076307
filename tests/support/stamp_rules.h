// An independent reading of where the stamp lines belong: from the bytes of
// the unstamped module, the stamp-line values and the never-overwrite switch,
// what the stamped module must look like, or that it must stay as it was.
// Kept deliberately plain: it is the yardstick for the program.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/module_builders.h"

namespace plix::stamp_rules {

using fixtures::Bytes;

enum class Format { kMod, kMod15, kS3m, kXm, kMtm, k669, kUlt, kDmf, kIt, kNone };

struct FormatInfo {
  const char* keyword;    // in PLIX.CFG
  size_t width;           // of a stamp line
  const char* extension;  // canonical, upper case
};
const FormatInfo& format_info(Format f);  // kMod15 shares MOD's; not for kNone

// A stamp line as the program holds it: the value cut to the width, NUL-filled.
Bytes stamp_line(const std::string& value, size_t width);

// The value as a player shows it in a name or message line: up to the first
// NUL, trailing blanks dropped.
std::string shown(const std::string& value, size_t width);

struct Expected {
  std::string why;  // what the rules say, for failure messages
  bool may_stamp = false;
  bool may_keep = false;       // the module may (or must) stay byte for byte as it was
  std::vector<int> keep_exits;  // exit statuses that go with keeping it

  // Name formats: slot (1-based) receiving line i (0-based).
  std::map<unsigned, unsigned> slots;
  unsigned appended = 0;  // S3M and XM instruments added
  // Fewer slots than lines: the program may write the lines it can, in
  // order, into name slots only.
  bool any_slots = false;
  std::vector<size_t> slot_offsets;  // every name slot of the module
  size_t slot_width = 0;

  // ULT, DMF and IT: message lines appended.
  unsigned message_lines = 0;

  // The whole stamped module, where the rules fix every byte.
  std::optional<Bytes> image;
};

Expected expect_stamp(Format f, const Bytes& original, const std::vector<std::string>& values, bool dont_kill);

// Checks the stamped S3M against the unstamped one instrument by instrument,
// pattern by pattern, through each file's own parapointers. Empty when all
// is well, else what differs.
std::string check_s3m_structure(const Bytes& before, const Bytes& after, const Expected& e,
                                const std::vector<std::string>& values);

// For the fewer-slots-than-lines case: only name slots changed, each changed
// slot holds one whole stamp line, and the lines keep their order.
std::string check_lines_in_slots(const Bytes& before, const Bytes& after, const Expected& e,
                                 const std::vector<std::string>& values);

}  // namespace plix::stamp_rules
