// The configuration file: the user's stamp lines per module type and the
// options that are not (or not only) switches.
#pragma once

#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/file_system.h"

namespace plix {

struct OptionSet;
class StampLines;
class Heap;

// Finds and reads the configuration file into `options` and `lines`. `name`
// is "PLIX.CFG" or the upper-cased name of an @ parameter; `found` tells
// whether the first parameter pass found that file. Ends the run with exit
// level 170 when the file is not found and 128 when it cannot be read.
void read_configuration(FileSystem& fs, Console& con, std::string_view path_variable, const std::string& name,
                        bool found, OptionSet* options, StampLines* lines, Heap* heap);

// Acts on one line of the file (without its line end, at most 255 characters).
void apply_config_line(FileSystem& fs, std::string_view line, OptionSet* options, StampLines* lines, Heap* heap);

}  // namespace plix
