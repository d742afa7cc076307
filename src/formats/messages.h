// The messages the stampers share, as rows of the format part's table.
#pragma once

#include "core/message.h"

namespace plix::format_messages {

// The lines would overwrite names and that is forbidden.
inline constexpr Message kRefusal{.color = kRed,
                                  .ends_ahead = 2,
                                  .blanks = 10,
                                  .text = "Module will not be stamped, Sample-Lines would be overwritten !",
                                  .ends_after = 1};
inline constexpr Message kAfterRefusal{.color = kLightGrey};

}  // namespace plix::format_messages
