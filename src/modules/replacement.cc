#include "modules/replacement.h"

#include <string>

#include "core/end_run.h"
#include "core/file_io.h"
#include "core/options.h"
#include "modules/messages.h"
#include "platform/interruption.h"

namespace plix {

namespace msg = module_messages;

namespace {

// Backups of members of an unpacked archive go beside the work directory.
std::string backup_dir(std::string dir) {
  const std::string work_dir = std::string(kArchiveWorkDir) + "\\";
  const size_t at = dir.find(work_dir);
  if (at != std::string::npos) dir.erase(at, work_dir.size());
  return dir;
}

// Makes the backup name free for the module. False (with the messages) when
// no backup can be kept: the name is a directory, or an old backup there
// cannot be deleted.
bool free_backup_name(ModuleJob& job, const std::string& backup) {
  FileSystem& fs = job.fs;
  Console& con = job.con;
  if (fs.find(backup, kMaskEverything).empty()) return true;
  const bool directory = !fs.find(backup + "\\*.*", kMaskEverything).empty();
  if (!directory && fs.remove(backup) == 0) return true;
  show(con, directory ? msg::kNoBackupDirectory : msg::kNoBackupFile);
  show(con, msg::kNoBackupKept);
  if (directory) show(con, msg::kMaybeDirectory);
  show(con, msg::kNoBackupEnd);
  return false;
}

bool is_read_only(FileSystem& fs, const std::string& path) {
  uint8_t attr = 0;
  return fs.get_attributes(path, &attr) == 0 && (attr & kAttrReadOnly) != 0;
}

}  // namespace

bool finish_module(ModuleJob& job) {
  CurrentFile& file = job.file;
  uint64_t written = 0;
  if (job.fs.tell(file.work, &written) != 0) return false;
  for (;;) {
    // A long copy gives way to a request to stop: the work file goes, the
    // module stays as it was.
    if (const int signal = stop_requested()) end_run(stop_level(signal));
    size_t got = 0;
    const size_t block = block_to_boundary(written, TransferBuffer::kSize);
    if (job.fs.read(file.module, job.buffer.data, block, &got) != 0) return false;
    if (got == 0) break;
    if (!write_exact(job.fs, file.work, job.buffer.data, got)) return false;
    written += got;
  }
  // The copy must have reached the module's end: a module that shrank while
  // it was read must not be replaced by what was read of it.
  uint64_t at = 0;
  uint64_t size = 0;
  if (job.fs.tell(file.module, &at) != 0 || job.fs.size(file.module, &size) != 0 || at != size) return false;
  return replace_module(job);
}

// At every instant the module's name holds either its whole old bytes or the
// whole stamped ones, and a backup that exists is whole: the work file is on
// stable storage before the module is given up, and it takes the module's
// name in one atomic rename over it (the backup being a second name of the
// old module). Where that cannot be done the module is kept as it was and
// false sends the file through the failure path.
bool replace_module(ModuleJob& job) {
  FileSystem& fs = job.fs;
  CurrentFile& file = job.file;
  if (file.saved_time_valid) fs.set_time(file.work, file.saved_time);
  // Before the flush, so that one sync takes the file whole; take_place()
  // makes up for what fails here.
  if (file.module != kNoHandle) fs.take_owner_of(file.work, file.module);
  int error = fs.flush(file.work);
  if (fs.close(file.work) != 0) error = error != 0 ? error : kDosWriteFault;
  file.work = kNoHandle;
  if (file.module != kNoHandle) fs.close(file.module);
  file.module = kNoHandle;
  if (error != 0) return false;

  const std::string module = file.module_path();
  const std::string work = file.work_path();
  const std::string target = file.dir + file.name + file.ext;
  // A module of another owner that this process may not write is not given
  // up, not even for a backup, and no old backup goes for it.
  bool writable = false;
  if (fs.may_write(module, &writable) != 0 || !writable) return false;

  std::string backup;
  if (job.options.per_file_backups) {
    backup = backup_dir(file.dir) + file.name + ".bak";
  } else if (job.options.single_backup) {
    backup = backup_dir(file.dir) + "plixmod.bak";
  }
  const bool keep_backup = !backup.empty() && free_backup_name(job, backup);

  if (file.ext == file.disk_ext) {
    bool linked = false;
    bool moved = false;
    if (keep_backup) {
      linked = fs.link(module, backup) == 0;
      // A host without second names: the module moves to its backup name.
      if (!linked && fs.rename(module, backup) != 0) return false;
      moved = !linked;
    } else if (is_read_only(fs, module)) {
      return false;  // a read-only module cannot be deleted
    }
    if (fs.take_place(work, target, moved ? backup : module) != 0) {
      if (linked) fs.remove(backup);
      if (moved) fs.rename(backup, module);
      return false;
    }
  } else {
    // A new extension: the stamped module appears under its new name before
    // the old one goes.
    if (!keep_backup && is_read_only(fs, module)) return false;
    if (fs.take_place(work, target, module) != 0) return false;
    const int gone = keep_backup ? fs.rename(module, backup) : fs.remove(module);
    if (gone != 0) {
      fs.rename(target, work);
      return false;
    }
  }

  // Marked for the next backup, where the host keeps such a mark.
  uint8_t attr = 0;
  if (fs.keeps_archive_attribute() && fs.get_attributes(target, &attr) == 0) {
    fs.set_attributes(target, attr | kAttrArchive);
  }
  return true;
}

}  // namespace plix
