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

// Where PLIX.CFG is looked for after the current directory: PATH in DOS
// form, then the user's own settings folder ("" for none).
struct ConfigSearch {
  std::string_view path_variable;
  std::string_view user_dir;
};

// Finds and reads the configuration file into `options` and `lines`. `name`
// is "PLIX.CFG" or the upper-cased name of an @ parameter; `found` tells
// whether the first parameter pass found that file. Ends the run with exit
// level 170 when the file is not found, 128 when it cannot be read and 206
// when it names a path longer than the host takes.
void read_configuration(FileSystem& fs, Console& con, const ConfigSearch& search, const std::string& name,
                        bool found, OptionSet* options, StampLines* lines, Heap* heap);

// Acts on one line of the file (without its line end). False, and nothing
// done, when the line names a path longer than the host takes.
bool apply_config_line(FileSystem& fs, std::string_view line, OptionSet* options, StampLines* lines, Heap* heap);

// A path is longer than the host takes: the run ends with 206 (the
// system's "file name too long") before anything is done with it.
inline constexpr uint8_t kPathTooLongLevel = 206;
[[noreturn]] void refuse_long_path(Console& con, std::string_view path);

}  // namespace plix
