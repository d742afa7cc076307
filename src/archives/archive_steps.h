// The steps of archive processing, one object for one archive: the checks
// before anything is touched and the unpacking (archive_processing.cc),
// the members (archive_members.cc), and the repacking, the old archive's
// end and the way back (archive_repacking.cc). Only archive processing's
// own files include this.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archives/archive_processing.h"
#include "archives/messages.h"
#include "core/end_run.h"
#include "core/message.h"
#include "core/module_job.h"
#include "core/options.h"
#include "dos/work_names.h"
#include "modules/file_lists.h"
#include "platform/file_system.h"

namespace plix {

// The program an archive of this kind needs, and the packer a setting names.
Archiver needed_program(ArchiverKind kind);
Archiver packer_program(uint8_t packer);

// Empties and removes the archive work directory `work` with everything
// below it; the first error. Nothing is touched in a work directory that
// is no directory of this user's own: a link there may lead to any folder.
int remove_work_tree(FileSystem& fs, const std::string& work);

// A folder of the unpacked archive: its DOS path (from the archive's
// folder on, ending with a separator) and its path inside the archive as
// the host spells it ("" at the top, else ending with '/').
struct MemberFolder {
  std::string dir;
  std::string inside;
};

class ArchiveProcessing {
 public:
  explicit ArchiveProcessing(ArchiveJob& job)
      : job_(job),
        fs_(job.archiver.fs),
        con_(job.archiver.con),
        options_(job.archiver.options),
        file_(job.module.file),
        entry_ext_(file_.ext),
        backups_(job.module.backups) {}

  // The member list goes on every way out.
  ~ArchiveProcessing() {
    for (uint8_t* node : nodes_) job_.heap.release(node, kListNodeSize);
  }
  ArchiveProcessing(const ArchiveProcessing&) = delete;
  ArchiveProcessing& operator=(const ArchiveProcessing&) = delete;

  ArchiveResult run();

 private:
  ArchiveResult work_on_the_copy();

  std::string archive_path(std::string_view ext) const { return file_.dir + file_.name + std::string(ext); }
  std::string copy_path() const { return file_.dir + kArchiveCopyName; }
  // The work directory and the record lie beside the archive, so that each
  // folder's archives have their own.
  std::string work_dir() const { return file_.dir + kArchiveWorkDir; }
  std::string record_path() const { return file_.dir + kArchiveRecordName; }

  ArchiveResult not_processed();
  // Restored with no member changed: as it was, or already stamped.
  ArchiveResult restored();

  // The archiver check: this archive is given up when its own program is
  // missing, or nothing could pack it again (SAME and no packer for its
  // extension); every later one too when GUS or the configured packer is
  // missing, which no later archive can mend.
  bool archivers_found();

  // No free tool writes RAR, and this system's RAR.EXE only unpacks: under
  // SAME a RAR archive is left as it is, and the archives after it go on.
  bool packs_again();

  // A DOS command line is split at blanks: a directory or comment file
  // whose path holds one would reach the archiver as other words.
  bool fits_command_lines();

  // A copy left by an earlier run may be the only one of its archive: it
  // is never deleted to make room. Nothing else may have the name either,
  // a link or a pipe that the search does not show included.
  bool copy_name_free() { return work_name_free_at(copy_path(), archive_messages::kCopyInTheWay); }

  // The record is made by the unpacker as a new file: nothing may have its
  // name, and nothing left there is ever read as this archive's.
  bool record_name_free() { return work_name_free_at(record_path(), archive_messages::kRecordInTheWay); }

  bool work_name_free_at(const std::string& path, const Message& in_the_way);

  // The work directory is cleared and used only where it is a directory of
  // this user's own, one this run makes or one such already there.
  bool work_dir_own();

  // The conversion check: a conversion never writes over an archive of the target's name.
  bool may_convert();

  // The backup the old archive becomes: named after it, or the folder's
  // single backup, which may replace only one this run made.
  bool keeps_backup() const { return backups_.kind != BackupPolicy::Kind::kNone; }
  bool per_file_backup() const { return backups_.kind == BackupPolicy::Kind::kPerFile; }
  std::string_view backup_stem() const { return per_file_backup() ? std::string_view(file_.name) : kSingleBackupStem; }
  BackupsMade* own_backups() const { return per_file_backup() ? nullptr : backups_.made; }

  // A backup that cannot be kept is known before anything is touched.
  bool backup_name_free();

