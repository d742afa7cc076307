// What module handling works on: the transfer buffer, the current-file state,
// the run's settings (read only) and the file's backup policy, handed to
// recognition and to every stamper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/message.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "dos/work_names.h"

namespace plix {

struct OptionSet;
class StampLines;

// The one block through which all module reading, in-place stamping and
// block copying goes (indexes 0 to 65,534).
struct TransferBuffer {
  static constexpr size_t kSize = 65535;
  uint8_t* data = nullptr;
};

// Reused for every file. Dir is empty or ends with a separator; Name and Ext
// are upper case; Ext may be changed by the extension check, disk_ext keeps
// the extension the module has on disk.
struct CurrentFile {
  std::string dir;
  std::string name;
  std::string ext;
  std::string disk_ext;
  std::string long_name;  // the host name behind an alias, or empty
  Handle module = kNoHandle;
  Handle work = kNoHandle;
  bool work_created = false;
  int work_error = 0;  // why the work file could not be made (kDosFileExists: its name is taken)
  size_t first_read = 0;
  uint32_t saved_time = 0;
  bool saved_time_valid = false;
  // Why the module is not stamped, told behind the failure path's lines:
  // the first cause a step found (with the text it names), and the first
  // error of the host on the module or the work file.
  const Message* why = nullptr;
  std::string why_arg;
  int why_error = 0;  // the host's error the cause names, if any
  int io_error = 0;
  bool io_error_writing = false;

  std::string module_path() const { return dir + name + disk_ext; }
  std::string work_path() const { return dir + kWorkFileName; }
};

// The single backups this run made, by the file each holds: the single
// backup of a folder holds its last module, but it replaces no file that
// this run did not make.
class BackupsMade {
 public:
  void add(const FileId& id) { ids_.insert(id); }
  bool contains(const FileId& id) const { return ids_.count(id) != 0; }
  void forget(const FileId& id) { ids_.erase(id); }

 private:
  struct Hash {
    size_t operator()(const FileId& id) const {
      return std::hash<uint64_t>()(id.device * 0x9E3779B97F4A7C15ULL ^ id.inode);
    }
  };
  std::unordered_set<FileId, Hash> ids_;  // about one a folder: one replaced is forgotten
};

// What becomes of the module's old bytes once it is stamped: they go, they
// become a backup of its own name, or the folder's single backup, which
// replaces only a single backup this run made (those in `made`, kept for
// the whole run; none: it replaces nothing). The main block gives a loose
// file the policy of the options; an archive's members get none.
struct BackupPolicy {
  enum class Kind : uint8_t { kNone, kPerFile, kSingle };
  Kind kind = Kind::kNone;
  BackupsMade* made = nullptr;
};

struct ModuleJob {
  FileSystem& fs;
  Console& con;
  const OptionSet& options;
  const StampLines& lines;
  TransferBuffer& buffer;
  CurrentFile& file;
  BackupPolicy backups = {};
};

// Creates the work file beside the module, always as a new file, and marks
// it made, so that the failure path removes it. False when it cannot be
// made; whatever already has its name is left as it is.
bool create_work_file(ModuleJob& job);

// The cause of a module not stamped, unless one was found before.
void note_why(CurrentFile& file, const Message& why, std::string_view arg = {}, int error = 0);

}  // namespace plix
