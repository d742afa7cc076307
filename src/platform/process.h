// The process service: environment, child processes and standard handles.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plix {

struct ChildResult {
  bool started = false;    // false: the program could not be run at all
  uint16_t exit_word = 0;  // low byte exit code; high byte 0 normal, 1 Ctrl-C, 2 other end
  int error = 0;           // DOS error number when not started
  bool timed_out = false;  // it was still running at the time limit, and was ended
};

class Process {
 public:
  virtual ~Process() = default;
  // PATH in DOS form: elements separated by ';'.
  virtual std::string path_variable() = 0;
  // The folder of the user's own settings for this program, ending with a
  // separator, or "" when the host has none.
  virtual std::string user_config_dir() = 0;
  // Runs a program (a DOS path) with a DOS command tail and waits for it;
  // neither is cut. A request to stop that comes meanwhile (Ctrl-C, SIGTERM,
  // SIGHUP) is passed on to the child, and the child is waited for; one
  // still running after `time_limit` seconds (0: no limit) is ended.
  virtual ChildResult run_child(std::string_view program, std::string_view tail, unsigned time_limit) = 0;
  virtual int close_handle(int handle) = 0;
  // The new handle, or -1.
  virtual int duplicate_handle(int handle) = 0;
  virtual int force_duplicate(int handle, int target) = 0;
};

}  // namespace plix
