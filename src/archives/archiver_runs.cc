#include "archives/archiver_runs.h"

#include <algorithm>
#include <initializer_list>
#include <span>

#include "archives/messages.h"
#include "core/end_run.h"
#include "core/message.h"

namespace plix {

namespace msg = archive_messages;

namespace {

constexpr uint16_t kCodeMask = 0x00FF;
constexpr int kStandardInput = 0;

using Codes = std::span<const uint8_t>;

bool among(uint8_t code, Codes codes) { return std::find(codes.begin(), codes.end(), code) != codes.end(); }

// The exit codes of each kind's unpacker that clear archives enabled, and
// those that are severe; the severe ones of each packer.
constexpr uint8_t kGusClearing[] = {203, 208, 211, 220, 255};
constexpr uint8_t kGusSevere[] = {204, 210};
constexpr uint8_t kArjClearing[] = {2, 7, 8};
constexpr uint8_t kArjSevere[] = {5};
constexpr uint8_t kPkunzipClearing[] = {4, 5, 6, 7, 8, 10};
constexpr uint8_t kPkunzipSevere[] = {50, 255};
constexpr uint8_t kRarClearing[] = {2, 6, 7, 8};
constexpr uint8_t kRarSevere[] = {5, 255};
constexpr uint8_t kUcClearing[] = {50, 105, 110, 120, 123, 160, 163, 255};
constexpr uint8_t kUcSevere[] = {100, 170};
constexpr uint8_t kPkzipSevere[] = {14};

struct UnpackCodes {
  Codes clearing;
  Codes severe;
};

UnpackCodes unpack_codes(ArchiverKind kind) {
  switch (kind) {
    case kKindGus: return {kGusClearing, kGusSevere};
    case kKindArj: return {kArjClearing, kArjSevere};
    case kKindZip: return {kPkunzipClearing, kPkunzipSevere};
    case kKindRar: return {kRarClearing, kRarSevere};
    case kKindUc2: return {kUcClearing, kUcSevere};
    case kKindLha:
    case kKindNone: break;
  }
  return {};
}

Codes pack_severe_codes(ArchiverKind kind) {
  switch (kind) {
    case kKindArj: return kArjSevere;
    case kKindZip: return kPkzipSevere;
    case kKindRar: return kRarSevere;
    case kKindUc2: return kUcSevere;
    case kKindGus:
    case kKindLha:
    case kKindNone: break;
  }
  return {};
}

std::string joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out.append(part);
  return out;
}

// A path in a tail that would begin with '-' (a folder or archive named so)
// would reach the archiver as a switch: it is named from the current
// directory instead.
std::string_view not_a_switch(std::string_view path_start) { return path_start.starts_with('-') ? ".\\" : ""; }

// The work names beside the archive, each in its folder `dir` (written
// from ".\" on where it would begin with '-'): the archive work directory,
// and the record of what the archive holds besides its files, which the
// unpacker writes and the packer reads (-keep=).
std::string work_dir_in(std::string_view dir) { return joined({dir, kArchiveWorkDir}); }
std::string keep_switch(std::string_view dir) { return joined({"-keep=", dir, kArchiveRecordName}); }

// How a child run went: not started (no exit word), ended at the time
// limit, or ended with its exit word.
enum class ChildEnd { kNotStarted, kTimedOut, kEnded };

// The child run itself: the comment on standard input for PKZIP, the exit
// word read once and shown under /X, and a word when the archiver had to
// be stopped at the time limit.
ChildEnd run(ArchiverJob& job, const ChildCommand& command, uint16_t* exit_word) {
  const std::string program = job.archivers[command.program].prefix + command.program_name;
  Handle comment = kNoHandle;
  int saved_input = -1;
  if (command.comment_on_input) {
    if (int error = job.fs.open_read(job.options.comment_file, &comment)) end_run_on_error(error);
    saved_input = job.process.duplicate_handle(kStandardInput);
    job.process.force_duplicate(comment, kStandardInput);
  }
  job.con.flush();
  const ChildResult result = job.process.run_child(program, command.tail, job.options.child_timeout);
  if (command.comment_on_input) {
    job.process.force_duplicate(saved_input, kStandardInput);
    job.process.close_handle(saved_input);
    if (int error = job.fs.close(comment)) end_run_on_error(error);
  }
  if (!result.started) return ChildEnd::kNotStarted;
  *exit_word = result.exit_word;
  if (job.options.diagnostics) show(job.con, msg::kExitWord, {number_arg(result.exit_word)});
  if (!result.timed_out) return ChildEnd::kEnded;
  show(job.con, msg::kArchiverStopped, {number_arg(job.options.child_timeout)});
  return ChildEnd::kTimedOut;
}

}  // namespace

