#include "modules/replacement.h"

#include <string>
#include <vector>

#include "core/end_run.h"
#include "core/file_io.h"
#include "core/options.h"
#include "dos/dos_names.h"
#include "modules/messages.h"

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

bool is_read_only(FileSystem& fs, const std::string& path) {
  uint8_t attr = 0;
  return fs.get_attributes(path, &attr) == 0 && (attr & kAttrReadOnly) != 0;
}

}  // namespace

std::string backup_name(std::string_view stem, unsigned n) {
  std::string name(stem);
  if (n == 0) return name.append(".BAK");
  return name.append(n < 10 ? ".BA" : ".B").append(std::to_string(n));
}

BackupName backup_name_for(FileSystem& fs, std::string_view dir, std::string_view stem, BackupsMade* own,
                           bool make_way) {
  for (unsigned n = 0; n < kBackupNames; ++n) {
    const std::string path = std::string(dir) + backup_name(stem, n);
    const std::vector<DirEntry> found = fs.find(path, kMaskEverything);
    if (found.empty()) return {path, n == 0};
    const DirEntry& entry = found.front();
    if (own == nullptr || (entry.attr & kAttrDirectory) != 0 || !own->contains(entry.id)) continue;
    if (!make_way) return {path, n == 0};
    // This run's own backup, read-only when its module was.
    if ((entry.attr & kAttrReadOnly) != 0) fs.set_attributes(path, entry.attr & ~kAttrReadOnly);
    if (fs.remove(path) == 0) {
      own->forget(entry.id);
      return {path, n == 0};
    }
    fs.set_attributes(path, entry.attr);
  }
  return {};
}

void note_backup(FileSystem& fs, Console& con, std::string_view dir, const BackupName& backup,
                 std::string_view spelling, BackupsMade* own, bool tell_first) {
  if (!spelling.empty()) fs.respell(backup.path, spelling);
  FileId id;
  if (own != nullptr && fs.identify(backup.path, &id) == 0) own->add(id);
  if (backup.first && !tell_first) return;
  const std::string name = backup.path.substr(dir.size());
  const std::string host = fs.host_spelling(backup.path);
  if (host.empty() || dos_upper(host) == name) {
    show(con, msg::kBackupKept, {text_arg(name)});
  } else {
    show(con, msg::kBackupKeptLong, {text_arg(name), host_name_arg(host)});
  }
}

void tell_no_backup_name(Console& con, std::string_view stem) {
  show(con, msg::kNoBackupFile);
  show(con, msg::kNoBackupName, {text_arg(backup_name(stem, 0)), text_arg(backup_name(stem, kBackupNames - 1))});
  show(con, msg::kNoBackupEnd);
}

