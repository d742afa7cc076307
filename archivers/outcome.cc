/*
 * Turns the result of an archiver run into the line the user sees and the exit code the calling
 * program expects. Failed host calls enter as errno values and are sorted into faults; each
 * program's own table then maps the fault to a number. The last step prints and ends the process,
 * so nothing after it runs.
 */
#include "archivers/outcome.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "archivers/tool.h"

namespace plix::archivers {

int exit_code(const ExitCodes& c, const Outcome& o) {
  switch (o.fault) {
    case Fault::kNone: return 0;
    case Fault::kBadParameters: return c.bad_parameters;
    case Fault::kBadComment: return c.bad_comment;
    case Fault::kCannotOpen: return c.cannot_open;
    case Fault::kNotThisKind: return c.not_this_kind;
    case Fault::kUnknownKind: return c.unknown_kind;
    case Fault::kNoUnpacker: return c.no_unpacker;
    case Fault::kToolMissing: return c.tool_missing;
    // A tool's success is checked by its caller, so a code passed on is never 0.
    case Fault::kToolCode: return o.tool_code != 0 ? o.tool_code : c.damaged;
    case Fault::kDamaged: return c.damaged;
    case Fault::kNoFiles: return c.no_files;
    case Fault::kCannotCreate: return c.cannot_create;
    case Fault::kTestFailed: return c.test_failed;
    case Fault::kDiskFull: return c.disk_full;
    case Fault::kWriteError: return c.write_error;
    case Fault::kHostError: return c.host_error;
    case Fault::kNoMemory: return c.no_memory;
    case Fault::kSourcesKept: return c.sources_kept;
    case Fault::kNotSupported: return c.not_supported;
    case Fault::kInterrupted: return c.interrupted;
  }
  return c.damaged;
}

Fault fault_of_errno(int host_errno) {
  switch (host_errno) {
    // A used-up quota counts as a full disk: with LHA's table either one ends in exit code 3.
    case ENOSPC:
    case EDQUOT:
      return Fault::kDiskFull;
    case EIO:
      return Fault::kWriteError;
    case ENOMEM:
      return Fault::kNoMemory;
    default:
      return Fault::kHostError;
  }
}

// Leaves tool_code and signal at 0 and detail empty; a caller reporting kToolCode sets the code
// afterwards, as packing does.
Outcome failure(Fault fault, std::string text) {
  Outcome o;
  o.fault = fault;
  o.text = std::move(text);
  return o;
}

Outcome host_failure(int host_errno, const std::string& what) {
  return failure(fault_of_errno(host_errno), what + ": " + std::strerror(host_errno));
}

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up would compare as below 0x20 and turn into '?';
    // unsigned, they pass unchanged.
    const auto b = static_cast<unsigned char>(c);
    out += (b < 0x20 || b == 0x7F) ? '?' : c;
  }
  return out;
}

void finish(const char* program, const ExitCodes& codes, const Outcome& outcome) {
  std::string shown = std::string(program) + ": " + printable(outcome.text) + "\n";
  // The tool's own words say what went wrong; its last lines are enough.
  for (const std::string& line : last_lines(outcome.detail, 6)) shown += "  " + printable(line) + "\n";
  std::fwrite(shown.data(), 1, shown.size(), stdout);
  // Flushed here because a process ended by a signal does not write out its stdio buffers.
  std::fflush(stdout);
  end_program(exit_code(codes, outcome), outcome.fault == Fault::kInterrupted ? outcome.signal : 0);
}

}  // namespace plix::archivers