  // Whatever an earlier run left in the work directory goes, folders
  // and all; not in a dry run, which changes nothing that was there.
  bool clear_work_dir();

  // The work directory is made anew.
  bool make_work_dir();

  // The archive, its date and time kept, becomes the copy.
  void move_archive_aside();

  // The archive's bytes from `h` into a new file of the copy's name, through
  // the transfer buffer; a copy that cannot be made whole goes again.
  int copy_archive(Handle h);

  // The unpacking. A request to stop while the unpacker ran was passed on to it: the
  // archive comes back, and the run stops.
  bool unpack();

  // An archiver failed badly: the archive comes back, and the run ends.
  [[noreturn]] void end_after_severe_error(const Message& what, const Message& terminated, ExitLevel level);

  bool work_dir_empty();

  // Every folder of the unpacked archive, the top first, each before the
  // folders in it, in the order found. Links are never reported, so none
  // is followed.
  void find_member_folders();

  // A name as the host spells it.
  std::string host_name(const std::string& path, const DirEntry& entry);

  // A member of the work file's name would be taken for a work file (and
  // every module beside it refused): such an archive is left as it was.
  bool work_name_free();

  // The members to stamp, folder by folder as a tree walk takes them,
  // each folder's in the reverse of the order found.
  void collect_members();

  // The members through module recognition, as the main loop does it; members
  // never get backups. True when one was stamped: a member refused or
  // already stamped changes nothing.
  bool stamp_members();

  // Every file of the unpacked archive loses its attributes before the
  // packing: the new archive holds no member read-only, hidden or marked
  // for backup.
  void clear_work_attributes();

  // The repacking: a partial archive is deleted under its old name and, in a
  // conversion, under the target's, which was free before.
  bool repack();

  void remove_partial_archive();

  // The old archive's end: the copy's attributes go first, so that a read-only archive can
  // be renamed to its backup or deleted. A copy that finds no backup name
  // (taken since the check) stays as it is: it is the old archive.
  void dispose_of_copy();

  // In a dry run, in place of the repacking and what follows it: no packer
  // runs, and what it and the steps after it would leave is kept by the file
  // system of the dry run: the old archive its backup or gone, a new one
  // under the new extension. The copy, the record and the work directory
  // go, as nothing was there before them.
  ArchiveResult pretend_repack();

  // Whether the work directory holds any file or folder.
  bool work_dir_holds_anything();

  // The work directory goes with everything in it; one that a dry run
  // found there (empty) is only emptied.
  int clear_work_tree();

  // The work directory goes after every packer, PKZIP's too (which
  // leaves the folders it took the files from), and so does the record.
  // The new archive is in place: what cannot be cleared stops further
  // archives only.
  void remove_work_dir();

  // The record is the unpacker's, made anew for this archive; there is
  // none where the unpacker kept nothing.
  void remove_record();

  // The new archive has the old one's permissions, owner and group, as a
  // stamped module has its module's: a private archive stays private, also
  // when converted. What the host refuses is no failure.
  void give_old_owner_and_mode();

  // What is left in the work directory once the archive is whole again
  // would be left before every later archive too.
  void work_dir_not_cleared();

  // The new archive has the old one's date and time.
  void date_new_archive();

  // The archive back under its own name, the work directory gone. When the
  // archive cannot be renamed back the run ends: it must not be left
  // behind. What cannot be cleared once it is back stops further archives.
  // In a dry run the archive never left: its copy goes, and a work
  // directory that was there before stays.
  void restore();

  ArchiveJob& job_;
  FileSystem& fs_;
  Console& con_;
  const OptionSet& options_;
  CurrentFile& file_;
  const std::string entry_ext_;
  const BackupPolicy backups_;  // the archive's own
  std::string spelling_;
  uint32_t time_ = 0;
  bool time_kept_ = false;
  bool copy_aside_ = false;      // the archive is PLIXARC.$$$ (a copy of it, in a dry run) and nothing new exists
  bool repacked_ = false;        // the new archive is in place
  bool work_dir_found_ = false;  // a dry run found the (empty) work directory there
  std::vector<MemberFolder> folders_;   // kept while the members are walked: they name their folders here
  std::vector<ListedFile> members_;  // in the order they are stamped
  std::vector<uint8_t*> nodes_;
  ArchiveResult result_;
  bool members_already_stamped_ = false;
};

}  // namespace plix
