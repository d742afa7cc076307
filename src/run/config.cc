#include "run/config.h"

#include <array>
#include <optional>

#include "core/end_run.h"
#include "core/message.h"
#include "core/options.h"
#include "core/stamp_lines.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/heap.h"
#include "run/messages.h"
#include "run/program_search.h"

namespace plix {

namespace msg = run_messages;

namespace {

constexpr size_t kMaxLine = 255;
// A line is kept long enough to hold any host path behind its keyword.
constexpr size_t kMaxKept = kHostPathMax + 16;
constexpr char kCtrlZ = 26;

// The name and extension parts of a path, as a file pattern is split.
std::string file_part(std::string_view path) {
  const size_t cut = path.find_last_of("\\/:");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// Reads the file line by line: a line ends at LF, CR LF or a lone CR;
// Ctrl-Z ends the file. Bytes beyond what any keyword can use are skipped.
class LineReader {
 public:
  LineReader(FileSystem& fs, Handle h) : fs_(fs), h_(h) {}

  // False at the end of the file. A read error sets failed().
  bool next(std::string* line) {
    line->clear();
    bool any = false;
    for (;;) {
      int c = get();
      if (c < 0) return any;
      any = true;
      if (c == '\n') return true;
      if (c == '\r') {
        if (peek() == '\n') get();
        return true;
      }
      if (line->size() < kMaxKept) line->push_back(static_cast<char>(c));
    }
  }
  bool failed() const { return failed_; }

 private:
  int peek() {
    if (pos_ == len_ && !fill()) return -1;
    return buf_[pos_] == kCtrlZ ? -1 : static_cast<unsigned char>(buf_[pos_]);
  }
  int get() {
    const int c = peek();
    if (c >= 0) ++pos_;
    else ended_ = true;
    return c;
  }
  bool fill() {
    if (ended_) return false;
    size_t got = 0;
    if (fs_.read(h_, buf_.data(), buf_.size(), &got) != 0) failed_ = true;
    pos_ = 0;
    len_ = got;
    if (got == 0) ended_ = true;
    return got != 0;
  }

  FileSystem& fs_;
  Handle h_;
  std::array<char, 4096> buf_{};
  size_t pos_ = 0, len_ = 0;
  bool ended_ = false, failed_ = false;
};

struct FormatSwitch {
  const char* keyword;
  ModuleType type;
};
constexpr FormatSwitch kFormatSwitches[] = {
    {"DONT_DO_MOD", kMod}, {"DONT_DO_MTM", kMtm}, {"DONT_DO_669", k669}, {"DONT_DO_XM", kXm},
    {"DONT_DO_DMF", kDmf}, {"DONT_DO_ULT", kUlt}, {"DONT_DO_S3M", kS3m}, {"DONT_DO_IT", kIt},
};

struct NamedValue {
  const char* name;
  uint8_t value;
};
constexpr NamedValue kPackers[] = {{"ARJ", kPackArj}, {"ZIP", kPackZip}, {"RAR", kPackRar},
                                   {"UC2", kPackUc2}, {"LHA", kPackLha}, {"SAME", kPackSame}};
constexpr NamedValue kUnpackers[] = {{"PACKER", kUnpackPacker}, {"GUS", kUnpackGus}};

// A whole number of seconds, 1 to 999,999 (eleven days); anything else
// leaves the setting as it was.
void set_seconds(std::string_view value, unsigned* field) {
  constexpr size_t kMostDigits = 6;
  if (value.empty() || value.size() > kMostDigits) return;
  unsigned seconds = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return;
    seconds = seconds * 10 + static_cast<unsigned>(c - '0');
  }
  if (seconds != 0) *field = seconds;
}

template <size_t N>
void set_from(const NamedValue (&table)[N], const std::string& value, uint8_t* field) {
  for (const NamedValue& entry : table) {
    if (value == entry.name) *field = entry.value;
  }
}

}  // namespace

bool apply_config_line(FileSystem& fs, std::string_view whole_line, OptionSet* options, StampLines* lines,
                       Heap* heap) {
  // Only the first 255 characters of a line count, but for the paths of
  // UTILS and COMMENT, which hold any host path.
  const std::string_view line = whole_line.substr(0, kMaxLine);
  if (!line.empty() && line[0] == ';') return true;
  const size_t blank = line.find(' ');
  const std::string keyword = dos_upper(line.substr(0, blank));
  const std::string_view raw_value = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
  const std::string_view whole_value =
      blank == std::string_view::npos ? std::string_view() : whole_line.substr(blank + 1);
  if (keyword.empty()) return true;

  for (ModuleType type : kKeywordOrder) {
    if (keyword == kModuleTypes[type].keyword) {
      // UTF-8, as Linux editors write it, becomes the characters that
      // players show for the format, before the line is cut to its width.
      const std::optional<std::string> pc_text = kModuleTypes[type].encoding == TextEncoding::kLatin1
                                                     ? utf8_to_latin1(whole_value)
                                                     : utf8_to_cp437(whole_value);
      lines->add(type, pc_text ? std::string_view(*pc_text) : raw_value, heap);
      return true;
    }
  }

  if (keyword == "UTILS" || keyword == "COMMENT") {
    if (whole_value.size() > kHostPathMax) return false;
    const std::string value = dos_upper(fs.dos_path_of(whole_value));
    if (keyword == "UTILS") {
      options->archiver_dir = value;
    } else if (!value.empty() && !fs.find(value, kMaskFiles).empty()) {
      options->comment_file = value;
    }
    return true;
  }

  const std::string value = dos_upper(raw_value);
  if (keyword == "SINGLE_BACKUP") {
    options->single_backup = true;
    options->per_file_backups = false;
  } else if (keyword == "FULL_BACKUP") {
    options->per_file_backups = true;
    options->single_backup = false;
  } else if (keyword == "NO_ARCHIVES") {
    options->archives_enabled = false;
  } else if (keyword == "MODS_ONLY") {
    options->modules_only = true;
  } else if (keyword == "PACK") {
    set_from(kPackers, value, &options->packer);
  } else if (keyword == "UNPACK") {
    set_from(kUnpackers, value, &options->unpacker);
  } else if (keyword == "ARC_SPEC") {
    options->member_mask = cut(file_part(value), 8);
  } else if (keyword == "DONT_KILL") {
    options->never_overwrite = true;
  } else if (keyword == "CONVERT") {
    options->always_convert = true;
  } else if (keyword == "NO_PAUSE") {
    options->no_pause = true;
  } else if (keyword == "CHILD_TIMEOUT") {
    set_seconds(value, &options->child_timeout);
  } else {
    for (const FormatSwitch& format : kFormatSwitches) {
      if (keyword == format.keyword) options->format_enabled[format.type] = false;
    }
  }
  return true;
}

void refuse_long_path(Console& con, std::string_view path) {
  show(con, msg::kPathTooLong);
  show(con, msg::kPathShown, {host_name_arg(path.substr(0, msg::kPathShownLength))});
  show(con, msg::kPathRefused);
  end_run(kPathTooLongLevel);
}

void read_configuration(FileSystem& fs, Console& con, const ConfigSearch& search, const std::string& name,
                        bool found, OptionSet* options, StampLines* lines, Heap* heap) {
  std::string dir;
  if (name == "PLIX.CFG") {
    found = find_program(fs, name, options->archiver_dir, search.path_variable, &dir, kHostPathMax);
    // Last, the user's own settings folder.
    if (!found && !search.user_dir.empty() && !fs.find(std::string(search.user_dir) + name, kMaskFiles).empty()) {
      found = true;
      dir = search.user_dir;
    }
  }
  if (!found) {
    show(con, msg::kConfigNotFound);
    show(con, msg::kProgramTerminated);
    end_run(170);
  }
  show(con, msg::kConfigUsed, {text_arg(dir + name)});

  auto severe = [&con] {
    show(con, msg::kConfigError);
    end_run(128);
  };
  Handle h = kNoHandle;
  if (fs.open_read(dir + name, &h) != 0) severe();
  LineReader reader(fs, h);
  std::string line;
  bool paths_fit = true;
  while (paths_fit && reader.next(&line)) paths_fit = apply_config_line(fs, line, options, lines, heap);
  fs.close(h);
  if (reader.failed()) severe();
  if (!paths_fit) refuse_long_path(con, line.substr(line.find(' ') + 1));  // the line holds a blank
}

}  // namespace plix
