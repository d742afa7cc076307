// LHA.EXE: "e" unpacks an LZH archive flat, "x" with its folders, with
// lhasa; "m" moves files into a new one, with the folders below with -r2,
// with jlha. Neither tool's codes are LHA's: they are told
// by the program (jlha even ends with 0 after a failure, so the new
// archive is always tested and read back).
#include <algorithm>

#include "archivers/command_line.h"
#include "archivers/tool.h"
#include "archivers/tools.h"

namespace plix::archivers {
namespace {

// LHA's codes: 1 a file not processed, 2 a fatal error, 3 a write error.
// Unpacking has no severe code, packing no light one (plix takes every
// failed pack as severe).
constexpr ExitCodes kCodes{
    .bad_parameters = 2,
    .bad_comment = 2,
    .cannot_open = 2,
    .not_this_kind = 2,
    .unknown_kind = 2,
    .no_unpacker = 2,
    .tool_missing = 2,
    .damaged = 1,
    .no_files = 1,
    .cannot_create = 2,
    .test_failed = 2,
    .disk_full = 3,
    .write_error = 3,
    .host_error = 2,
    .no_memory = 2,
    .sources_kept = 1,
    .not_supported = 2,
    .interrupted = 2,
};

Outcome run(HostNames& host_names, int argc, char** argv) {
  if (argc < 2) return failure(Fault::kBadParameters, "usage: LHA e archive [target/] [mask...] | LHA m archive dir/*.*");
  const std::string command = argv[1];
  const Arguments args = split_arguments(argc, argv, 2);
  if (switch_is(command, "e") || switch_is(command, "x")) {
    return unpack_command(host_names, args, {}, ".LZH", only(&lhasa_unpacker(), ArchiveFormat::kLzh),
                          switch_is(command, "x"));
  }
  if (switch_is(command, "m") || switch_is(command, "a")) {
    PackJob job;
    job.ext = ".LZH";
    job.move = switch_is(command, "m");
    job.keep_paths = std::any_of(args.switches.begin(), args.switches.end(), [](const std::string& s) { return switch_is(s, "-r2"); });
    return pack_command(host_names, args, {"-a", "-r2", "-x"}, job, jlha_packer());
  }
  return failure(Fault::kBadParameters, "unknown command " + command);
}

}  // namespace
}  // namespace plix::archivers

int main(int argc, char** argv) {
  using namespace plix::archivers;
  hold_termination_signals();
  plix::HostNames host_names;
  finish("LHA", kCodes, run(host_names, argc, argv));
}
