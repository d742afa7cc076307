#include "archives/archive_processing.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "archives/messages.h"
#include "core/end_run.h"
#include "core/extension_lists.h"
#include "core/message.h"
#include "core/options.h"
#include "modules/file_lists.h"
#include "modules/recognition.h"
#include "modules/replacement.h"
#include "dos/dos_names.h"

namespace plix {

namespace msg = archive_messages;

namespace {

constexpr std::string_view kArchiveList = ".ZIP.ARJ.RAR.LZH.UC2.LHA.SQZ.ZOO.PAK.ARC.HYP";
// Archives inside the archive are never stamped; ".HYP" is not among them.
constexpr std::string_view kExclusionList = ".ZIP.ARJ.RAR.LZH.UC2.SQZ.ZOO.PAK.ARC.LHA";


// The program an archive of this kind needs, and the packer a setting names.
Archiver needed_program(ArchiverKind kind) {
  switch (kind) {
    case kKindArj: return kArj;
    case kKindZip: return kPkunzip;
    case kKindRar: return kRar;
    case kKindUc2: return kUc;
    case kKindLha: return kLha;
    case kKindGus:
    case kKindNone: break;
  }
  return kArchiverCount;
}

Archiver packer_program(uint8_t packer) {
  switch (packer) {
    case kPackArj: return kArj;
    case kPackZip: return kPkzip;
    case kPackRar: return kRar;
    case kPackUc2: return kUc;
    case kPackLha: return kLha;
    default: return kArchiverCount;
  }
}

bool has_blank(std::string_view text) { return text.find(' ') != std::string_view::npos; }

// Empties and removes the archive work directory `work` with everything
// below it; the first error. Nothing is touched in a work directory that
// is no directory of this user's own: a link there may lead to any folder.
int remove_work_tree(FileSystem& fs, const std::string& work) {
  if (const int error = fs.own_directory(work)) return error == kDosFileNotFound ? 0 : error;
  return fs.remove_tree(work);
}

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

  ArchiveResult run() {
    if (!archivers_found() || !packs_again() || !fits_command_lines() || !copy_name_free() ||
        !record_name_free() || !may_convert() || !backup_name_free() || !work_dir_own()) {
      return not_processed();
    }
    if (!clear_work_dir() || !make_work_dir()) return not_processed();
    // From here on, whatever ends the run (a request to stop, a member that
    // cannot be read) first brings the archive back under its own name, and
    // no work directory is left.
    try {
      move_archive_aside();
      return work_on_the_copy();
    } catch (const EndRun&) {
      if (copy_aside_) {
        restore();
      } else if (!repacked_) {
        clear_work_tree();
      }
      throw;
    }
  }

 private:
  ArchiveResult work_on_the_copy() {
    if (!unpack()) return not_processed();
    find_member_folders();
    if (!work_name_free()) return not_processed();
    collect_members();
    show(con_, msg::kStampingMembers);
    if (members_.empty()) {
      show(con_, msg::kNoModuleInArchive);
      show(con_, msg::kEmptyLine);
      // An archive is never replaced by an empty one.
      if (!options_.always_convert || work_dir_empty()) return restored();
    }
    show(con_, msg::kEmptyLine);
    const bool newly_stamped = stamp_members();
    clear_work_attributes();
    // Nothing new in it: the archive stays as it was, and so does its backup.
    if (!options_.always_convert && !newly_stamped) return restored();
    stop_if_asked();
    if (options_.dry_run) return pretend_repack();
    if (!repack()) return not_processed();
    // The new archive exists: the rest is finished even when a stop is asked.
    copy_aside_ = false;
    repacked_ = true;
    give_old_owner_and_mode();
    dispose_of_copy();
    remove_work_dir();
    date_new_archive();
    show(con_, msg::kArchiveDone);
    result_.outcome = ArchiveOutcome::kRepacked;
    return result_;
  }

  std::string archive_path(std::string_view ext) const { return file_.dir + file_.name + std::string(ext); }
  std::string copy_path() const { return file_.dir + kArchiveCopyName; }
  // The work directory and the record lie beside the archive, so that each
  // folder's archives have their own.
  std::string work_dir() const { return file_.dir + kArchiveWorkDir; }
  std::string record_path() const { return file_.dir + kArchiveRecordName; }

