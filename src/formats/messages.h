// The fixed texts of the stampers, with their blanks and bells.
#pragma once

namespace plix::format_messages {

inline constexpr const char* kRefusal =
    "          Module will not be stamped, Sample-Lines would be overwritten !";

}  // namespace plix::format_messages
