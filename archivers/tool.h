// Running one of Debian's archivers as a child: an argument vector (no
// shell), its own session (no terminal to ask from), standard input
// /dev/null or what the caller hands it, and its output kept for a report.
//
// Termination signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT) are held for the
// whole program, so that it always removes its private directories; one
// that comes while a tool runs is passed on to the tool, and the program
// ends by it once it has cleaned up.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plix::archivers {

struct ToolCall {
  std::vector<std::string> argv = {};  // argv[0] is looked up along PATH
  std::string cwd = {};
  int stdin_fd = -1;  // -1: /dev/null
  int fd3 = -1;       // handed to the tool as descriptor 3 (/dev/fd/3)
  std::vector<std::string> env = {};  // NAME=VALUE entries set for the tool
  bool whole_output = false;          // keep all it writes, not only the end
};

struct ToolRun {
  bool started = false;
  int spawn_error = 0;  // errno when it could not be started
  int code = 0;         // exit code when it exited
  int signal = 0;       // the signal that ended it, 0 when it exited
  std::string output;   // the end of its standard output and error (all of it, when asked)
};

// Call first in main: holds the termination signals and ignores SIGPIPE.
void hold_termination_signals();

// The termination signal received so far, 0 when none.
int termination_requested();

ToolRun run_tool(const ToolCall& call);

// Ends the program: by a termination signal received, else by `signal`
// when not 0 (as the tool ended), else with `code`.
[[noreturn]] void end_program(int code, int signal);

// The last `count` non-empty lines of a tool's output (line ends \n or \r).
std::vector<std::string> last_lines(std::string_view output, size_t count);

}  // namespace plix::archivers
