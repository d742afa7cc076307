// The configuration file: the user's stamp lines per module type and the
// options that are not (or not only) switches.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/file_system.h"

namespace plix {

struct OptionSet;
class StampLines;
class Heap;

// The configuration file a run reads when no @ parameter names another.
inline constexpr char kDefaultConfigName[] = "PLIX.CFG";

// Where PLIX.CFG is looked for after the current directory: PATH in DOS
// form, then the user's own settings folder ("" for none).
struct ConfigSearch {
  std::string_view path_variable;
  std::string_view user_dir;
  // The files of @ parameters that were not there, as the user wrote them.
  std::vector<std::string> missing = {};
};

// Finds and reads the configuration file into `options` and `lines`. `name`
// is "PLIX.CFG" or the upper-cased name of an @ parameter; `found` tells
// whether the first parameter pass found that file. Ends the run (core/
// end_run.h) with ExitLevel::kConfigMissing when the file is not found,
// kConfigUnreadable when it cannot be read and kPathTooLong when it names a
// path longer than the host takes.
void read_configuration(FileSystem& fs, Console& con, const ConfigSearch& search, const std::string& name,
                        bool found, OptionSet* options, StampLines* lines, Heap* heap);

// What became of a line that is not taken as it is written: ignored, or
// cut. The run goes on either way; the user is told.
struct ConfigNote {
  enum class Kind : uint8_t {
    kNone,
    kNoKeyword,       // text: the word as written
    kLeadingBlank,    // text: the line
    kNoText,          // a stamp keyword without a value
    kCut,             // text: the part kept; width: the format's
    kSurplus,         // an 18th line of its format
    kUnknownValue,    // PACK, UNPACK; text: the value
    kBadSeconds,      // CHILD_TIMEOUT; text: the value
    kNoCommentFile,   // text: the file named
    kMaskCut,         // ARC_SPEC; text: the mask kept
  };
  Kind kind = Kind::kNone;
  std::string keyword;  // upper case
  std::string text;
  bool text_is_pc = false;  // `text` holds code page 437 bytes, not UTF-8
  size_t width = 0;
};

// Acts on one line of the file (without its line end). False, and nothing
// done, when the line names a path longer than the host takes. `note`, if
// given, tells what became of a line not taken as written.
bool apply_config_line(FileSystem& fs, std::string_view line, OptionSet* options, StampLines* lines, Heap* heap,
                       ConfigNote* note = nullptr);

// A path is longer than the host takes: the run ends with
// ExitLevel::kPathTooLong before anything is done with it.
[[noreturn]] void refuse_long_path(Console& con, std::string_view path);

}  // namespace plix
