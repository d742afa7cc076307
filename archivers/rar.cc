// RAR.EXE: "e" unpacks a RAR archive flat, "x" with its folders, with
// unar. No Debian tool packs
// RAR, so every packing command fails with RAR's code for a command it
// cannot carry out, which leaves the files as they are.
#include "archivers/command_line.h"
#include "archivers/tool.h"
#include "archivers/tools.h"

namespace plix::archivers {
namespace {

constexpr ExitCodes kCodes{
    .bad_parameters = 7,
    .bad_comment = 7,
    .cannot_open = 6,
    .not_this_kind = 3,
    .unknown_kind = 3,
    .no_unpacker = 7,
    .tool_missing = 2,
    .damaged = 3,
    .no_files = 10,
    .cannot_create = 9,
    .test_failed = 3,
    .disk_full = 5,
    .write_error = 5,
    .host_error = 2,
    .no_memory = 8,
    .sources_kept = 1,
    .not_supported = 7,
    .interrupted = 255,
};

Outcome run(HostNames& host_names, int argc, char** argv) {
  if (argc < 2) return failure(Fault::kBadParameters, "usage: RAR e archive [mask...] [target/]");
  const std::string command = argv[1];
  const Arguments args = split_arguments(argc, argv, 2);
  if (switch_is(command, "e") || switch_is(command, "x")) {
    return unpack_command(host_names, args, {"-c-", "-y"}, ".RAR", only(&unar_unpacker(), ArchiveFormat::kRar),
                          switch_is(command, "x"));
  }
  for (const char* packing : {"a", "m", "mc", "mf", "u", "f"}) {
    if (switch_is(command, packing)) return failure(Fault::kNotSupported, "cannot pack RAR archives on this system");
  }
  return failure(Fault::kBadParameters, "unknown command " + command);
}

}  // namespace
}  // namespace plix::archivers

int main(int argc, char** argv) {
  using namespace plix::archivers;
  hold_termination_signals();
  plix::HostNames host_names;
  finish("RAR", kCodes, run(host_names, argc, argv));
}
