#include "run/main_block.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archives/archive_processing.h"
#include "core/end_run.h"
#include "core/extension_lists.h"
#include "core/message.h"
#include "core/module_job.h"
#include "core/options.h"
#include "core/stamp_lines.h"
#include "dos/dos_names.h"
#include "dos/heap.h"
#include "modules/file_lists.h"
#include "modules/recognition.h"
#include "platform/dry_run_file_system.h"
#include "platform/interruption.h"
#include "run/command_line.h"
#include "run/config.h"
#include "run/file_id_set.h"
#include "run/file_list.h"
#include "run/messages.h"
#include "run/option_table.h"
#include "run/program_search.h"
#include "run/reports.h"

namespace plix {

namespace msg = run_messages;

namespace {

// Where the install keeps the archiver programs; set by the build.
#ifndef PLIX_INSTALLED_ARCHIVER_DIRS
#define PLIX_INSTALLED_ARCHIVER_DIRS ""
#endif
constexpr std::string_view kInstalledArchiverDirs = PLIX_INSTALLED_ARCHIVER_DIRS;

// The attributes a file keeps when its archive attribute is cleared: the
// five DOS attributes below it.
constexpr uint8_t kAttrsButArchive = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrVolume | kAttrDirectory;
static_assert(kAttrsButArchive == 0x1F);

static_assert(kListThreshold > TransferBuffer::kSize, "the transfer buffer comes after the list");

constexpr std::string_view kArchiveExtensions = ".ZIP.ARJ.RAR.LZH.UC2.LHA";
constexpr std::string_view kUnpackerExtensions = ".SQZ.ZOO.PAK.ARC.HYP";

// The separator a path is written with: '\\' only where the user wrote
// that one alone.
char separator_in(std::string_view path) {
  return path.find('/') == std::string_view::npos && path.find('\\') != std::string_view::npos ? '\\' : '/';
}

class MainBlock {
 public:
  explicit MainBlock(Host& host) : host_(host), fs_(host.fs), con_(host.console), heap_(host.heap_growth_limit) {
    // Output that cannot be written ends the run at once, as any unchecked
    // operation that fails; the module in hand stays whole.
    con_.on_write_failure([] { end_run_on_error(kDosWriteFault); });
  }
  ~MainBlock() { con_.on_write_failure(nullptr); }
  MainBlock(const MainBlock&) = delete;
  MainBlock& operator=(const MainBlock&) = delete;

  ExitLevel run(const std::vector<std::string>& params) {
    std::vector<std::string> operands;
    {
      // Its copy of the parameters goes before the work: a shell glob may
      // name thousands of files.
      const CommandLine command_line = read_command_line(params);
      if (command_line.error) {
        if (host_.errors != nullptr) refuse_usage(*host_.errors, command_line.error);
        return ExitLevel::kUsageError;
      }
      if (command_line.info == InfoRequest::kVersion) {
        show(con_, msg::kVersion);
        return ExitLevel::kOk;
      }
      if (command_line.info == InfoRequest::kHelp) {
        write_help(con_);
        return ExitLevel::kOk;
      }
      write_banner(con_);
      if (params.empty()) {
        write_usage(con_);
        return ExitLevel::kUsage;
      }
      find_alternative_config(command_line);
      const std::string path_variable = host_.process.path_variable();
      const std::string user_dir = host_.process.user_config_dir();
      read_configuration(fs_, con_, ConfigSearch{path_variable, user_dir, missing_configs_}, config_name_,
                         config_found_, &options_, &lines_, &heap_);
      apply_switches(command_line, &options_);
      archives_enabled_ = options_.archives_enabled;
      if (options_.no_pause) con_.skip_pauses();
      operands = command_line.operands();
    }
    // No operand is one empty pattern, which matches nothing.
    if (operands.empty()) operands.emplace_back();
    for (const std::string& operand : operands) {
      if (operand.size() > kHostPathMax) refuse_long_path(con_, operand);
    }
    write_notices();

    for (const std::string& operand : operands) process_operand(operand);
    stop_if_asked();

    show(con_, msg::kRunEnd);
    if (options_.diagnostics) show(con_, msg::kExitLevel, {number_arg(static_cast<uint8_t>(exit_level_))});
    return exit_level_;
  }

  // On standard error, so that standard output stays the report of the
  // run: the counts that are not 0, once any file was met.
  void write_summary() {
    if (host_.errors == nullptr || counts_.files() == 0) return;
    // The run is over: output that fails now changes its level no more
    // than the last flush at the exit does.
    con_.on_write_failure(nullptr);
    con_.flush();
    Console& err = *host_.errors;
    plix::write_summary(err, counts_, archives_, options_.dry_run);
    err.flush();
  }

