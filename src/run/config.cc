#include "run/config.h"

#include <array>
#include <optional>

#include "core/end_run.h"
#include "core/message.h"
#include "core/options.h"
#include "core/stamp_lines.h"
#include "dos/cp437.h"
#include "dos/dos_names.h"
#include "dos/heap.h"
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
  const NameParts parts = name_parts(path);
  return parts.name + parts.ext;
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
// leaves the setting as it was, and false tells so.
bool set_seconds(std::string_view value, unsigned* field) {
  constexpr size_t kMostDigits = 6;
  if (value.empty() || value.size() > kMostDigits) return false;
  unsigned seconds = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    seconds = seconds * 10 + static_cast<unsigned>(c - '0');
  }
  if (seconds == 0) return false;
  *field = seconds;
  return true;
}

// False when the value is none of the table's: the setting stays.
template <size_t N>
bool set_from(const NamedValue (&table)[N], const std::string& value, uint8_t* field) {
  for (const NamedValue& entry : table) {
    if (value != entry.name) continue;
    *field = entry.value;
    return true;
  }
  return false;
}

// A tab shown as a word: it is no blank, so a keyword holding one is none.
std::string with_tabs_shown(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\t') {
      out.append(msg::kShownTab);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void tell_config_note(Console& con, const std::string& name, uint64_t number, const ConfigNote& note) {
  const std::string text = with_tabs_shown(note.text);
  const MessageArg shown = note.text_is_pc ? module_text_arg(text) : host_name_arg(text);
  const MessageArg file = host_name_arg(name);
  const MessageArg line = number_arg(number);
  const MessageArg keyword = text_arg(note.keyword);
  using K = ConfigNote::Kind;
  switch (note.kind) {
    case K::kNone: break;
    case K::kNoKeyword: show(con, msg::kConfigNoKeyword, {file, line, shown}); break;
    case K::kLeadingBlank: show(con, msg::kConfigLeadingBlank, {file, line, shown}); break;
    case K::kNoText: show(con, msg::kConfigNoText, {file, line, keyword}); break;
    case K::kCut: show(con, msg::kConfigCut, {file, line, keyword, number_arg(note.width), shown}); break;
    case K::kSurplus: show(con, msg::kConfigSurplus, {file, line, keyword}); break;
    case K::kUnknownValue: show(con, msg::kConfigUnknownValue, {file, line, keyword, shown}); break;
    case K::kBadSeconds: show(con, msg::kConfigBadSeconds, {file, line, shown}); break;
    case K::kNoCommentFile: show(con, msg::kConfigNoCommentFile, {file, line, shown}); break;
    case K::kMaskCut: show(con, msg::kConfigMaskCut, {file, line, shown}); break;
  }
}

void tell(ConfigNote* note, ConfigNote::Kind kind, std::string_view text = {}) {
  note->kind = kind;
  note->text = std::string(text);
}

// A stamp line of `type`; what is told: a line without text, one beyond
// the last, one cut to the type's width.
void add_stamp_line(ModuleType type, std::string_view raw_value, std::string_view whole_value, StampLines* lines,
                    Heap* heap, ConfigNote* note) {
  // UTF-8, as Linux editors write it, becomes the characters that players
  // show for the format, before the line is cut to its width.
  const std::optional<std::string> pc_text = kModuleTypes[type].encoding == TextEncoding::kLatin1
                                                 ? utf8_to_latin1(whole_value)
                                                 : utf8_to_cp437(whole_value);
  const std::string_view value = pc_text ? std::string_view(*pc_text) : raw_value;
  const size_t width = (*lines)[type].width;
  if (value.empty()) {
    tell(note, ConfigNote::Kind::kNoText);
  } else if ((*lines)[type].count() >= kMaxStampLines) {
    tell(note, ConfigNote::Kind::kSurplus);
  } else if (value.size() > width) {
    // Each character of the converted text is one of the value's.
    size_t kept = 0;
    for (size_t n = 0; pc_text && n < width; ++n) kept += utf8_char_length(whole_value.substr(kept));
    tell(note, ConfigNote::Kind::kCut, pc_text ? whole_value.substr(0, kept) : value.substr(0, width));
    note->text_is_pc = !pc_text;
    note->width = width;
  }
  lines->add(type, value, heap);
}

// A keyword of a setting with its value, as the line gives it; false when
// `keyword` names no setting.
bool apply_setting(const std::string& keyword, std::string_view raw_value, OptionSet* options, ConfigNote* note) {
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
    if (!set_from(kPackers, value, &options->packer)) tell(note, ConfigNote::Kind::kUnknownValue, raw_value);
  } else if (keyword == "UNPACK") {
    if (!set_from(kUnpackers, value, &options->unpacker)) tell(note, ConfigNote::Kind::kUnknownValue, raw_value);
  } else if (keyword == "ARC_SPEC") {
    const std::string mask = file_part(value);
    options->member_mask = cut(mask, 8);
    if (mask.size() > 8) tell(note, ConfigNote::Kind::kMaskCut, options->member_mask);
  } else if (keyword == "DONT_KILL") {
    options->never_overwrite = true;
  } else if (keyword == "CONVERT") {
    options->always_convert = true;
  } else if (keyword == "NO_PAUSE") {
    options->no_pause = true;
  } else if (keyword == "CHILD_TIMEOUT") {
    if (!set_seconds(value, &options->child_timeout)) tell(note, ConfigNote::Kind::kBadSeconds, raw_value);
  } else {
    bool known = false;
    for (const FormatSwitch& format : kFormatSwitches) {
      if (keyword != format.keyword) continue;
      options->format_enabled[format.type] = false;
      known = true;
    }
    return known;
  }
  return true;
}

}  // namespace