  ArchiveResult not_processed() {
    result_.outcome = ArchiveOutcome::kNotRepacked;
    return result_;
  }
  // Restored with no member changed: as it was, or already stamped.
  ArchiveResult restored() {
    restore();
    if (!members_already_stamped_) return not_processed();
    result_.outcome = ArchiveOutcome::kAlreadyStamped;
    return result_;
  }

  // 1: state 1 when the archive's own program is missing, or nothing could
  // pack it again (SAME and no packer for its extension); state 2 when GUS
  // or the configured packer is missing, which no later archive can mend.
  bool archivers_found() {
    int state = 0;
    // The programs missing, named after the messages.
    std::string missing;
    auto miss = [&](Archiver program) {
      if (missing.find(kArchiverPrograms[program]) != std::string::npos) return;
      missing.append(missing.empty() ? "" : ", ").append(kArchiverPrograms[program]);
    };
    const Archiver needed = needed_program(kind_of_extension(entry_ext_));
    if (needed != kArchiverCount && !job_.archiver.archivers[needed].found) {
      state = 1;
      miss(needed);
    }
    const bool no_packer = options_.packer == kPackSame && kind_of_extension(entry_ext_) == kKindNone;
    if (no_packer) state = 1;
    if (options_.unpacker == kUnpackGus && !job_.archiver.archivers[kGus].found) {
      state = 2;
      miss(kGus);
    }
    const Archiver packer = packer_program(options_.packer);
    if (packer != kArchiverCount && !job_.archiver.archivers[packer].found) {
      state = 2;
      miss(packer);
    }
    if (state == 0) return true;
    show(con_, msg::kArchiverMissing);
    show(con_, msg::kCheckSettings);
    if (state == 1) {
      show(con_, msg::kNotThisArchive);
    } else {
      show(con_, msg::kNoMoreArchives);
      show(con_, msg::kWithEveryArchive);
      result_.no_more_archives = true;
    }
    if (!missing.empty()) show(con_, msg::kWhichArchiverMissing, {text_arg(missing)});
    if (missing.empty() && no_packer) show(con_, msg::kNoPackerForKind, {text_arg(entry_ext_)});
    show(con_, msg::kEmptyLine);
    return false;
  }

  // No free tool writes RAR, and this system's RAR.EXE only unpacks: under
  // SAME a RAR archive is left as it is, and the archives after it go on.
  bool packs_again() {
    if (options_.packer != kPackSame || kind_of_extension(entry_ext_) != kKindRar) return true;
    show(con_, msg::kNoRarPacker);
    show(con_, msg::kConvertRar);
    show(con_, msg::kNotThisArchive);
    show(con_, msg::kEmptyLine);
    return false;
  }

  // A DOS command line is split at blanks: a directory or comment file
  // whose path holds one would reach the archiver as other words.
  bool fits_command_lines() {
    const ArchiverKind packer = pack_kind(options_, entry_ext_);
    const bool comment_in_tail = packer == kKindArj || packer == kKindRar;
    std::string_view in_the_way;
    if (has_blank(file_.dir)) {
      in_the_way = file_.dir;
    } else if (comment_in_tail && has_blank(options_.comment_file)) {
      in_the_way = options_.comment_file;
    } else {
      return true;
    }
    show(con_, msg::kBlankInPath);
    show(con_, msg::kPathShown, {text_arg(in_the_way)});
    show(con_, msg::kNotThisArchive);
    show(con_, msg::kEmptyLine);
    return false;
  }

  // A copy left by an earlier run may be the only one of its archive: it
  // is never deleted to make room. Nothing else may have the name either,
  // a link or a pipe that the search does not show included.
  bool copy_name_free() { return work_name_free_at(copy_path(), msg::kCopyInTheWay); }

  // The record is made by the unpacker as a new file: nothing may have its
  // name, and nothing left there is ever read as this archive's.
  bool record_name_free() { return work_name_free_at(record_path(), msg::kRecordInTheWay); }