 private:
  // A missing @ file is never made good by a later one that exists.
  void find_alternative_config(const CommandLine& command_line) {
    for (const std::string& name : command_line.config_names()) {
      if (name.size() > kHostPathMax) refuse_long_path(con_, name);
      config_name_ = dos_upper(fs_.dos_path_of(name));
      if (!fs_.find(config_name_, kMaskFiles).empty()) return;
      config_found_ = false;
      if (!name.empty()) missing_configs_.push_back(name);
    }
  }

  // At the first file that may be an archive: a run without one never
  // searches. The search shows nothing.
  void find_archivers() {
    if (archivers_searched_) return;
    archivers_searched_ = true;
    const std::string path = host_.process.path_variable();
    for (size_t a = 0; a < kArchiverCount; ++a) {
      ArchiverLocation& location = archivers_[a];
      location.found = find_archiver(fs_, kArchiverPrograms[a], options_.archiver_dir, path, kInstalledArchiverDirs,
                                     &location.prefix, kHostPathMax);
    }
  }

  void write_notices() {
    show(con_, msg::kNotices);
    if (options_.dry_run) show(con_, msg::kDryRun);
    if (options_.per_file_backups) show(con_, msg::kPerFileBackups);
    if (options_.single_backup) show(con_, msg::kSingleBackup);
    if (!options_.mod_signature_required) {
      show(con_, msg::kNoSignature);
      show(con_, msg::kNoSignatureEnd);
    }
  }

  // The operand as the file pattern the run works from: host names become
  // the names the directory search reports, and a directory means its files.
  std::string pattern_of(const std::string& operand) {
    if (operand.empty()) return operand;
    std::string path = fs_.dos_path_of(operand);
    const size_t drive = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    uint8_t attr = 0;
    if (path.size() > drive && !has_wildcard(path) && fs_.get_attributes(path, &attr) == 0 &&
        (attr & kAttrDirectory) != 0) {
      const char last = path.back();
      if (last != '/' && last != '\\') path += separator_in(path);
      path += "*.*";
    }
    return path;
  }

  // One file operand, as the one file pattern of a run: its own Dir, its
  // own list, its own transfer buffer. With /R a pattern with wildcards
  // (a folder is "*.*" in it) walks the folder's tree, each folder as an
  // operand of its own; a name without wildcards stays that one file.
  void process_operand(const std::string& operand) {
    const std::string path = dos_upper(pattern_of(operand));
    const NameParts typed = split_name(path);
    // The name is not cut to 8.3: a pattern may match long names.
    std::string file_pattern = path.substr(typed.dir.size());
    if (typed.ext.empty()) file_pattern += ".*";
    ExitLevel level = ExitLevel::kOk;
    if (options_.recursive && has_wildcard(file_pattern)) {
      walked_.clear();
      // A folder without matches is no failure; a tree without any is.
      if (!process_tree(typed.dir, file_pattern, &level)) {
        report_nothing_found();
        level = ExitLevel::kNothingFound;
      }
    } else {
      process_folder(typed.dir, file_pattern, true, &level);
    }
    // A module not stamped tells more than an operand that matched nothing.
    if (level == ExitLevel::kNotStamped) exit_level_ = level;
    if (level == ExitLevel::kNothingFound && exit_level_ == ExitLevel::kOk) exit_level_ = level;
  }

  // The folder, then each folder in it, in the order found. Links are never
  // reported, so none is followed; a folder met again (through a bind
  // mount) is not walked again. True when any folder had a match.
  bool process_tree(const std::string& dir, const std::string& file_pattern, ExitLevel* level) {
    FileId id;
    const bool known = fs_.identify(dir.empty() ? "." : dir, &id) == 0;
    if (known && !walked_.insert(id)) return false;
    bool matched = process_folder(dir, file_pattern, false, level);
    if (!known) return matched;
    for (const std::string& sub : folders_in(dir)) matched = process_tree(sub, file_pattern, level) || matched;
    return matched;
  }

  // The folders a tree walk enters: never the archives' work folder.
  std::vector<std::string> folders_in(const std::string& dir) {
    std::vector<std::string> out;
    const char separator = separator_in(dir);
    for (const DirEntry& entry : fs_.find(dir + "*.*", kMaskEverything)) {
      if ((entry.attr & kAttrDirectory) == 0 || entry.name == "." || entry.name == "..") continue;
      if (entry.name == kArchiveWorkDir) continue;
      out.push_back(dir + entry.name + separator);
    }
    return out;
  }

