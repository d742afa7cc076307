/*
 * Unpacks an archive by running an outside tool in a private directory and moving what it made
 * into the target. unpack_command() turns switches and operands into a job, and unpack() carries
 * it out: find the archive, let the chooser pick an unpacker, check the member names and the
 * record's name, run the tool, judge its result, place the files and write the record. The order
 * matters, since refusals that need no extraction come before the tool starts, and files are
 * placed once the run has been judged good. Helpers report host errors as errno values, with 0 for
 * success, and unpack() turns these into Outcomes.
 */
#include "archivers/unpack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <map>
#include <optional>

#include "archivers/archive_record.h"
#include "archivers/command_line.h"
#include "archivers/host_files.h"
#include "archivers/tool.h"
#include "platform/host_names_posix.h"

namespace plix::archivers {

namespace {

// The archive as a host path: found case-insensitively, with the default
// extension tried for a name that has none; it must be a readable file.
int find_archive(HostNames& host_names, const UnpackJob& job, std::string* path) {
  HostPath host = host_names.resolve(job.archive);
  // The extension is appended as it stands, so default_ext has to bring its own dot: "GAMES" with
  // ".ARJ" is tried as "GAMES.ARJ". If that is not found either, the stat below reports the error.
  if (!host.found && !job.default_ext.empty() && !has_extension(job.archive)) {
    host = host_names.resolve(job.archive + job.default_ext);
  }
  *path = absolute(host.path());
  struct stat st;
  if (::stat(path->c_str(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  // Opened just to learn whether it can be read, so that a lack of permission shows here as an
  // errno and not later as a failure of the tool.
  const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

// An empty list stands for all members, so one catch-all mask makes the others moot: {"*.TXT",
// "*.*"} becomes {}.
std::vector<std::string> effective_masks(const std::vector<std::string>& masks) {
  for (const std::string& m : masks) {
    if (m == "*.*" || m == "*") return {};
  }
  return masks;
}

std::string plural(size_t n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// Three files with one clash, for example, give "unpacked 3 files from A.ARJ into OUT; 1 name
// taken, numbered". Parts whose count is zero are left out.
std::string summary(const Placed& placed, const std::string& archive_dos, const std::string& target_dos) {
  std::string text = "unpacked " + plural(placed.names.size(), "file", "files") + " from " + archive_dos + " into " +
                     (target_dos.empty() ? std::string(".") : target_dos);
  if (!placed.folders.empty()) text += ", in " + plural(placed.folders.size(), "folder", "folders");
  if (placed.renamed > 0) text += "; " + plural(placed.renamed, "name", "names") + " taken, numbered";
  if (placed.dropped > 0) text += "; " + plural(placed.dropped, "link, device or the like", "links, devices or the like") + " left out";
  return text;
}

// A member's path with '/' between its parts, and whether it names a folder
// (it ends with one).
std::string member_path(std::string name, bool* folder) {
  // "DOCS\SUB\" becomes "DOCS/SUB" with *folder true. A name of nothing but slashes ends up empty,
  // which tree_names() skips.
  std::replace(name.begin(), name.end(), '\\', '/');
  *folder = !name.empty() && name.back() == '/';
  while (!name.empty() && name.back() == '/') name.pop_back();
  return name;
}

// The archive's own names for the paths the tool makes, and its folder
// entries. A path that two names would be made as keeps the tool's name.
TreeNames tree_names(const Unpacker& unpacker, const std::optional<std::vector<std::string>>& names) {
  TreeNames out;
  if (!names) return out;
  out.exact_folders = true;
  std::map<std::string, std::string> seen;
  std::vector<std::string> shared;
  for (const std::string& name : *names) {
    bool folder = false;
    const std::string path = member_path(name, &folder);
    if (path.empty()) continue;
    if (folder) out.folders.push_back(path);
    const std::string made = unpacker.as_made ? unpacker.as_made(path) : path;
    // emplace keeps the first path for a made name. The same path listed twice is no clash; two
    // different paths are: if the tool writes both "README" and "readme" as "readme", neither can
    // claim the file.
    const auto [it, fresh] = seen.emplace(made, path);
    if (!fresh && it->second != path) shared.push_back(made);
  }
  // Erased after the loop, not in it: were the entry gone at the second clash, a third name for
  // the same path would go in as if it were fresh.
  for (const std::string& made : shared) seen.erase(made);
  out.exact = std::move(seen);
  return out;
}

// A copy of the archive at `to` with some bytes changed.
int copy_with_changes(const std::string& from, const std::string& to, const std::vector<std::pair<uint64_t, char>>& changes) {
  if (int e = copy_file(from, to)) return e;
  const int fd = ::open(to.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  int e = 0;
  for (const auto& [at, byte] : changes) {
    // The first error stops further writes and is the one returned, but the descriptor is still
    // closed. A failing close counts too, as it can be the first sign of a failed write.
    if (e == 0 && ::pwrite(fd, &byte, 1, static_cast<off_t>(at)) != 1) e = errno != 0 ? errno : EIO;
  }
  if (::close(fd) != 0 && e == 0) e = errno;
  return e;
}

// The record of what the archive holds besides its files, written once its
// files are in place.
int write_archive_record(HostNames& host_names, const UnpackJob& job, const Unpacker& unpacker, const std::string& archive,
                         const TreeNames& names) {
  ArchiveRecord record;
  if (unpacker.comment) record.comment = unpacker.comment(archive);
  // An empty comment is recorded as none at all.
  if (record.comment && record.comment->empty()) record.comment.reset();
  record.folders_known = names.exact_folders;
  record.folders = names.folders;
  return write_record(host_names.resolve(job.record, true).path(), record);
}

}  // namespace

// Parts are compared whole, so "A..B" and "..." pass while "DIR\..\X" is refused, even though that
// path would end up inside again. A drive letter counts without a slash behind it, as in "C:X".
bool climbs_out(std::string_view path) {
  const auto is_separator = [](char c) { return c == '/' || c == '\\'; };
  if (!path.empty() && is_separator(path[0])) return true;
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (drive) return true;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    // The end of the path acts as a last separator, which is why the loop runs to i == size: in
    // "A/.." the part from 2 to 4 is tested there.
    if (i < path.size() && !is_separator(path[i])) continue;
    if (path.substr(start, i - start) == "..") return true;
    start = i + 1;
  }
  return false;
}

Outcome not_started(const std::string& tool, int spawn_error) {
  if (spawn_error == ENOENT || spawn_error == EACCES || spawn_error == ENOEXEC) {
    return failure(Fault::kToolMissing, "cannot run " + tool + " (is its Debian package installed?)");
  }
  if (spawn_error == ENOMEM || spawn_error == EAGAIN) return failure(Fault::kNoMemory, "not enough memory to run " + tool);
  return host_failure(spawn_error, "cannot run " + tool);
}

// With kUnknown the archive is not read at all. *refusal is filled in just when the chooser
// returns nullptr, which is when unpack() looks at it.
ChooseUnpacker only(const Unpacker* unpacker, ArchiveFormat kind) {
  return [unpacker, kind](const std::string& archive, Outcome* refusal) -> const Unpacker* {
    if (kind == ArchiveFormat::kUnknown) return unpacker;
    ArchiveFormat found = ArchiveFormat::kUnknown;
    if (int e = kind_of_file(archive, &found)) {
      *refusal = host_failure(e, "cannot read the archive");
      // Replaces the fault host_failure() chose, so an archive that cannot be read is told the
      // same way as one unpack() cannot find; the message stays.
      refusal->fault = Fault::kCannotOpen;
      return nullptr;
    }
    if (found != kind) {
      *refusal = failure(Fault::kNotThisKind, std::string("not a ") + kind_name(kind) + " archive");
      return nullptr;
    }
    return unpacker;
  };
}

Outcome unpack_command(HostNames& host_names, const Arguments& args_given,
                       std::initializer_list<std::string_view> allowed, const std::string& default_ext,
                       const ChooseUnpacker& choose, bool keep_paths) {
  // A copy, because the record switch is taken out of the list before the rest is held against
  // `allowed`, which need not name it.
  Arguments args = args_given;
  UnpackJob job;
  job.default_ext = default_ext;
  job.keep_paths = keep_paths;
  job.record = take_record_switch(&args.switches);
  if (!all_known(args.switches, allowed) ||
      !take_unpack_operands(args.operands, &job.archive, &job.target, &job.masks)) {
    return failure(Fault::kBadParameters, "bad parameters for unpacking");
  }
  return unpack(host_names, job, choose);
}

namespace {

// How the unpacking tool ended: interrupted, failed (with its code where
// the caller passes codes on), short of room, or well.
Outcome judged_unpack(const ToolRun& run, const std::string& tool, const Unpacker& unpacker, const std::string& work) {
  if (!run.started) return not_started(tool, run.spawn_error);
  // Tested before the exit code, which means nothing after a signal. A request to end this program
  // counts as well, even if the tool finished with code 0.
  if (run.signal != 0 || termination_requested() != 0) {
    return Outcome{Fault::kInterrupted, 0, run.signal, tool + " was interrupted", run.output};
  }
  if (run.code == 0) return {};
  Outcome o;
  // Comes before the disk test, so a tool that passes codes on reports its own code for a full
  // disk too.
  if (unpacker.passes_codes) {
    o = failure(Fault::kToolCode, tool + " failed with code " + std::to_string(run.code));
    o.tool_code = run.code;
  } else if (out_of_space(work, run.output)) {
    o = failure(Fault::kDiskFull, "the disk is full");
  } else {
    o = failure(Fault::kDamaged, tool + " could not unpack the archive");
  }
  o.detail = run.output;
  return o;
}

// A tool that ends well though it skipped members is caught by counting
// what it made against what the archive lists.
Outcome all_unpacked(const ToolRun& run, const std::string& tool, const Unpacker& unpacker, const std::string& archive,
                     const std::string& work) {
  if (unpacker.counted == ArchiveFormat::kUnknown) return {};
  const std::optional<std::vector<std::string>> members = member_names(unpacker.counted, archive);
  size_t made = 0;
  if (int e = count_files(work, &made)) return host_failure(e, "cannot read what " + tool + " made");
  // Fewer files than members is damage, more is accepted: with 5 listed, 4 made fails and 6
  // passes. A list that cannot be read fails as well, since nothing can then be confirmed.
  if (!members || made < members->size()) {
    Outcome o = failure(Fault::kDamaged, tool + " did not unpack every member");
    o.detail = run.output;
    return o;
  }
  return {};
}

}  // namespace

Outcome unpack(HostNames& host_names, const UnpackJob& job, const ChooseUnpacker& choose) {
  std::string archive;
  if (int e = find_archive(host_names, job, &archive)) {
    Outcome o = host_failure(e, "cannot open " + job.archive);
    o.fault = Fault::kCannotOpen;
    return o;
  }
  Outcome refusal;
  const Unpacker* unpacker = choose(archive, &refusal);
  if (unpacker == nullptr) return refusal;
  // Some tools spin for ever on such a name (arj on "..\\X"), and no member
  // has any business outside the target.
  const std::optional<std::vector<std::string>> names = unpacker->names ? unpacker->names(archive) : std::nullopt;
  if (names) {
    for (const std::string& name : *names) {
      if (climbs_out(name)) return failure(Fault::kDamaged, "a member's name leads out of the target: " + name);
    }
  }
  // The record's name is taken before anything is unpacked.
  if (!job.record.empty() && host_names.resolve(job.record, true).found) {
    return failure(Fault::kCannotCreate, job.record + " exists already");
  }

  // Made absolute because the tool runs with the private directory as its working directory.
  const std::string target = absolute(host_names.resolve(job.target).path());
  struct stat st;
  if (::stat(target.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return failure(Fault::kHostError, "the target directory " + (job.target.empty() ? "." : job.target) + " is not there");
  }
  PrivateDir work;
  // Being inside the target, it also shows before the tool runs whether the target can be written
  // to.
  if (int e = work.make_in(target)) return host_failure(e, "cannot write in the target directory");
  if (const int sig = termination_requested()) return Outcome{Fault::kInterrupted, 0, sig, "interrupted", ""};

  PrivateDir scratch;
  std::string read_by_tool = archive;
  // Both arms of the conditional need one type; decltype names it without calling copy_changes,
  // which may be empty here.
  if (const auto changes = unpacker->copy_changes ? unpacker->copy_changes(archive) : decltype(unpacker->copy_changes(archive)){};
      !changes.empty()) {
    if (int e = scratch.make_in(target)) return host_failure(e, "cannot write in the target directory");
    // The copy has a directory of its own: in the work directory it would be counted and placed as
    // if it were a member. `scratch` is declared outside this block so that it outlives the tool's
    // run.
    read_by_tool = scratch.path() + "/ARCHIVE";
    if (int e = copy_with_changes(archive, read_by_tool, changes)) return host_failure(e, "cannot copy the archive");
  }
  const std::vector<std::string> command = unpacker->command(read_by_tool);
  const ToolRun run = run_tool(ToolCall{.argv = command, .cwd = work.path()});
  if (Outcome o = judged_unpack(run, command[0], *unpacker, work.path()); o.fault != Fault::kNone) return o;
  // Counted against the original archive, not the changed copy, and after judged_unpack(), since a
  // count says little about a run that failed.
  if (Outcome o = all_unpacked(run, command[0], *unpacker, archive, work.path()); o.fault != Fault::kNone) return o;
  Placed placed;
  const TreeNames tree = job.keep_paths ? tree_names(*unpacker, names) : TreeNames{};
  const int placing = job.keep_paths ? place_tree(work.path(), target, effective_masks(job.masks), tree, &placed)
                                     : flatten(work.path(), target, effective_masks(job.masks), new_file_mode(), &placed);
  if (placing != 0) return host_failure(placing, "cannot move the members into the target directory");
  // Also the case when the masks match no member. What was placed is still taken back, as `placed`
  // keeps folders apart from file names.
  if (placed.names.empty()) {
    take_back(target, &placed);
    return failure(Fault::kNoFiles, "no files in " + job.archive);
  }
  if (!job.record.empty()) {
    // A record that cannot be written fails the whole job, and the files already placed are taken
    // back with it.
    if (int e = write_archive_record(host_names, job, *unpacker, archive, tree)) {
      take_back(target, &placed);
      return host_failure(e, "cannot write " + job.record);
    }
  }
  Outcome done;
  done.text = summary(placed, job.archive, job.target);
  return done;
}

}  // namespace plix::archivers
