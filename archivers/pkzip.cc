// PKZIP.EXE: "-m" moves files into a new ZIP archive, with zip; "-rp"
// takes in the folders below, with their paths; "-z" takes the archive
// comment from standard input. Info-ZIP's exit codes follow PKWARE's, so
// zip's are passed on.
#include <algorithm>

#include "archivers/command_line.h"
#include "archivers/tool.h"
#include "archivers/tools.h"

namespace plix::archivers {
namespace {

constexpr ExitCodes kCodes{
    .bad_parameters = 16,
    .bad_comment = 7,
    .cannot_open = 18,
    .not_this_kind = 16,
    .unknown_kind = 16,
    .no_unpacker = 16,
    .tool_missing = 16,
    .damaged = 3,
    .no_files = 12,
    .cannot_create = 15,
    .test_failed = 8,
    .disk_full = 14,
    .write_error = 14,
    .host_error = 15,
    .no_memory = 4,
    .sources_kept = 18,
    .not_supported = 16,
    .interrupted = 9,
};

Outcome run(HostNames& host_names, int argc, char** argv) {
  const Arguments args = split_arguments(argc, argv, 1);
  PackJob job;
  job.ext = ".ZIP";
  job.move = false;
  bool recurse = false;
  bool paths = false;
  for (const std::string& s : args.switches) {
    if (switch_is(s, "-m")) {
      job.move = true;
    } else if (switch_is(s, "-z")) {
      job.comment = CommentFrom::kStandardInput;
    } else if (switch_is(s, "-rp")) {
      recurse = paths = true;
    }
    recurse = recurse || switch_is(s, "-r");
    paths = paths || switch_is(s, "-p");
  }
  job.keep_paths = recurse && paths;
  return pack_command(host_names, args, {"-m", "-z", "-a", "-r", "-p", "-rp"}, job, zip_packer());
}

}  // namespace
}  // namespace plix::archivers

int main(int argc, char** argv) {
  using namespace plix::archivers;
  hold_termination_signals();
  plix::HostNames host_names;
  finish("PKZIP", kCodes, run(host_names, argc, argv));
}