  // One folder's files: `alone` when it is the whole operand, which then
  // reports that nothing matched. True when something matched.
  bool process_folder(const std::string& dir, const std::string& file_pattern, bool alone, ExitLevel* level) {
    dir_ = dir;
    const std::string pattern = dir_ + file_pattern;
    if (has_wildcard(pattern)) clear_archive_attributes();
    FileList list = build_list(pattern, level);
    const bool matched = !list.files.empty() || list.matched_earlier;
    if (!matched && alone) {
      report_nothing_found();
      *level = ExitLevel::kNothingFound;
    }
    write_memory_figures();
    TransferBuffer buffer;
    buffer.data = heap_.allocate(TransferBuffer::kSize);
    write_memory_figures();
    if (buffer.data == nullptr) {
      show(con_, msg::kNoBuffer);
      end_run_on_error(kDosNotEnoughMemory);
    }
    if (!list.files.empty()) line_open_ = false;
    // Each file of the list, and the module it is stamped into.
    handled_.reserve(2 * list.files.size());
    process_list(list, buffer, level);
    heap_.release(buffer.data, TransferBuffer::kSize);
    for (uint8_t* node : list.nodes) heap_.release(node, kListNodeSize);
    return matched;
  }

  void report_nothing_found() {
    // Two empty operands in a row do not share one line.
    if (line_open_) show(con_, msg::kLineEnd);
    show(con_, msg::kNothingFound);
    line_open_ = true;
  }

  // Clears the archive attribute of every normal file of the directory, from
  // the attributes the search gave. A host that keeps no such attribute has
  // nothing to clear: the step would cost a lookup of every file.
  void clear_archive_attributes() {
    if (!fs_.keeps_archive_attribute()) return;
    for (const DirEntry& entry : fs_.find(dir_ + "*.*", kMaskNormal)) {
      if ((entry.attr & kAttrArchive) != 0) fs_.set_attributes(dir_ + entry.name, entry.attr & kAttrsButArchive);
    }
  }

  bool passes_type_filter(const std::string& ext) const {
    if (!options_.modules_only || in_extension_list(ext, kModuleExtensions)) return true;
    if (!archives_enabled_) return false;
    return in_extension_list(ext, kArchiveExtensions) ||
           (options_.unpacker == kUnpackGus && options_.packer != kPackSame && in_extension_list(ext, kUnpackerExtensions));
  }

  FileList build_list(const std::string& pattern, ExitLevel* level) {
    FileList list;
    const ListRules rules{[&](const DirEntry& entry, const std::string& ext) {
                            if (!passes_type_filter(ext) || entry.name == kArchiveWorkDir) return false;
                            // A work file left by an interrupted run is never taken for a
                            // module: stamping it would truncate it under its own reading.
                            if (entry.name == kWorkFileName) return false;
                            if (entry.id == FileId{} || !handled_.contains(entry.id)) return true;
                            list.matched_earlier = true;
                            return false;
                          },
                          kListThreshold};
    // The entries are taken in the order found, a batch at a time; once the
    // heap gives no more, the rest are passed over.
    bool whole = true;
    std::vector<DirEntry> batch;
    const auto take_batch = [&] {
      if (whole) whole = list_files(batch, heap_, rules, &list.nodes, [&](DirEntry& entry) { list.add(entry); });
      batch.clear();
    };
    fs_.find_each(
        pattern, kMaskNormal,
        [&](size_t count) {
          // The heap's figures as the search leaves it, before any list
          // node: every search tells its count once, first.
          write_memory_figures();
          list.reserve(count);
          batch.reserve(std::min(count, kListBatch));
        },
        [&](DirEntry& entry) {
          if (!whole) return;
          batch.push_back(entry);
          if (batch.size() == kListBatch) take_batch();
        });
    take_batch();
    if (!whole) {
      show(con_, msg::kListCut);
      // Files were left out: a script must learn it.
      *level = ExitLevel::kNotStamped;
    }
    return list;
  }

  void write_memory_figures() {
    if (!options_.diagnostics) return;
    show(con_, msg::kMemoryFigures, {number_arg(heap_.total_free(), 8), number_arg(heap_.largest_free(), 8)});
  }

  // A loose file's old bytes, by the options: a backup of its own name
  // wins over the folder's single one.
  BackupPolicy backup_policy() {
    if (options_.per_file_backups) return {BackupPolicy::Kind::kPerFile, &backups_made_};
    if (options_.single_backup) return {BackupPolicy::Kind::kSingle, &backups_made_};
    return {};
  }

