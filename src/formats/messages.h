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

// In a dry run, in the same place: which slots lines 1 to n would take,
// first to last (one line: its slot), and which of them would be appended.
struct DryPlacement {
  Message one;
  Message many;
};
inline constexpr DryPlacement kDrySampleNames{
    {.ends_ahead = 1, .blanks = 10, .text = "Line 1 would take the sample name {}"},
    {.ends_ahead = 1, .blanks = 10, .text = "Lines 1 to {} would take the sample names {} to {}"}};
inline constexpr DryPlacement kDryInstrumentNames{
    {.ends_ahead = 1, .blanks = 10, .text = "Line 1 would take the instrument name {}"},
    {.ends_ahead = 1, .blanks = 10, .text = "Lines 1 to {} would take the instrument names {} to {}"}};
inline constexpr DryPlacement kDryMessageLines{
    {.ends_ahead = 1, .blanks = 10, .text = "Line 1 would be the song message's line {}"},
    {.ends_ahead = 1, .blanks = 10, .text = "Lines 1 to {} would be the song message's lines {} to {}"}};
inline constexpr DryPlacement kDryMessageAdded{
    {.ends_ahead = 1, .blanks = 10, .text = "Line 1 would be added to the song message"},
    {.ends_ahead = 1, .blanks = 10, .text = "Lines 1 to {} would be added to the song message"}};
inline constexpr Message kDryAppendedOne{.text = " ({} appended)"};
inline constexpr Message kDryAppended{.text = " ({} to {} appended)"};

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
