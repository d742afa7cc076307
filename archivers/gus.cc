// GUS.EXE, the universal unpacker: tells the archive's kind by its
// signature (the archive copy has no extension to go by) and unpacks it,
// with its folders, with the tool that reads it: the one the kind's own program uses
// for ZIP, ARJ and LZH (so that both give the same files), nomarch for
// ARC and PAK, unar for RAR, ZOO, SQZ and HYP. No tool on this host reads
// UC2.
#include <map>

#include "archivers/archive_record.h"
#include "archivers/command_line.h"
#include "archivers/kinds.h"
#include "archivers/tool.h"
#include "archivers/tools.h"

namespace plix::archivers {
namespace {

// 204 and 210 end plix's run; 203, 208, 211, 220 and 255 stop it from
// unpacking more archives; the others give up this archive only.
constexpr ExitCodes kCodes{
    .bad_parameters = 203,
    .bad_comment = 203,
    .cannot_open = 201,
    .not_this_kind = 200,
    .unknown_kind = 200,
    .no_unpacker = 202,
    .tool_missing = 220,
    .damaged = 205,
    .no_files = 206,
    .cannot_create = 203,
    .test_failed = 205,
    .disk_full = 204,
    .write_error = 210,
    .host_error = 203,
    .no_memory = 208,
    .sources_kept = 205,
    .not_supported = 202,
    .interrupted = 255,
};

// GUS's codes are its own: no tool's code is passed on.
const Unpacker* with_gus_codes(const Unpacker& tool) {
  static std::map<const Unpacker*, Unpacker> copies;
  Unpacker& copy = copies.try_emplace(&tool, tool).first->second;
  copy.passes_codes = false;
  return &copy;
}

const Unpacker* by_signature(const std::string& archive, Outcome* refusal) {
  ArchiveFormat kind = ArchiveFormat::kUnknown;
  if (int e = kind_of_file(archive, &kind)) {
    *refusal = host_failure(e, "cannot read the archive");
    refusal->fault = Fault::kCannotOpen;
    return nullptr;
  }
  switch (kind) {
    case ArchiveFormat::kZip:
      return with_gus_codes(unzip_unpacker());
    case ArchiveFormat::kArj:
      return with_gus_codes(arj_unpacker_for(archive));
    case ArchiveFormat::kLzh:
      return with_gus_codes(lhasa_unpacker());
    case ArchiveFormat::kArc:
      return with_gus_codes(nomarch_unpacker());
    case ArchiveFormat::kUc2:
      *refusal = failure(Fault::kNoUnpacker, "no program on this system unpacks UC2 archives");
      return nullptr;
    case ArchiveFormat::kUnknown:
      *refusal = failure(Fault::kUnknownKind, "not an archive of a kind known here");
      return nullptr;
    default:
      return with_gus_codes(unar_unpacker());
  }
}

Outcome run(HostNames& host_names, int argc, char** argv) {
  Arguments args = split_arguments(argc, argv, 1, true);
  UnpackJob job;
  job.keep_paths = true;
  job.record = take_record_switch(&args.switches);
  const std::vector<std::string>& ops = args.operands;
  if (!all_known(args.switches, {"/N", "-N"}) || ops.empty() || ops.size() > 3) {
    return failure(Fault::kBadParameters, "usage: GUS archive [mask [target]] [/N]");
  }
  job.archive = ops[0];
  for (size_t i = 1; i < ops.size(); ++i) {
    if (i == 2 || names_directory(ops[i])) {
      job.target = ops[i];
    } else {
      job.masks.push_back(ops[i]);
    }
  }
  return unpack(host_names, job, by_signature);
}

}  // namespace
}  // namespace plix::archivers

int main(int argc, char** argv) {
  using namespace plix::archivers;
  hold_termination_signals();
  plix::HostNames host_names;
  finish("GUS", kCodes, run(host_names, argc, argv));
}