  // A file is stamped once a run, however many of its names are listed.
  void process_list(const FileList& list, TransferBuffer& buffer, ExitLevel* level) {
    CurrentFile file;
    ModuleJob job{fs_, con_, options_, lines_, buffer, file, backup_policy()};
    const FileWalk walk{
        msg::kFileStart,
        [&](const ListedFile& it) { return it.id != FileId{} && !handled_.insert(it.id); },
        [&](const ListedFile&, FileOutcome outcome) {
          // Archive handling may be switched off by an earlier archive.
          bool archive = false;
          if (outcome == FileOutcome::kNotTaken && archives_enabled_) outcome = process_archive(job, level, &archive);
          if (!archive) counts_.add(outcome);
          if (outcome == FileOutcome::kNotStamped) *level = ExitLevel::kNotStamped;
          if (outcome == FileOutcome::kNotTaken) {
            show(con_, msg::kUnknownType);
          } else if (outcome == FileOutcome::kStamped) {
            // The stamped module or new archive is a new file: a later
            // operand must not take it.
            FileId stamped;
            if (fs_.identify(file.dir + file.name + file.ext, &stamped) == 0) handled_.insert(stamped);
            show(con_, msg::kOk);
          }
          // An already stamped module or archive counts as stamped, but its
          // own message ends its report: "OK !!" tells of a file written anew.
          show(con_, msg::kLineEnd);
          // The log of a run that is cut short shows every file it finished.
          con_.flush();
        }};
    // The list is walked from its head, the last entry found coming first.
    const size_t count = list.files.size();
    walk_files(
        job, count,
        [&](size_t i) {
          const FileList::File& file = list.files[count - 1 - i];
          return ListedFile{dir_, std::string(list.name_of(file)), std::string(list.long_name_of(file)), file.id};
        },
        walk);
  }

  // A file no module type takes may be an archive. A module inside that
  // was not stamped counts as for a loose module; one stamped inside an
  // archive that is not packed again was stamped in vain, and the archive
  // counts as not stamped.
  FileOutcome process_archive(ModuleJob& job, ExitLevel* level, bool* archive) {
    find_archivers();
    ArchiveJob archive_job{job, ArchiverJob{fs_, con_, host_.process, options_, archivers_}, heap_};
    const ArchiveResult result = check_archive(archive_job);
    if (result.no_more_archives) archives_enabled_ = false;
    *archive = result.outcome != ArchiveOutcome::kNotAnArchive;
    if (*archive) {
      ++archives_;
      OutcomeCounts members = result.members;
      if (result.outcome == ArchiveOutcome::kNotRepacked) {
        members.stamped = 0;
        ++members.not_stamped;
      }
      counts_.add(members);
    }
    if (result.member_not_stamped) *level = ExitLevel::kNotStamped;
    switch (result.outcome) {
      case ArchiveOutcome::kNotAnArchive: return FileOutcome::kNotTaken;
      case ArchiveOutcome::kRepacked: return FileOutcome::kStamped;
      case ArchiveOutcome::kAlreadyStamped: return FileOutcome::kAlreadyStamped;
      case ArchiveOutcome::kNotRepacked: break;
    }
    return FileOutcome::kNotStamped;
  }

 public:
  // After a stop the user is told, even into output that is gone.
  void stopped() {
    con_.on_write_failure(nullptr);
    show(con_, msg::kStopped);
    con_.flush();
  }

 private:
  Host& host_;
  FileSystem& fs_;
  Console& con_;
  Heap heap_;
  OptionSet options_;  // as the configuration and the switches leave it
  // Archive handling may be switched off by an archive whose failure would
  // come again with every other one.
  bool archives_enabled_ = true;
  StampLines lines_;
  ArchiverLocations archivers_;
  bool archivers_searched_ = false;
  std::string config_name_ = kDefaultConfigName;
  bool config_found_ = true;
  std::vector<std::string> missing_configs_;  // @ files that were not there
  std::string dir_;
  ExitLevel exit_level_ = ExitLevel::kOk;
  OutcomeCounts counts_;  // loose files, and the members of archives
  uint64_t archives_ = 0;
  bool line_open_ = false;  // "nothing found" was written and no line end has followed
  // Two files a module, the one read and the one stamped.
  FileIdSet handled_;
  FileIdSet walked_;  // the folders of one tree
  BackupsMade backups_made_;  // a folder's single backup replaces only these
};

}  // namespace

int run_plix(Host& real_host, const std::vector<std::string>& params) {
  // A dry run works on a file system that keeps every change to itself.
  const bool dry_run = read_command_line(params).asks(OptionId::kDryRun);
  std::optional<DryRunFileSystem> kept;
  if (dry_run) kept.emplace(real_host.fs);
  Host host{dry_run ? static_cast<FileSystem&>(*kept) : real_host.fs, real_host.process, real_host.console,
            real_host.errors, real_host.heap_growth_limit};
  MainBlock main_block(host);
  int level = 0;
  try {
    level = static_cast<int>(main_block.run(params));
  } catch (const EndRun& end) {
    const int signal = stop_requested();
    if (signal != 0 && end.level == stop_level(signal)) main_block.stopped();
    level = end.level;
  }
  // Also after a run that ended early: what it did is told.
  main_block.write_summary();
  return level;
}

}  // namespace plix