bool apply_config_line(FileSystem& fs, std::string_view whole_line, OptionSet* options, StampLines* lines,
                       Heap* heap, ConfigNote* note) {
  ConfigNote ignored;
  if (note == nullptr) note = &ignored;
  *note = ConfigNote{};
  // Only the first 255 characters of a line count, but for the paths of
  // UTILS and COMMENT, which hold any host path.
  const std::string_view line = whole_line.substr(0, kMaxLine);
  if (!line.empty() && line[0] == ';') return true;
  const size_t blank = line.find(' ');
  const std::string keyword = dos_upper(line.substr(0, blank));
  const std::string_view raw_value = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
  const std::string_view whole_value =
      blank == std::string_view::npos ? std::string_view() : whole_line.substr(blank + 1);
  note->keyword = keyword;
  if (keyword.empty()) {
    // An empty line, or one of blanks only, says nothing.
    if (line.find_first_not_of(' ') != std::string_view::npos) tell(note, ConfigNote::Kind::kLeadingBlank, line);
    return true;
  }

  for (ModuleType type : kKeywordOrder) {
    if (keyword == kModuleTypes[type].keyword) {
      add_stamp_line(type, raw_value, whole_value, lines, heap, note);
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
    } else {
      tell(note, ConfigNote::Kind::kNoCommentFile, whole_value);
    }
    return true;
  }

  if (!apply_setting(keyword, raw_value, options, note)) tell(note, ConfigNote::Kind::kNoKeyword, line.substr(0, blank));
  return true;
}

void refuse_long_path(Console& con, std::string_view path) {
  show(con, msg::kPathTooLong);
  show(con, msg::kPathShown, {host_name_arg(path.substr(0, msg::kPathShownLength))});
  show(con, msg::kPathRefused);
  end_run(ExitLevel::kPathTooLong);
}

void read_configuration(FileSystem& fs, Console& con, const ConfigSearch& search, const std::string& name,
                        bool found, OptionSet* options, StampLines* lines, Heap* heap) {
  std::string dir;
  // Where the file was looked for, to be told when it is nowhere.
  std::vector<std::string> looked_for;
  if (name == kDefaultConfigName) {
    std::vector<std::string> folders;
    found = find_program(fs, name, options->archiver_dir, search.path_variable, &dir, kHostPathMax, &folders);
    // Last, the user's own settings folder.
    if (!search.user_dir.empty()) folders.emplace_back(search.user_dir);
    if (!found && !search.user_dir.empty() && !fs.find(std::string(search.user_dir) + name, kMaskFiles).empty()) {
      found = true;
      dir = search.user_dir;
    }
    for (const std::string& folder : folders) looked_for.push_back(folder + name);
  } else {
    looked_for = search.missing;
  }
  if (!found) {
    show(con, msg::kConfigNotFound);
    if (!looked_for.empty()) show(con, msg::kConfigLookedFor);
    for (const std::string& path : looked_for) show(con, msg::kConfigPlace, {host_name_arg(path)});
    show(con, msg::kProgramTerminated);
    end_run(ExitLevel::kConfigMissing);
  }
  show(con, msg::kConfigUsed, {text_arg(dir + name)});

  auto severe = [&con] {
    show(con, msg::kConfigError);
    end_run(ExitLevel::kConfigUnreadable);
  };
  Handle h = kNoHandle;
  if (fs.open_read(dir + name, &h) != 0) severe();
  LineReader reader(fs, h);
  std::string line;
  bool paths_fit = true;
  ConfigNote note;
  for (uint64_t number = 1; paths_fit && reader.next(&line); ++number) {
    paths_fit = apply_config_line(fs, line, options, lines, heap, &note);
    if (paths_fit) tell_config_note(con, name, number, note);
  }
  fs.close(h);
  if (reader.failed()) severe();
  if (!paths_fit) refuse_long_path(con, line.substr(line.find(' ') + 1));  // the line holds a blank
}

}  // namespace plix