  bool work_name_free_at(const std::string& path, const Message& in_the_way) {
    if (fs_.own_directory(path) == kDosFileNotFound) return true;
    show(con_, in_the_way);
    show(con_, msg::kPathShown, {text_arg(path)});
    show(con_, msg::kNotThisArchive);
    show(con_, msg::kEmptyLine);
    return false;
  }

  // The work directory is cleared and used only where it is a directory of
  // this user's own, one this run makes or one such already there.
  bool work_dir_own() {
    const int state = fs_.own_directory(work_dir());
    if (state == kDosOk || state == kDosFileNotFound) return true;
    show(con_, msg::kWorkDirNotOwn);
    show(con_, msg::kNotThisArchive);
    show(con_, msg::kEmptyLine);
    return false;
  }

  // 2: a conversion never writes over an archive of the target's name.
  bool may_convert() {
    if (options_.packer == kPackSame) return true;
    const std::string target = packed_extension(static_cast<ArchiverKind>(options_.packer));
    if (fs_.find(archive_path(target), kMaskFiles).empty() || entry_ext_ == target) return true;
    show(con_, msg::kCannotConvert);
    show(con_, msg::kAlreadyExists, {text_arg(file_.name), text_arg(target)});
    show(con_, msg::kLineEnd);
    return false;
  }

  // The backup the old archive becomes: named after it, or the folder's
  // single backup, which may replace only one this run made.
  bool keeps_backup() const { return backups_.kind != BackupPolicy::Kind::kNone; }
  bool per_file_backup() const { return backups_.kind == BackupPolicy::Kind::kPerFile; }
  std::string_view backup_stem() const { return per_file_backup() ? std::string_view(file_.name) : kSingleBackupStem; }
  BackupsMade* own_backups() const { return per_file_backup() ? nullptr : backups_.made; }

  // A backup that cannot be kept is known before anything is touched.
  bool backup_name_free() {
    if (!keeps_backup()) return true;
    if (!backup_name_for(fs_, file_.dir, backup_stem(), own_backups(), false).path.empty()) return true;
    tell_no_backup_name(con_, backup_stem());
    show(con_, msg::kNotThisArchive);
    show(con_, msg::kEmptyLine);
    return false;
  }

  // 4: whatever an earlier run left in the work directory goes, folders
  // and all; not in a dry run, which changes nothing that was there.
  bool clear_work_dir() {
    if (options_.dry_run) {
      if (fs_.own_directory(work_dir()) != 0 || !work_dir_holds_anything()) return true;
      show(con_, msg::kDryWorkDirHolds);
      show(con_, msg::kNotThisArchive);
      show(con_, msg::kEmptyLine);
      return false;
    }
    if (remove_work_tree(fs_, work_dir()) == 0) return true;
    show(con_, msg::kTempNotCleared);
    show(con_, msg::kNoMoreArchivesProcessed);
    show(con_, msg::kLineEnd);
    result_.no_more_archives = true;
    return false;
  }

  // 5: the work directory is made anew.
  bool make_work_dir() {
    // A dry run works in an empty work directory that was there, and leaves it.
    work_dir_found_ = options_.dry_run && fs_.own_directory(work_dir()) == 0;
    if (work_dir_found_ || fs_.make_dir(work_dir()) == 0) return true;
    show(con_, msg::kTempNotCreated);
    return false;
  }

  // 6: the archive, its date and time kept, becomes the copy.
  void move_archive_aside() {
    show(con_, msg::kUnpacking);
    show(con_, msg::kEmptyLine);
    const std::string archive = archive_path(entry_ext_);
    Handle h = kNoHandle;
    if (int error = fs_.open_read(archive, &h)) end_run_on_error(error);
    time_kept_ = fs_.get_time(h, &time_) == 0;
    // A dry run leaves the archive where it is: the unpacker reads a copy.
    const int copied = options_.dry_run ? copy_archive(h) : 0;
    fs_.close(h);
    if (copied != 0) end_run_on_error(copied);
    spelling_ = fs_.host_spelling(archive);
    if (!options_.dry_run) {
      if (int error = fs_.rename(archive, copy_path())) end_run_on_error(error);
    }
    copy_aside_ = true;
  }

