/*
 * Decides whether a file is an archive that can be handled, and takes it from the first checks to
 * the finished new archive. check_archive filters by extension; run() makes its checks before
 * anything is moved, then sets the archive aside and hands over to work_on_the_copy for unpacking,
 * stamping and repacking. Two flags tell how far the work has come: copy_aside_ while the archive
 * must be brought back, repacked_ once the new one stands. Steps that give up after the move
 * restore the archive before they return, so their callers just pass the result on.
 */
#include "archives/archive_processing.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "archives/archive_steps.h"
#include "core/end_run.h"
#include "core/extension_lists.h"
#include "dos/dos_names.h"
#include "modules/recognition.h"
#include "modules/replacement.h"

namespace plix {

namespace msg = archive_messages;

namespace {

constexpr std::string_view kArchiveList = ".ZIP.ARJ.RAR.LZH.UC2.LHA.SQZ.ZOO.PAK.ARC.HYP";

bool has_blank(std::string_view text) { return text.find(' ') != std::string_view::npos; }

}  // namespace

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

// Takes a kPack setting, and in pretend_repack an ArchiverKind, so the numbers of both
// enumerations must agree for the five kinds named here. kArchiverCount stands for no program.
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

int remove_work_tree(FileSystem& fs, const std::string& work) {
  // A missing directory counts as removed; another error comes back before the tree is touched.
  if (const int error = fs.own_directory(work)) return error == kDosFileNotFound ? 0 : error;
  return fs.remove_tree(work);
}

ArchiveResult ArchiveProcessing::run() {
  // The first check that fails shows its messages, and the later ones are skipped.
  if (!archivers_found() || !packs_again() || !fits_command_lines() || !copy_name_free() ||
      !record_name_free() || !may_convert() || !backup_name_free() || !work_dir_own()) {
    return not_processed();
  }
  // These two stay outside the try block: the archive has not been moved yet, so a failure has
  // nothing to bring back.
  if (!clear_work_dir() || !make_work_dir()) return not_processed();
  // From here on, whatever ends the run (a request to stop, a member that
  // cannot be read) first brings the archive back under its own name, and
  // no work directory is left.
  try {
    move_archive_aside();
    return work_on_the_copy();
  } catch (const EndRun&) {
    // A failure before the copy was complete leaves just the work directory to clear. After the
    // repacking neither branch applies, and the new archive is kept as it is.
    if (copy_aside_) {
      restore();
    } else if (!repacked_) {
      clear_work_tree();
    }
    throw;
  }
}

ArchiveResult ArchiveProcessing::work_on_the_copy() {
  // unpack, work_name_free and repack have already restored the archive when they return false, so
  // not_processed just sets the outcome.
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
  // With always_convert set and files but no module in the archive, the list is empty here:
  // nothing is stamped, and the work still goes on to the packing.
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
  // Needs the copy still under its own name, so it runs before dispose_of_copy renames or deletes
  // it. The dating comes last: an error there ends the run, and by then the old archive and the
  // work directory have been dealt with.
  give_old_owner_and_mode();
  dispose_of_copy();
  remove_work_dir();
  date_new_archive();
  show(con_, msg::kArchiveDone);
  result_.outcome = ArchiveOutcome::kRepacked;
  return result_;
}

ArchiveResult ArchiveProcessing::not_processed() {
  result_.outcome = ArchiveOutcome::kNotRepacked;
  return result_;
}

ArchiveResult ArchiveProcessing::restored() {
  restore();
  if (!members_already_stamped_) return not_processed();
  result_.outcome = ArchiveOutcome::kAlreadyStamped;
  return result_;
}

bool ArchiveProcessing::archivers_found() {
  // Whom the missing program stops: no archive, this one, or every one.
  enum class Stops : uint8_t { kNothing, kThisArchive, kEveryArchive };
  // The order of the tests lets the verdict only grow: kThisArchive is set first and kEveryArchive
  // after it, so the wider one is not overwritten. With an archive of kind kKindArj, the packer
  // set to kPackArj and that program missing, the first test sets kThisArchive, the packer test
  // raises it to kEveryArchive, and miss() names the program once.
  Stops stops = Stops::kNothing;
  // The programs missing, named after the messages.
  std::string missing;
  auto miss = [&](Archiver program) {
    if (missing.find(kArchiverPrograms[program]) != std::string::npos) return;
    missing.append(missing.empty() ? "" : ", ").append(kArchiverPrograms[program]);
  };
  const Archiver needed = needed_program(kind_of_extension(entry_ext_));
  if (needed != kArchiverCount && !job_.archiver.archivers[needed].found) {
    stops = Stops::kThisArchive;
    miss(needed);
  }
  const bool no_packer = options_.packer == kPackSame && kind_of_extension(entry_ext_) == kKindNone;
  if (no_packer) stops = Stops::kThisArchive;
  if (options_.unpacker == kUnpackGus && !job_.archiver.archivers[kGus].found) {
    stops = Stops::kEveryArchive;
    miss(kGus);
  }
  const Archiver packer = packer_program(options_.packer);
  if (packer != kArchiverCount && !job_.archiver.archivers[packer].found) {
    stops = Stops::kEveryArchive;
    miss(packer);
  }
  if (stops == Stops::kNothing) return true;
  show(con_, msg::kArchiverMissing);
  show(con_, msg::kCheckSettings);
  if (stops == Stops::kThisArchive) {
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

bool ArchiveProcessing::packs_again() {
  if (options_.packer != kPackSame || kind_of_extension(entry_ext_) != kKindRar) return true;
  show(con_, msg::kNoRarPacker);
  show(con_, msg::kConvertRar);
  show(con_, msg::kNotThisArchive);
  show(con_, msg::kEmptyLine);
  return false;
}

bool ArchiveProcessing::fits_command_lines() {
  const ArchiverKind packer = pack_kind(options_, entry_ext_);
  // The comment file's path matters for these two packers; with another one a blank in it passes.
  // The directory is tested first, so it is the path shown when both hold a blank.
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

bool ArchiveProcessing::work_name_free_at(const std::string& path, const Message& in_the_way) {
  // Any answer but not found counts as taken, a directory of the user's own included.
  if (fs_.own_directory(path) == kDosFileNotFound) return true;
  show(con_, in_the_way);
  show(con_, msg::kPathShown, {text_arg(path)});
  show(con_, msg::kNotThisArchive);
  show(con_, msg::kEmptyLine);
  return false;
}

bool ArchiveProcessing::work_dir_own() {
  const int state = fs_.own_directory(work_dir());
  if (state == kDosOk || state == kDosFileNotFound) return true;
  show(con_, msg::kWorkDirNotOwn);
  show(con_, msg::kNotThisArchive);
  show(con_, msg::kEmptyLine);
  return false;
}

bool ArchiveProcessing::may_convert() {
  if (options_.packer == kPackSame) return true;
  const std::string target = packed_extension(static_cast<ArchiverKind>(options_.packer));
  // An archive that already has the target's extension finds itself in this search. It passes,
  // because move_archive_aside frees the name before the packing.
  if (fs_.find(archive_path(target), kMaskFiles).empty() || entry_ext_ == target) return true;
  show(con_, msg::kCannotConvert);
  show(con_, msg::kAlreadyExists, {text_arg(file_.name), text_arg(target)});
  show(con_, msg::kLineEnd);
  return false;
}

bool ArchiveProcessing::backup_name_free() {
  if (!keeps_backup()) return true;
  if (!backup_name_for(fs_, file_.dir, backup_stem(), own_backups(), false).path.empty()) return true;
  tell_no_backup_name(con_, backup_stem());
  show(con_, msg::kNotThisArchive);
  show(con_, msg::kEmptyLine);
  return false;
}

bool ArchiveProcessing::clear_work_dir() {
  if (options_.dry_run) {
    // An absent or empty work directory passes; one with something in it stops this archive but
    // not the later ones.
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

bool ArchiveProcessing::make_work_dir() {
  // A dry run works in an empty work directory that was there, and leaves it.
  work_dir_found_ = options_.dry_run && fs_.own_directory(work_dir()) == 0;
  // work_dir_found_ is kept for clear_work_tree, which then empties the directory instead of
  // removing it.
  if (work_dir_found_ || fs_.make_dir(work_dir()) == 0) return true;
  show(con_, msg::kTempNotCreated);
  return false;
}

void ArchiveProcessing::move_archive_aside() {
  show(con_, msg::kUnpacking);
  show(con_, msg::kEmptyLine);
  const std::string archive = archive_path(entry_ext_);
  Handle h = kNoHandle;
  if (int error = fs_.open_read(archive, &h)) end_run_on_error(error);
  // Read while the archive is open, for date_new_archive; when it fails, time_kept_ is false and
  // the new archive is not dated.
  time_kept_ = fs_.get_time(h, &time_) == 0;
  // A dry run leaves the archive where it is: the unpacker reads a copy.
  const int copied = options_.dry_run ? copy_archive(h) : 0;
  // An error from the copying waits until the handle is closed.
  fs_.close(h);
  if (copied != 0) end_run_on_error(copied);
  // Asked before the rename, while the archive still has this path.
  spelling_ = fs_.host_spelling(archive);
  if (!options_.dry_run) {
    if (int error = fs_.rename(archive, copy_path())) end_run_on_error(error);
  }
  // Set last: an error in the steps above leaves no copy for run() to restore.
  copy_aside_ = true;
}

int ArchiveProcessing::copy_archive(Handle h) {
  Handle copy = kNoHandle;
  if (int error = fs_.create(copy_path(), &copy)) return error;
  uint8_t* buffer = job_.module.buffer.data;
  int error = 0;
  for (size_t got = 0; error == 0; ) {
    error = fs_.read(h, buffer, TransferBuffer::kSize, &got);
    if (error != 0 || got == 0) break;
    size_t put = 0;
    error = fs_.write(copy, buffer, got, &put);
    // A write that takes fewer bytes than were read, as on a full disk, is made an error, so that
    // a shortened copy does not pass as whole.
    if (error == 0 && put != got) error = kDosWriteFault;
  }
  if (fs_.close(copy) != 0 && error == 0) error = kDosWriteFault;
  // copy_aside_ is not set yet, so run() would not remove a broken copy.
  if (error != 0) fs_.remove(copy_path());
  return error;
}

bool ArchiveProcessing::unpack() {
  const StepResult result = unpack_step(job_.archiver, file_.dir, entry_ext_);
  result_.no_more_archives = result_.no_more_archives || result.no_more_archives;
  // Comes before the result is looked at: a stop ends the run with copy_aside_ still set, and
  // run() restores the archive.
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

void ArchiveProcessing::end_after_severe_error(const Message& what, const Message& terminated, ExitLevel level) {
  show(con_, what);
  show(con_, terminated);
  show(con_, msg::kLightGrey);
  // Clears copy_aside_, so run() does not restore again when end_run leaves through it.
  restore();
  show(con_, msg::kLineEnd);
  end_run(level);
}

ArchiveResult check_archive(ArchiveJob& job) {
  // An extension outside the list gives the default result, kNotAnArchive.
  if (!in_extension_list(job.module.file.ext, kArchiveList)) return {};
  ArchiveProcessing processing(job);
  return processing.run();
}

}  // namespace plix