bool finish_module(ModuleJob& job) {
  CurrentFile& file = job.file;
  uint64_t written = 0;
  if (job.fs.tell(file.work, &written) != 0) return false;
  for (;;) {
    // A long copy gives way to a request to stop: the work file goes, the
    // module stays as it was.
    stop_if_asked();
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
  if (job.fs.tell(file.module, &at) != 0 || job.fs.size(file.module, &size) != 0 || at != size) {
    note_why(file, msg::kWhyChanged, file.name + file.disk_ext);
    return false;
  }
  return replace_module(job);
}

namespace {

// The work file with the module's time, owner and mode, on stable storage
// and closed, and the module closed: false when the work file could not be
// written whole.
bool close_on_stable_storage(FileSystem& fs, CurrentFile& file) {
  if (file.saved_time_valid) fs.set_time(file.work, file.saved_time);
  // Before the flush, so that one sync takes the file whole; take_place()
  // makes up for what fails here.
  if (file.module != kNoHandle) fs.take_owner_of(file.work, file.module);
  int error = fs.flush(file.work);
  if (fs.close(file.work) != 0) error = error != 0 ? error : kDosWriteFault;
  file.work = kNoHandle;
  if (file.module != kNoHandle) fs.close(file.module);
  file.module = kNoHandle;
  return error == 0;
}

// Marked for the next backup, where the host keeps such a mark.
void mark_for_backup(FileSystem& fs, const std::string& path) {
  uint8_t attr = 0;
  if (fs.keeps_archive_attribute() && fs.get_attributes(path, &attr) == 0) {
    fs.set_attributes(path, attr | kAttrArchive);
  }
}

}  // namespace

// At every instant the module's name holds either its whole old bytes or the
// whole stamped ones, and a backup that exists is whole: the work file is on
// stable storage before the module is given up, and it takes the module's
// name in one atomic rename over it (the backup being a second name of the
// old module). Where that cannot be done the module is kept as it was and
// false sends the file through the failure path, with the cause noted.
bool replace_module(ModuleJob& job) {
  FileSystem& fs = job.fs;
  CurrentFile& file = job.file;
  if (!close_on_stable_storage(fs, file)) return false;

  const std::string module = file.module_path();
  const std::string work = file.work_path();
  const std::string target = file.dir + file.name + file.ext;
  const std::string shown = file.name + file.disk_ext;
  auto refused = [&file](const Message& why, std::string_view arg, int error = 0) {
    note_why(file, why, arg, error);
    return false;
  };
  // A module of another owner that this process may not write is not given
  // up, not even for a backup, and no old backup goes for it.
  bool writable = false;
  if (fs.may_write(module, &writable) != 0 || !writable) return refused(msg::kWhyOthers, shown);

  // A module's backup goes beside the archive work directory when the
  // module lies in one; a per-file one replaces nothing.
  const bool per_file = job.backups.kind == BackupPolicy::Kind::kPerFile;
  const bool keep_backup = job.backups.kind != BackupPolicy::Kind::kNone;
  const std::string dir = backup_dir(file.dir);
  const std::string_view stem = per_file ? std::string_view(file.name) : kSingleBackupStem;
  BackupsMade* own = per_file ? nullptr : job.backups.made;
  BackupName backup;
  if (keep_backup) {
    backup = backup_name_for(fs, dir, stem, own, true);
    if (backup.path.empty()) {
      tell_no_backup_name(job.con, stem);
      return false;
    }
  }

  const std::string backup_shown = backup.path.substr(std::min(dir.size(), backup.path.size()));
  if (file.ext == file.disk_ext) {
    bool linked = false;
    bool moved = false;
    if (keep_backup) {
      linked = fs.link(module, backup.path) == 0;
      // A host without second names: the module moves to its backup name.
      if (!linked) {
        if (const int failed = fs.rename(module, backup.path)) return refused(msg::kWhyNoBackup, backup_shown, failed);
      }
      moved = !linked;
    } else if (is_read_only(fs, module)) {
      return refused(msg::kWhyReadOnly, shown);  // a read-only module cannot be deleted
    }
    if (const int failed = fs.take_place(work, target, moved ? backup.path : module)) {
      if (linked) fs.remove(backup.path);
      if (moved) fs.rename(backup.path, module);
      return refused(msg::kWhyNotInPlace, shown, failed);
    }
  } else {
    // A new extension: the stamped module appears under its new name before
    // the old one goes.
    if (!keep_backup && is_read_only(fs, module)) return refused(msg::kWhyReadOnly, shown);
    if (const int failed = fs.take_place(work, target, module)) return refused(msg::kWhyNotInPlace, shown, failed);
    const int gone = keep_backup ? fs.rename(module, backup.path) : fs.remove(module);
    if (gone != 0) {
      fs.rename(target, work);
      return keep_backup ? refused(msg::kWhyNoBackup, backup_shown, gone) : refused(msg::kWhyNotDeleted, shown, gone);
    }
  }
  // A per-file backup takes the letter case the stamped module kept.
  if (keep_backup) {
    note_backup(fs, job.con, dir, backup, per_file ? fs.host_spelling(target) : "", own, job.options.dry_run);
  }

  mark_for_backup(fs, target);
  return true;
}

}  // namespace plix