  // The archive's bytes from `h` into a new file of the copy's name, through
  // the transfer buffer; a copy that cannot be made whole goes again.
  int copy_archive(Handle h) {
    Handle copy = kNoHandle;
    if (int error = fs_.create(copy_path(), &copy)) return error;
    uint8_t* buffer = job_.module.buffer.data;
    int error = 0;
    for (size_t got = 0; error == 0; ) {
      error = fs_.read(h, buffer, TransferBuffer::kSize, &got);
      if (error != 0 || got == 0) break;
      size_t put = 0;
      error = fs_.write(copy, buffer, got, &put);
      if (error == 0 && put != got) error = kDosWriteFault;
    }
    if (fs_.close(copy) != 0 && error == 0) error = kDosWriteFault;
    if (error != 0) fs_.remove(copy_path());
    return error;
  }

  // 7. A request to stop while the unpacker ran was passed on to it: the
  // archive comes back, and the run stops.
  bool unpack() {
    const StepResult result = unpack_step(job_.archiver, file_.dir, entry_ext_);
    result_.no_more_archives = result_.no_more_archives || result.no_more_archives;
    stop_if_asked();
    if (result.run == ArchiverRun::kSuccess) return true;
    if (result.run == ArchiverRun::kLight) {
      show(con_, msg::kUnpackLight);
      if (result.no_more_archives) show(con_, msg::kUnpackNoMore);
      restore();
      return false;
    }
    end_after_severe_error(msg::kUnpackSevere, msg::kUnpackTerminated, ExitLevel::kUnpackSevere);
  }

  // An archiver failed badly: the archive comes back, and the run ends.
  [[noreturn]] void end_after_severe_error(const Message& what, const Message& terminated, ExitLevel level) {
    show(con_, what);
    show(con_, terminated);
    show(con_, msg::kLightGrey);
    restore();
    show(con_, msg::kLineEnd);
    end_run(level);
  }

  bool work_dir_empty() {
    return std::all_of(folders_.begin(), folders_.end(),
                       [&](const MemberFolder& folder) { return fs_.find(folder.dir + "*.*", kMaskFiles).empty(); });
  }

  // Every folder of the unpacked archive, the top first, each before the
  // folders in it, in the order found. Links are never reported, so none
  // is followed.
  void find_member_folders() {
    folders_.clear();
    folders_.push_back({work_dir() + "\\", ""});
    for (size_t i = 0; i < folders_.size(); ++i) {
      std::vector<MemberFolder> inner;
      for (const DirEntry& entry : fs_.find(folders_[i].dir + "*.*", kMaskEverything)) {
        if ((entry.attr & kAttrDirectory) == 0 || entry.name == "." || entry.name == "..") continue;
        const std::string dir = folders_[i].dir + entry.name;
        inner.push_back({dir + "\\", folders_[i].inside + host_name(dir, entry) + "/"});
      }
      folders_.insert(folders_.begin() + static_cast<std::ptrdiff_t>(i) + 1, inner.begin(), inner.end());
    }
  }

  // A name as the host spells it.
  std::string host_name(const std::string& path, const DirEntry& entry) {
    if (!entry.long_name.empty()) return entry.long_name;
    const std::string spelled = fs_.host_spelling(path);
    return spelled.empty() ? entry.name : spelled;
  }

  // A member of the work file's name would be taken for a work file (and
  // every module beside it refused): such an archive is left as it was.
  bool work_name_free() {
    const auto taken = [&](const MemberFolder& folder) {
      return !fs_.find(folder.dir + kWorkFileName, kMaskEverything).empty();
    };
    if (std::none_of(folders_.begin(), folders_.end(), taken)) return true;
    show(con_, msg::kWorkNameInArchive);
    show(con_, msg::kNotThisArchive);
    show(con_, msg::kEmptyLine);
    restore();
    return false;
  }