ArchiverKind kind_of_extension(std::string_view ext) {
  if (ext == ".ARJ") return kKindArj;
  if (ext == ".ZIP") return kKindZip;
  if (ext == ".RAR") return kKindRar;
  if (ext == ".LHA" || ext == ".LZH") return kKindLha;
  if (ext == ".UC2") return kKindUc2;
  return kKindNone;
}

ArchiverKind unpack_kind(const OptionSet& options, std::string_view ext) {
  return options.unpacker == kUnpackGus ? kKindGus : kind_of_extension(ext);
}

ArchiverKind pack_kind(const OptionSet& options, std::string_view ext) {
  if (options.packer == kPackSame) return kind_of_extension(ext);
  return static_cast<ArchiverKind>(options.packer);
}

const char* packed_extension(ArchiverKind kind) {
  switch (kind) {
    case kKindArj: return ".ARJ";
    case kKindZip: return ".ZIP";
    case kKindRar: return ".RAR";
    case kKindUc2: return ".UC2";
    case kKindLha: return ".LZH";
    case kKindGus:
    case kKindNone: break;
  }
  return "";
}

ChildCommand unpack_command_line(ArchiverKind kind, std::string_view dir_given) {
  const std::string dir = joined({not_a_switch(dir_given), dir_given});
  const std::string copy = joined({dir, kArchiveCopyName});
  const std::string work = work_dir_in(dir);
  const std::string keep = keep_switch(dir);
  // The unpackers keep the folders inside the archive: ARJ and RAR with
  // "x", PKUNZIP with -d, LHA with "x"; GUS always does.
  switch (kind) {
    case kKindGus: return {kGus, "GUS.EXE", joined({" ", copy, " *.* ", work, " /N ", keep, " "}), false};
    case kKindArj: return {kArj, "arj.EXE", joined({" x -ja1 -y ", copy, "  ", work, "\\ *.* ", keep}), false};
    case kKindZip: return {kPkunzip, "PKUNZIP.EXE", joined({" -d ", copy, " *.* ", work, "\\ ", keep}), false};
    case kKindRar: return {kRar, "RAR.EXE", joined({" x -c- -y ", copy, " *.* ", work, "\\ ", keep, " "}), false};
    case kKindUc2: return {kUc, "UC.EXE", joined({" e -f !BAN=OFF ", copy, " *.* #", work, "\\ "}), false};
    case kKindLha: return {kLha, "LHA.EXE", joined({" x ", copy, "  ", work, "\\ *.* ", keep, " "}), false};
    case kKindNone: break;
  }
  return {};
}

