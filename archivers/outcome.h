// How a run of one archiver program ended, and the DOS exit code each
// program gives for it.
#pragma once

#include <string>
#include <string_view>

namespace plix::archivers {

enum class Fault {
  kNone,
  kBadParameters,    // a command tail the program does not take
  kBadComment,       // the comment on standard input cannot be used
  kCannotOpen,       // the archive or the comment file is missing or unreadable
  kNotThisKind,      // the archive is not of the program's kind
  kUnknownKind,      // no signature known (GUS)
  kNoUnpacker,       // a kind no tool on this host reads
  kToolMissing,      // the Debian tool is not installed
  kToolCode,         // the tool ended with a code that is the program's own
  kDamaged,          // the tool failed on the archive
  kNoFiles,          // nothing to unpack or to pack
  kCannotCreate,     // the new archive's name is taken or cannot be made
  kTestFailed,       // the new archive does not pass its test
  kDiskFull,         // ENOSPC, EDQUOT
  kWriteError,       // EIO
  kHostError,        // any other failure of a host call
  kNoMemory,
  kSourcesKept,      // the archive is complete, but a source could not be deleted
  kNotSupported,     // a command this host cannot carry out (packing RAR)
  kInterrupted,      // a termination signal, or the tool ended by one
};

struct Outcome {
  Fault fault = Fault::kNone;
  int tool_code = 0;   // with kToolCode
  int signal = 0;      // with kInterrupted: the signal the program ends by
  std::string text;    // the line shown for it
  std::string detail;  // the tool's last lines of output, shown below it
};

// One program's exit code for every fault; 0 only for success.
struct ExitCodes {
  int bad_parameters;
  int bad_comment;
  int cannot_open;
  int not_this_kind;
  int unknown_kind;
  int no_unpacker;
  int tool_missing;
  int damaged;
  int no_files;
  int cannot_create;
  int test_failed;
  int disk_full;
  int write_error;
  int host_error;
  int no_memory;
  int sources_kept;
  int not_supported;
  int interrupted;  // used only when the signal does not end the program
};

int exit_code(const ExitCodes& codes, const Outcome& outcome);

// The fault a failed host call stands for.
Fault fault_of_errno(int host_errno);
Outcome failure(Fault fault, std::string text);
Outcome host_failure(int host_errno, const std::string& what);

// Prints the outcome as one line (and the tool's output after a failure)
// and ends the program: by the signal it asks for, or with its exit code.
[[noreturn]] void finish(const char* program, const ExitCodes& codes, const Outcome& outcome);

// Bytes of names and tool output as they may reach a terminal: control
// codes become '?'.
std::string printable(std::string_view text);

}  // namespace plix::archivers