  // 8: the members to stamp, folder by folder as a tree walk takes them,
  // each folder's in the reverse of the order found.
  void collect_members() {
    const ListRules rules{[&](const DirEntry&, const std::string& ext) {
                            if (options_.modules_only && !in_extension_list(ext, kModuleExtensions)) return false;
                            return !in_extension_list(ext, kExclusionList);
                          },
                          kMemberThreshold};
    for (const MemberFolder& folder : folders_) {
      const size_t first = members_.size();
      std::vector<DirEntry> entries = fs_.find(folder.dir + options_.member_mask, kMaskNormal);
      const bool whole = list_files(entries, job_.heap, rules, &nodes_, [&](DirEntry& entry) {
        // Below the top a member is shown with its path inside the archive.
        std::string shown =
            folder.inside.empty() ? entry.long_name : folder.inside + host_name(folder.dir + entry.name, entry);
        members_.push_back({folder.dir, entry.name, std::move(shown), {}});
      });
      std::reverse(members_.begin() + static_cast<std::ptrdiff_t>(first), members_.end());
      if (!whole) {
        show(con_, msg::kMembersCut);
        return;
      }
    }
  }

  // 10: through module recognition, as the main loop does it; members
  // never get backups. True when one was stamped: a member refused or
  // already stamped changes nothing.
  bool stamp_members() {
    ModuleJob& outer = job_.module;
    CurrentFile member;
    ModuleJob job{outer.fs, outer.con, outer.options, outer.lines, outer.buffer, member};
    bool newly_stamped = false;
    const FileWalk walk{msg::kMemberStart, nullptr, [&](const ListedFile&, FileOutcome outcome) {
                          result_.members.add(outcome);
                          if (outcome == FileOutcome::kNotTaken) {
                            show(con_, msg::kMemberUnknown);
                          } else if (outcome == FileOutcome::kAlreadyStamped) {
                            members_already_stamped_ = true;
                          } else if (outcome == FileOutcome::kStamped) {
                            newly_stamped = true;
                            show(con_, msg::kOk);
                          } else {
                            result_.member_not_stamped = true;
                          }
                          show(con_, msg::kLineEnd);
                        }};
    walk_files(job, members_, walk);
    return newly_stamped;
  }

  // 11
  void clear_work_attributes() {
    for (const MemberFolder& folder : folders_) {
      for (const DirEntry& entry : fs_.find(folder.dir + "*.*", kMaskFiles)) fs_.set_attributes(folder.dir + entry.name, 0);
    }
  }

