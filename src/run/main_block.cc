#include "run/main_block.h"

#include <string>
#include <vector>

#include "modules/module_job.h"
#include "modules/recognition.h"
#include "platform/dos_names.h"
#include "platform/end_run.h"
#include "platform/heap.h"
#include "run/command_line.h"
#include "run/config.h"
#include "run/messages.h"
#include "run/options.h"
#include "run/program_search.h"
#include "run/stamp_lines.h"

namespace plix {

namespace msg = run_messages;

namespace {

constexpr uint64_t kMinimumSize = 8192;
constexpr size_t kListThreshold = 70000;
constexpr size_t kListNodeSize = 13 + 4;

constexpr const char* kModuleExtensions = ".MOD.S3M.669.MTM.XM.DMF.ULT";
constexpr const char* kArchiveExtensions = ".ZIP.ARJ.RAR.LZH.UC2.LHA";
constexpr const char* kUnpackerExtensions = ".SQZ.ZOO.PAK.ARC.HYP";

// A leading part of a listed extension counts; the empty one never does.
bool in_list(const std::string& ext, const char* list) {
  return !ext.empty() && std::string_view(list).find(ext) != std::string_view::npos;
}

class MainBlock {
 public:
  explicit MainBlock(Host& host) : host_(host), fs_(host.fs), con_(host.console) {}

  int run(const std::vector<std::string>& params) {
    write_banner();
    if (params.empty()) {
      write_usage();
      return 255;
    }
    find_alternative_config(params);
    read_configuration(fs_, con_, host_.process.path_variable(), config_name_, config_found_, &options_, &lines_,
                       &heap_);
    apply_switches(params, &options_);
    find_archivers();
    write_notices();

    const NameParts file_spec = split_name(dos_upper(choose_file_spec(params)));
    dir_ = file_spec.dir;
    const std::string ext = file_spec.ext.empty() ? ".*" : file_spec.ext;
    const std::string pattern = dir_ + file_spec.name + ext;
    if (pattern.find_first_of("*?") != std::string::npos) clear_archive_attributes();
    const std::vector<std::string> list = build_list(pattern);
    if (list.empty()) {
      con_.set_color(kLightRed);
      con_.write(msg::kM2);
      exit_level_ = 2;
    }
    write_memory_figures();
    TransferBuffer buffer;
    buffer.data = heap_.allocate(TransferBuffer::kSize);
    write_memory_figures();
    if (buffer.data == nullptr) {
      con_.set_color(kLightRed);
      con_.write("\n");
      con_.write(msg::kM1);
      con_.write("\n");
      return kDosNotEnoughMemory;
    }
    process_list(list, buffer);
    heap_.release(buffer.data, TransferBuffer::kSize);
    con_.set_color(kLightGrey);
    con_.write("\n");
    if (options_.diagnostics) {
      write_number(con_, exit_level_, 0);
      con_.write("\n");
    }
    return exit_level_;
  }

 private:
  void write_banner() {
    con_.write("\n");
    con_.set_color(kWhite);
    con_.write(msg::kBannerTitle);
    con_.write("\n");
    con_.set_color(kLightCyan);
    con_.write(msg::kBannerCredit);
    con_.set_color(kLightRed);
    con_.write(msg::kBannerRemark);
    con_.write("\n");
    con_.set_color(kCyan);
    con_.write(msg::kBannerContact);
    con_.write("\n");
  }

  void write_usage() {
    con_.set_color(kGreen);
    con_.write("\n");
    con_.write(msg::kUsage);
    con_.write("\n\n");
    con_.set_color(kLightCyan);
    con_.write(msg::kUsageHeading);
    con_.write("\n");
    con_.set_color(kCyan);
    for (const char* line : msg::kUsageLines) {
      con_.write(line);
      con_.write("\n");
    }
    con_.set_color(kLightGrey);
    con_.write("\n");
  }

  // A missing @ file is never made good by a later one that exists.
  void find_alternative_config(const std::vector<std::string>& params) {
    for (const std::string& param : params) {
      if (param.empty() || param[0] != '@') continue;
      config_name_ = dos_upper(cut(param.substr(1), 80));
      if (!fs_.find(config_name_, kMaskFiles).empty()) return;
      config_found_ = false;
    }
  }

