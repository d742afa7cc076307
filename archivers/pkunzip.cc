// PKUNZIP.EXE: unpacks a ZIP archive flat, or with its folders with -d,
// with unzip. Info-ZIP's exit codes follow PKWARE's, so unzip's are passed
// on.
#include <algorithm>

#include "archivers/command_line.h"
#include "archivers/tool.h"
#include "archivers/tools.h"

namespace plix::archivers {
namespace {

constexpr ExitCodes kCodes{
    .bad_parameters = 10,
    .bad_comment = 10,
    .cannot_open = 9,
    .not_this_kind = 9,
    .unknown_kind = 9,
    .no_unpacker = 10,
    .tool_missing = 10,
    .damaged = 3,
    .no_files = 11,
    .cannot_create = 10,
    .test_failed = 3,
    .disk_full = 50,
    .write_error = 50,
    .host_error = 10,
    .no_memory = 4,
    .sources_kept = 1,
    .not_supported = 10,
    .interrupted = 255,
};

Outcome run(HostNames& host_names, int argc, char** argv) {
  const Arguments args = split_arguments(argc, argv, 1);
  const bool folders = std::any_of(args.switches.begin(), args.switches.end(), [](const std::string& s) { return switch_is(s, "-d"); });
  return unpack_command(host_names, args, {"-d"}, ".ZIP", only(&unzip_unpacker()), folders);
}

}  // namespace
}  // namespace plix::archivers

int main(int argc, char** argv) {
  using namespace plix::archivers;
  hold_termination_signals();
  plix::HostNames host_names;
  finish("PKUNZIP", kCodes, run(host_names, argc, argv));
}