ChildCommand pack_command_line(ArchiverKind kind, std::string_view dir_given, std::string_view name,
                          std::string_view comment_file) {
  const std::string dir = joined({not_a_switch(dir_given.empty() ? name : dir_given), dir_given});
  const std::string work_names_dir = joined({not_a_switch(dir_given), dir_given});
  const std::string sources = joined({work_dir_in(work_names_dir), "\\*.* "});
  const std::string keep = keep_switch(work_names_dir);
  const bool comment = !comment_file.empty();
  // The packers take in the folders below the work directory, with their
  // paths: ARJ with -r (-e1 leaving out the work directory itself), PKZIP
  // with -rp, RAR without -ep, LHA with -r2 -x.
  switch (kind) {
    case kKindArj:
      return {kArj, "ARJ.EXE",
              joined({" m ", dir, name, "  ", sources, "-r -e1 -jm -m1 -y ", keep, " ", comment ? "-z" : "",
                      comment_file}),
              false};
    case kKindZip:
      return {kPkzip, "PKZIP.EXE", joined({" -m -rp ", dir, name, "  ", sources, keep, " ", comment ? "-z" : ""}),
              comment};
    case kKindRar:
      return {kRar, "RAR.EXE",
              joined({" mc -m5 -r -y ", dir, name, "  ", sources, keep, " ", comment ? "=" : "", comment_file}), false};
    case kKindUc2: return {kUc, "UC.EXE", joined({" a -tt -m -f ", dir, name, "  ", sources}), false};
    case kKindLha: return {kLha, "LHA.EXE", joined({" m -a -r2 -x ", dir, name, "  ", sources, keep, " "}), false};
    case kKindGus:
    case kKindNone: break;
  }
  return {};
}

// An abnormal end is always severe; severe wins over light.
ArchiverRun classify_unpack(ArchiverKind kind, uint16_t exit_word, bool* clears_archives) {
  *clears_archives = false;
  if ((exit_word & ~kCodeMask) != 0) return ArchiverRun::kSevere;
  const auto code = static_cast<uint8_t>(exit_word & kCodeMask);
  if (code == 0) return ArchiverRun::kSuccess;
  const UnpackCodes codes = unpack_codes(kind);
  if (among(code, codes.severe)) return ArchiverRun::kSevere;
  *clears_archives = among(code, codes.clearing);
  return ArchiverRun::kLight;
}

ArchiverRun classify_pack(ArchiverKind kind, uint16_t exit_word, bool* clears_archives) {
  *clears_archives = false;
  if ((exit_word & ~kCodeMask) != 0) return ArchiverRun::kSevere;
  const auto code = static_cast<uint8_t>(exit_word & kCodeMask);
  if (code == 0) return ArchiverRun::kSuccess;
  if (kind == kKindLha || among(code, pack_severe_codes(kind))) return ArchiverRun::kSevere;
  *clears_archives = true;
  return ArchiverRun::kLight;
}

StepResult unpack_step(ArchiverJob& job, std::string_view dir, std::string_view ext) {
  const ArchiverKind kind = unpack_kind(job.options, ext);
  const ChildCommand command = unpack_command_line(kind, dir);
  if (command.program == kArchiverCount) return {ArchiverRun::kSuccess};  // nothing to unpack with
  uint16_t exit_word = 0;
  switch (run(job, command, &exit_word)) {
    case ChildEnd::kNotStarted: return {ArchiverRun::kLight, true};
    // The archiver hung on this archive: another one may well unpack.
    case ChildEnd::kTimedOut: return {ArchiverRun::kLight};
    case ChildEnd::kEnded: break;
  }
  StepResult result;
  result.run = classify_unpack(kind, exit_word, &result.no_more_archives);
  return result;
}

StepResult pack_step(ArchiverJob& job, std::string_view dir, std::string_view name, std::string* ext) {
  const ArchiverKind kind = pack_kind(job.options, *ext);
  const ChildCommand command = pack_command_line(kind, dir, name, job.options.comment_file);
  if (command.program == kArchiverCount) return {ArchiverRun::kLight, true};
  uint16_t exit_word = 0;
  // Every light error of packing stops further archives, as its message says.
  if (run(job, command, &exit_word) != ChildEnd::kEnded) return {ArchiverRun::kLight, true};
  StepResult result;
  result.run = classify_pack(kind, exit_word, &result.no_more_archives);
  if (result.run == ArchiverRun::kSuccess) *ext = packed_extension(kind);
  return result;
}

}  // namespace plix