  void find_archivers() {
    const std::string path = host_.process.path_variable();
    for (size_t a = 0; a < kArchiverCount; ++a) {
      ArchiverLocation& location = archivers_[a];
      location.found =
          find_program(fs_, kArchiverPrograms[a], options_.archiver_dir, path, &location.prefix, kDirMax);
    }
  }

  void write_notices() {
    con_.set_color(kGreen);
    if (options_.per_file_backups) {
      con_.write("\n");
      con_.write(msg::kN1);
      con_.write("\n");
    }
    if (options_.single_backup) {
      con_.write("\n");
      con_.write(msg::kN2);
      con_.write("\n");
    }
    if (!options_.mod_signature_required) {
      con_.write("\n");
      con_.set_color(kWhite);
      con_.write(msg::kN3);
      con_.set_color(kLightGrey);
      con_.write("\n");
      con_.pause(2000);
    }
  }

  // Clears the archive attribute of every normal file of the directory.
  void clear_archive_attributes() {
    for (const DirEntry& entry : fs_.find(dir_ + "*.*", kMaskNormal)) {
      const std::string path = dir_ + entry.name;
      uint8_t attr = 0;
      if (fs_.get_attributes(path, &attr) == 0) fs_.set_attributes(path, attr & 0x1F);
    }
  }

  bool passes_type_filter(const std::string& ext) const {
    if (!options_.modules_only || in_list(ext, kModuleExtensions)) return true;
    if (!options_.archives_enabled) return false;
    return in_list(ext, kArchiveExtensions) ||
           (options_.unpacker == kUnpackGus && options_.packer != kPackSame && in_list(ext, kUnpackerExtensions));
  }

  std::vector<std::string> build_list(const std::string& pattern) {
    const std::vector<DirEntry> entries = fs_.find(pattern, kMaskNormal);
    write_memory_figures();
    std::vector<std::string> list;
    for (const DirEntry& entry : entries) {
      const NameParts parts = split_name(entry.name);
      if (!passes_type_filter(parts.ext)) continue;
      if (entry.size <= kMinimumSize) continue;
      if (parts.ext == ".BAK") continue;
      if (entry.name == kArchiveWorkDir) continue;
      // A work file left by an interrupted run is never taken for a module:
      // stamping it would truncate it under its own reading.
      if (entry.name == kWorkFileName) continue;
      if (heap_.largest_free() < kListThreshold) {
        con_.write("\n");
        con_.set_color(kLightRed);
        con_.write(msg::kM1);
        con_.write("\n\n");
        break;
      }
      heap_.allocate(kListNodeSize);
      list.push_back(entry.name);
    }
    return list;
  }

  void write_memory_figures() {
    if (!options_.diagnostics) return;
    write_number(con_, heap_.total_free(), 8);
    write_number(con_, heap_.largest_free(), 8);
    con_.write("\n");
  }

  // The list is walked from its head, the last entry found coming first.
  void process_list(const std::vector<std::string>& list, TransferBuffer& buffer) {
    CurrentFile file;
    ModuleJob job{fs_, con_, options_, lines_, buffer, file, exit_level_};
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      con_.write("\n");
      con_.set_color(kWhite);
      file.handled = false;
      const NameParts parts = split_name(*it);
      file.dir = dir_;
      file.name = parts.name;
      file.ext = parts.ext;
      recognize_module(job);
      if (!file.handled) {
        if (file.module != kNoHandle) fs_.close(file.module);
        file.module = kNoHandle;
        con_.set_color(kLightRed);
        con_.write(msg::kM3);
        con_.write("\n");
        con_.pause(300);
      } else if (file.ok == 1) {
        con_.write(msg::kM4);
        con_.write("\n");
      }
      con_.write("\n");
    }
  }

  Host& host_;
  FileSystem& fs_;
  Console& con_;
  Heap heap_;
  OptionSet options_;
  StampLines lines_;
  ArchiverLocations archivers_;
  std::string config_name_ = "PLIX.CFG";
  bool config_found_ = true;
  std::string dir_;
  uint8_t exit_level_ = 0;
};

}  // namespace

int run_plix(Host& host, const std::vector<std::string>& params) {
  MainBlock main_block(host);
  try {
    return main_block.run(params);
  } catch (const EndRun& end) {
    return end.level;
  }
}

}  // namespace plix
