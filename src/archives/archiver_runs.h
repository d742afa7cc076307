// The archiver programs run as children: which program a step runs, its
// command tail, the PKZIP comment through standard input, and what the
// child's exit word means for the archive and for the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/module_job.h"
#include "core/options.h"
#include "platform/process.h"

namespace plix {

// The kinds of archiver, numbered as the PACK and UNPACK settings number them.
enum ArchiverKind : uint8_t {
  kKindNone = 0,
  kKindGus = kUnpackGus,
  kKindArj = kPackArj,
  kKindZip = kPackZip,
  kKindRar = kPackRar,
  kKindUc2 = kPackUc2,
  kKindLha = kPackLha,
};

// What a step came to: the archive is given up after a light error, the
// run ends after a severe one.
enum class ArchiverRun : uint8_t { kSuccess = 0, kLight = 1, kSevere = 3 };

// A step's result, and whether its error would come again with every
// archive: then no more archives are processed.
struct StepResult {
  ArchiverRun run = ArchiverRun::kSuccess;
  bool no_more_archives = false;
};

// The kind an archive of this exact extension belongs to.
ArchiverKind kind_of_extension(std::string_view ext);
// GUS when the unpacker is GUS, else by the extension.
ArchiverKind unpack_kind(const OptionSet& options, std::string_view ext);
// The packer setting, or by the extension when it is SAME.
ArchiverKind pack_kind(const OptionSet& options, std::string_view ext);
// ".ARJ", ".ZIP", ".RAR", ".UC2", ".LZH"; "" for the others.
const char* packed_extension(ArchiverKind kind);

struct ChildCommand {
  Archiver program = kArchiverCount;  // kArchiverCount: nothing to run
  const char* program_name = "";      // as it is written after the prefix
  std::string tail;
  bool comment_on_input = false;      // PKZIP reads the comment file on standard input
};
// The archive work directory and the archive record lie in `dir`, the
// archive's own folder, beside the archive copy. A path of the tail that
// would begin with '-' is written from ".\" on, so that no archiver takes
// it for a switch.
ChildCommand unpack_command_line(ArchiverKind kind, std::string_view dir);
// `comment_file` is "" when no comment is set.
ChildCommand pack_command_line(ArchiverKind kind, std::string_view dir, std::string_view name,
                          std::string_view comment_file);

// What the exit word of each step means; `clears_archives` tells whether
// the error would come again with every archive.
ArchiverRun classify_unpack(ArchiverKind kind, uint16_t exit_word, bool* clears_archives);
ArchiverRun classify_pack(ArchiverKind kind, uint16_t exit_word, bool* clears_archives);

// What a step needs beyond module handling's job.
struct ArchiverJob {
  FileSystem& fs;
  Console& con;
  Process& process;
  const OptionSet& options;
  const ArchiverLocations& archivers;
};

// Both steps run the program (when there is one), print the exit word
// under /X, and say no more archives where the classification says so. A
// program that cannot be started is a light error after which no more
// archives are processed: it could not be started for any other archive
// either. One that is still running at the time limit (CHILD_TIMEOUT) is
// stopped: a light error of its step, which lets other archives be
// unpacked.
StepResult unpack_step(ArchiverJob& job, std::string_view dir, std::string_view ext);
// On success `ext` becomes the new archive's extension. With no archiver
// for the extension nothing runs and the step is a light error: no new
// archive exists.
StepResult pack_step(ArchiverJob& job, std::string_view dir, std::string_view name, std::string* ext);

}  // namespace plix