  // 13: a partial archive is deleted under its old name and, in a
  // conversion, under the target's, which was free before.
  bool repack() {
    show(con_, msg::kRepacking);
    show(con_, msg::kEmptyLine);
    std::string ext = entry_ext_;
    StepResult result = pack_step(job_.archiver, file_.dir, file_.name, &ext);
    // A pack that leaves no archive behind is no success.
    if (result.run == ArchiverRun::kSuccess && fs_.find(archive_path(ext), kMaskFiles).empty()) {
      result = {ArchiverRun::kLight, true};
    }
    result_.no_more_archives = result_.no_more_archives || result.no_more_archives;
    if (result.run == ArchiverRun::kSuccess) {
      file_.ext = ext;
      // The user's spelling first, so that a backup beside it follows it.
      if (!spelling_.empty()) fs_.respell(archive_path(ext), spelling_);
      return true;
    }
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

  void remove_partial_archive() {
    const ArchiverKind packer = pack_kind(options_, entry_ext_);
    for (std::string_view ext : {std::string_view(entry_ext_), std::string_view(packed_extension(packer))}) {
      if (ext.empty()) continue;
      const std::string path = archive_path(ext);
      if (!fs_.find(path, kMaskFiles).empty()) fs_.remove(path);
    }
  }

  // 14: the copy's attributes go first, so that a read-only archive can
  // be renamed to its backup or deleted. A copy that finds no backup name
  // (taken since the check) stays as it is: it is the old archive.
  void dispose_of_copy() {
    fs_.set_attributes(copy_path(), 0);
    if (!keeps_backup()) {
      if (int error = fs_.remove(copy_path())) end_run_on_error(error);
      return;
    }
    const BackupName backup = backup_name_for(fs_, file_.dir, backup_stem(), own_backups(), true);
    if (backup.path.empty() || fs_.rename(copy_path(), backup.path) != 0) return;
    note_backup(fs_, con_, file_.dir, backup, per_file_backup() ? std::string_view(spelling_) : "", own_backups());
  }

  // In a dry run, in place of the repacking and what follows it: no packer
  // runs, and what it and the steps after it would leave is kept by the file
  // system of the dry run: the old archive its backup or gone, a new one
  // under the new extension. The copy, the record and the work directory
  // go, as nothing was there before them.
  ArchiveResult pretend_repack() {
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
    if (fs_.create(archive_path(ext), &h) == 0) fs_.close(h);
    if (!spelling_.empty()) fs_.respell(archive_path(ext), spelling_);
    file_.ext = ext;
    copy_aside_ = false;
    if (int error = fs_.remove(copy_path())) end_run_on_error(error);
    remove_record();
    if (clear_work_tree() != 0) work_dir_not_cleared();
    show(con_, msg::kLineEnd);
    show(con_, msg::kArchiveDone);
    result_.outcome = ArchiveOutcome::kRepacked;
    return result_;
  }

  // Whether the work directory holds any file or folder.
  bool work_dir_holds_anything() {
    for (const DirEntry& entry : fs_.find(work_dir() + "\\*.*", kMaskEverything)) {
      if (entry.name != "." && entry.name != "..") return true;
    }
    return false;
  }

  // The work directory goes with everything in it; one that a dry run
  // found there (empty) is only emptied.
  int clear_work_tree() {
    if (!work_dir_found_) return remove_work_tree(fs_, work_dir());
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

  // 15: the work directory goes after every packer, PKZIP's too (which
  // leaves the folders it took the files from), and so does the record.
  // The new archive is in place: what cannot be cleared stops further
  // archives only.
  void remove_work_dir() {
    remove_record();
    if (remove_work_tree(fs_, work_dir()) != 0) {
      work_dir_not_cleared();
      return;
    }
    show(con_, msg::kLineEnd);
  }

  // The record is the unpacker's, made anew for this archive; there is
  // none where the unpacker kept nothing.
  void remove_record() {
    if (!fs_.find(record_path(), kMaskFiles).empty()) fs_.remove(record_path());
  }

  // The new archive has the old one's permissions, owner and group, as a
  // stamped module has its module's: a private archive stays private, also
  // when converted. What the host refuses is no failure.
  void give_old_owner_and_mode() {
    Handle archive = kNoHandle;
    Handle copy = kNoHandle;
    if (fs_.open_read(archive_path(file_.ext), &archive) == 0 && fs_.open_read(copy_path(), &copy) == 0) {
      fs_.take_owner_of(archive, copy);
    }
    if (copy != kNoHandle) fs_.close(copy);
    if (archive != kNoHandle) fs_.close(archive);
  }

  // What is left in the work directory once the archive is whole again
  // would be left before every later archive too.
  void work_dir_not_cleared() {
    show(con_, msg::kTempNotCleared);
    show(con_, msg::kNoMoreArchivesProcessed);
    show(con_, msg::kLineEnd);
    result_.no_more_archives = true;
  }

  // 16: the new archive has the old one's date and time.
  void date_new_archive() {
    const std::string archive = archive_path(file_.ext);
    Handle h = kNoHandle;
    if (int error = fs_.open_read(archive, &h)) end_run_on_error(error);
    const int dated = time_kept_ ? fs_.set_time(h, time_) : 0;
    const int closed = fs_.close(h);
    if (dated != 0) end_run_on_error(dated);
    if (closed != 0) end_run_on_error(closed);
  }

  // The archive back under its own name, the work directory gone. When the
  // archive cannot be renamed back the run ends: it must not be left
  // behind. What cannot be cleared once it is back stops further archives.
  // In a dry run the archive never left: its copy goes, and a work
  // directory that was there before stays.
  void restore() {
    const std::string archive = archive_path(entry_ext_);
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

}  // namespace

ArchiveResult check_archive(ArchiveJob& job) {
  if (!in_extension_list(job.module.file.ext, kArchiveList)) return {};
  ArchiveProcessing processing(job);
  return processing.run();
}

}  // namespace plix
