// Doubles and helpers for tests: a console that records what is written, a
// process with a chosen PATH, temporary directories, and running the real
// binary.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/file_system_posix.h"
#include "platform/process.h"
#include "support/faulty_file_system.h"

namespace plix::testing {

// Records every byte written; colours and pauses go to their own logs.
class RecordingConsole : public Console {
 public:
  void write(std::string_view text) override { text_.append(text); }
  void write_module_text(std::string_view bytes) override { text_.append(bytes); }
  void write_host_name(std::string_view bytes) override { text_.append(bytes); }
  void set_color(uint8_t color) override { colors_.push_back(color); }
  void pause(unsigned ms) override { pauses_.push_back(ms); }
  void cursor_up(unsigned lines) override { cursor_ups_.push_back(lines); }
  void flush() override {}

  const std::string& text() const { return text_; }
  const std::vector<uint8_t>& colors() const { return colors_; }
  const std::vector<unsigned>& pauses() const { return pauses_; }
  const std::vector<unsigned>& cursor_ups() const { return cursor_ups_; }
  void clear() { text_.clear(); colors_.clear(); pauses_.clear(); cursor_ups_.clear(); }

 private:
  std::string text_;
  std::vector<uint8_t> colors_;
  std::vector<unsigned> pauses_;
  std::vector<unsigned> cursor_ups_;
};

class FakeProcess : public Process {
 public:
  std::string path = "";
  std::string config_dir = "";
  std::string path_variable() override { return path; }
  std::string user_config_dir() override { return config_dir; }
  ChildResult run_child(std::string_view, std::string_view, unsigned) override { return ChildResult{}; }
  int close_handle(int) override { return 0; }
  int duplicate_handle(int) override { return -1; }
  int force_duplicate(int, int) override { return 0; }
};

// A fresh directory, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Names in the directory, sorted (no "." or "..").
  std::vector<std::string> names() const;

 private:
  std::string path_;
};

// Makes `dir` the current directory for the object's lifetime.
class CurrentDir {
 public:
  explicit CurrentDir(const std::string& dir);
  ~CurrentDir();

 private:
  std::string old_;
};

struct BinaryRun {
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error, byte for byte
  int status = -1;  // exit status
};
// Runs the real binary in `dir` with the parameters, standard output a pipe,
// standard error a file of its own, standard input /dev/null. `env` entries are set on top of the test's own
// environment (NO_COLOR and CLICOLOR_FORCE are removed unless given).
BinaryRun run_binary(const std::string& dir, const std::vector<std::string>& params,
                     const std::map<std::string, std::string>& env = {});
// Runs a command line through /bin/sh in `dir`, with $PLIX naming the binary,
// so that the shell expands globs as a user's shell would.
BinaryRun run_in_shell(const std::string& dir, const std::string& command,
                       std::map<std::string, std::string> env = {});

// The real logic in-process, in a fresh current directory, on the real file
// system behind a FaultyFileSystem, with a recording console.
class Sandbox {
 public:
  TempDir dir;
  CurrentDir cwd{dir.path()};
  HostNames names;
  PosixFileSystem real_fs{names};
  FaultyFileSystem fs{real_fs};
  RecordingConsole con;
  FakeProcess process;

  int run(const std::vector<std::string>& params);
  std::string path(const std::string& name) const { return dir / name; }
};

std::string read_text(const std::string& path);
// How often `part` occurs in `text`, overlapping ones counted.
size_t count_of(const std::string& text, const std::string& part);
void write_text(const std::string& path, const std::string& text);
bool exists(const std::string& path);

// The folder of real modules, or "" when it is not there.
std::string corpus_dir();

}  // namespace plix::testing
