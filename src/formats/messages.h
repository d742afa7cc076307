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

// A name written over by a stamp line, one a line behind "Working... ".
inline constexpr Message kReplaced{.ends_ahead = 1, .blanks = 10, .text = "Replaced: \"{}\""};
inline constexpr Message kAfterReplaced{.ends_after = 1};

// Why a module is not stamped, behind the failure path's lines: the causes
// several formats share; each format's own are in its table.
inline constexpr Message kWhyHeaderCut{.blanks = 14, .text = "(the module ends inside its header)", .ends_after = 1};
inline constexpr Message kWhyNamesCut{
    .blanks = 14, .text = "(the module ends inside its table of names)", .ends_after = 1};
inline constexpr Message kWhyMessageCut{
    .blanks = 14, .text = "(the module ends inside its song message)", .ends_after = 1};
inline constexpr Message kWhyNotWhole{.blanks = 14, .text = "(the module could not be copied whole)", .ends_after = 1};

// The module already carries this run's lines: no error, so no bells and
// no pause.
inline constexpr Message kAlreadyStamped{.color = kYellow,
                                         .ends_ahead = 2,
                                         .blanks = 18,
                                         .text = "Module is already stamped with these lines !",
                                         .ends_after = 1};
inline constexpr Message kLeftUntouched{.blanks = 23, .text = "(The module remains untouched !!!)", .ends_after = 1};
inline constexpr Message kAfterAlreadyStamped{.color = kLightGrey};

}  // namespace plix::format_messages
