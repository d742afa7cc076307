// ARJ.EXE (also run as arj.EXE): "e" unpacks an ARJ archive flat, "x"
// with its folders; "m" moves files into a new one, flat with -e, with
// the folders below with -r; with arj. The exit codes are ARJ's own, which
// arj shares.
#include <algorithm>

#include "archivers/command_line.h"
#include "archivers/tool.h"
#include "archivers/tools.h"

namespace plix::archivers {
namespace {

constexpr ExitCodes kCodes{
    .bad_parameters = 7,
    .bad_comment = 7,
    .cannot_open = 6,
    .not_this_kind = 9,
    .unknown_kind = 9,
    .no_unpacker = 7,
    .tool_missing = 2,
    .damaged = 3,
    .no_files = 1,
    .cannot_create = 6,
    .test_failed = 3,
    .disk_full = 5,
    .write_error = 5,
    .host_error = 2,
    .no_memory = 8,
    .sources_kept = 1,
    .not_supported = 7,
    .interrupted = 11,
};

Outcome run(HostNames& host_names, int argc, char** argv) {
  if (argc < 2) {
    return failure(Fault::kBadParameters,
                   "usage: ARJ e|x archive [target/] [mask...] [-keep=record] | ARJ m archive dir/*.* [-r] [-zcomment] "
                   "[-keep=record]");
  }
  const std::string command = argv[1];
  Arguments args = split_arguments(argc, argv, 2);
  if (switch_is(command, "e") || switch_is(command, "x")) {
    return unpack_command(
        host_names, args, {"-y", "-ja1", "-i"}, ".ARJ",
        [](const std::string& archive, Outcome*) { return &arj_unpacker_for(archive); }, switch_is(command, "x"));
  }
  if (switch_is(command, "m") || switch_is(command, "a")) {
    PackJob job;
    job.ext = ".ARJ";
    job.move = switch_is(command, "m");
    // -z and the comment file's name, written as one.
    std::erase_if(args.switches, [&](const std::string& s) {
      if (s.size() <= 2 || !switch_is(s.substr(0, 2), "-z")) return false;
      job.comment = CommentFrom::kFile;
      job.comment_file = s.substr(2);
      return true;
    });
    // -e1 leaves out only the source directory, as paths are taken from it.
    const bool recurse = std::any_of(args.switches.begin(), args.switches.end(), [](const std::string& s) { return switch_is(s, "-r"); });
    const bool no_paths = std::any_of(args.switches.begin(), args.switches.end(), [](const std::string& s) { return switch_is(s, "-e"); });
    job.keep_paths = recurse && !no_paths;
    return pack_command(host_names, args, {"-jm", "-m1", "-e", "-e1", "-r", "-y", "-i"}, job, arj_packer());
  }
  return failure(Fault::kBadParameters, "unknown command " + command);
}

}  // namespace
}  // namespace plix::archivers

int main(int argc, char** argv) {
  using namespace plix::archivers;
  hold_termination_signals();
  plix::HostNames host_names;
  finish("ARJ", kCodes, run(host_names, argc, argv));
}
