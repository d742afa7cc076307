/*
 * Packs the work directory again and settles what becomes of the old archive, or brings everything
 * back. After a good pack the new archive takes owner and mode from the copy, the copy becomes a
 * backup or is deleted, and the new archive gets the old time. After a failed one the partial
 * archive goes first and restore() renames the copy back. A dry run takes pretend_repack instead,
 * which plays the same end through the file system without running a packer. entry_ext_ keeps
 * naming the old archive, while file_.ext names the new one once it exists.
 */
#include "archives/archive_steps.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/end_run.h"
#include "core/extension_lists.h"
#include "dos/dos_names.h"
#include "modules/recognition.h"
#include "modules/replacement.h"

namespace plix {

namespace msg = archive_messages;

bool ArchiveProcessing::repack() {
  show(con_, msg::kRepacking);
  show(con_, msg::kEmptyLine);
  std::string ext = entry_ext_;
  // ext goes in as the old extension and may come back changed; the search below looks for the
  // archive under what comes back.
  StepResult result = pack_step(job_.archiver, file_.dir, file_.name, &ext);
  // A pack that leaves no archive behind is no success.
  if (result.run == ArchiverRun::kSuccess && fs_.find(archive_path(ext), kMaskFiles).empty()) {
    // Sends the result down the failure path below, as a light error that also stops later
    // archives.
    result = {ArchiverRun::kLight, true};
  }
  result_.no_more_archives = result_.no_more_archives || result.no_more_archives;
  if (result.run == ArchiverRun::kSuccess) {
    file_.ext = ext;
    // The user's spelling first, so that a backup beside it follows it.
    if (!spelling_.empty()) fs_.respell(archive_path(ext), spelling_);
    return true;
  }
  // Must come before stop_if_asked and restore(): a partial archive under the old extension would
  // be in the way when the copy is renamed back.
  remove_partial_archive();
  // A request to stop while the packer ran was passed on to it.
  stop_if_asked();
  if (result.run == ArchiverRun::kLight) {
    show(con_, msg::kPackLight);
    show(con_, msg::kPackNoMore);
    restore();
    return false;
  }
  end_after_severe_error(msg::kPackSevere, msg::kPackTerminated, ExitLevel::kPackSevere);
}

void ArchiveProcessing::remove_partial_archive() {
  const ArchiverKind packer = pack_kind(options_, entry_ext_);
  // Without a conversion both extensions are the same, and the second search finds nothing once
  // the file is removed. An empty one is skipped, since the path would then be the bare file name.
  for (std::string_view ext : {std::string_view(entry_ext_), std::string_view(packed_extension(packer))}) {
    if (ext.empty()) continue;
    const std::string path = archive_path(ext);
    if (!fs_.find(path, kMaskFiles).empty()) fs_.remove(path);
  }
}

void ArchiveProcessing::dispose_of_copy() {
  fs_.set_attributes(copy_path(), 0);
  if (!keeps_backup()) {
    if (int error = fs_.remove(copy_path())) end_run_on_error(error);
    return;
  }
  const BackupName backup = backup_name_for(fs_, file_.dir, backup_stem(), own_backups(), true);
  // A failed rename does not end the run, unlike a failed deletion above. The backup is noted
  // after the rename has succeeded.
  if (backup.path.empty() || fs_.rename(copy_path(), backup.path) != 0) return;
  note_backup(fs_, con_, file_.dir, backup, per_file_backup() ? std::string_view(spelling_) : "", own_backups());
}

ArchiveResult ArchiveProcessing::pretend_repack() {
  show(con_, msg::kRepacking);
  show(con_, msg::kEmptyLine);
  const ArchiverKind packer = pack_kind(options_, entry_ext_);
  const Archiver program = packer_program(packer);
  if (program == kArchiverCount) {
    // As the pack step: nothing to pack with is a light error.
    result_.no_more_archives = true;
    show(con_, msg::kPackLight);
    show(con_, msg::kPackNoMore);
    restore();
    return not_processed();
  }
  const std::string ext = packed_extension(packer);
  // A dry run copied the archive and did not move it, so its end is played on its own path and the
  // copy is just deleted further down.
  const std::string old_archive = archive_path(entry_ext_);
  show(con_, msg::kDryPacked, {text_arg(kArchiverPrograms[program]), text_arg(file_.name + ext)});
  fs_.set_attributes(old_archive, 0);
  if (keeps_backup()) {
    const BackupName backup = backup_name_for(fs_, file_.dir, backup_stem(), own_backups(), true);
    if (!backup.path.empty() && fs_.rename(old_archive, backup.path) == 0) {
      note_backup(fs_, con_, file_.dir, backup, per_file_backup() ? std::string_view(spelling_) : "", own_backups(),
                  true);
    }
  } else {
    fs_.remove(old_archive);
  }
  Handle h = kNoHandle;
  // An empty file stands for the new archive. It is made after the old one has gone, because
  // without a conversion both have the same path.
  if (fs_.create(archive_path(ext), &h) == 0) fs_.close(h);
  if (!spelling_.empty()) fs_.respell(archive_path(ext), spelling_);
  file_.ext = ext;
  // Cleared before the copy is removed: the old archive has met its end by now, and run() must not
  // start a restore if the removal ends the run.
  copy_aside_ = false;
  if (int error = fs_.remove(copy_path())) end_run_on_error(error);
  remove_record();
  if (clear_work_tree() != 0) work_dir_not_cleared();
  show(con_, msg::kLineEnd);
  show(con_, msg::kArchiveDone);
  result_.outcome = ArchiveOutcome::kRepacked;
  return result_;
}

bool ArchiveProcessing::work_dir_holds_anything() {
  for (const DirEntry& entry : fs_.find(work_dir() + "\\*.*", kMaskEverything)) {
    if (entry.name != "." && entry.name != "..") return true;
  }
  return false;
}

int ArchiveProcessing::clear_work_tree() {
  if (!work_dir_found_) return remove_work_tree(fs_, work_dir());
  // Goes entry by entry so that the directory itself stays; the first error ends the clearing.
  for (const DirEntry& entry : fs_.find(work_dir() + "\\*.*", kMaskEverything)) {
    if (entry.name == "." || entry.name == "..") continue;
    const std::string path = work_dir() + "\\" + entry.name;
    if ((entry.attr & kAttrDirectory) != 0) {
      if (const int error = fs_.remove_tree(path)) return error;
      continue;
    }
    fs_.set_attributes(path, 0);
    if (const int error = fs_.remove(path)) return error;
  }
  return 0;
}

void ArchiveProcessing::remove_work_dir() {
  remove_record();
  if (remove_work_tree(fs_, work_dir()) != 0) {
    work_dir_not_cleared();
    return;
  }
  show(con_, msg::kLineEnd);
}

void ArchiveProcessing::remove_record() {
  if (!fs_.find(record_path(), kMaskFiles).empty()) fs_.remove(record_path());
}

void ArchiveProcessing::give_old_owner_and_mode() {
  Handle archive = kNoHandle;
  Handle copy = kNoHandle;
  // Both handles start as kNoHandle, so when an open fails or is skipped, the closing below
  // touches just what was opened.
  if (fs_.open_read(archive_path(file_.ext), &archive) == 0 && fs_.open_read(copy_path(), &copy) == 0) {
    fs_.take_owner_of(archive, copy);
  }
  if (copy != kNoHandle) fs_.close(copy);
  if (archive != kNoHandle) fs_.close(archive);
}

void ArchiveProcessing::work_dir_not_cleared() {
  show(con_, msg::kTempNotCleared);
  show(con_, msg::kNoMoreArchivesProcessed);
  show(con_, msg::kLineEnd);
  result_.no_more_archives = true;
}

void ArchiveProcessing::date_new_archive() {
  const std::string archive = archive_path(file_.ext);
  Handle h = kNoHandle;
  if (int error = fs_.open_read(archive, &h)) end_run_on_error(error);
  const int dated = time_kept_ ? fs_.set_time(h, time_) : 0;
  // Closed before either error is acted on, since ending the run first would skip the closing. The
  // dating error takes precedence.
  const int closed = fs_.close(h);
  if (dated != 0) end_run_on_error(dated);
  if (closed != 0) end_run_on_error(closed);
}

void ArchiveProcessing::restore() {
  const std::string archive = archive_path(entry_ext_);
  // Cleared first, because the calls below can end the run, and run() would otherwise restore a
  // second time.
  copy_aside_ = false;
  if (options_.dry_run) {
    if (int error = fs_.remove(copy_path())) end_run_on_error(error);
  } else {
    if (int error = fs_.rename(copy_path(), archive)) end_run_on_error(error);
    if (!spelling_.empty()) fs_.respell(archive, spelling_);
  }
  remove_record();
  if (clear_work_tree() != 0) work_dir_not_cleared();
}

}  // namespace plix
