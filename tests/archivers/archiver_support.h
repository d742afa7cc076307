// Helpers for the archiver programs' tests: running a built program (with
// standard input, a PATH of fakes, a small disk), running the real tools,
// and building archives, hostile ones included, byte by byte.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plix::testing::archivers {

struct ProgramRun {
  std::string out;  // standard output and error
  int code = -1;    // exit code, -1 when ended by a signal
  int signal = 0;   // the signal that ended it
};

struct RunOptions {
  std::optional<std::string> input = {};  // standard input (a pipe); /dev/null when not set
  std::string path_front = {};            // a directory put before PATH
  std::string path = {};                  // the whole PATH, when set
};

// The built program `name` ("ARJ.EXE", ...), run in `dir`.
ProgramRun run_archiver(const std::string& name, const std::string& dir, const std::vector<std::string>& args,
                        const RunOptions& options = {});

// A tool run in `dir`; its exit code (-1 when it cannot be run), output kept.
int run_tool_in(const std::string& dir, const std::vector<std::string>& argv, std::string* output = nullptr);

// Whether `name` is found along PATH.
bool have_tool(const std::string& name);

// The tools an archive kind's tests need; the message a skipped test gives.
std::string missing_tools(const std::vector<std::string>& tools);

// Whether the tools are installed; when not, `skipped` says so, for a
// table test to skip with at its end (the rows it could run have run).
bool have_tools(const std::vector<std::string>& tools, std::string* skipped);

using Files = std::vector<std::pair<std::string, std::string>>;  // name (may hold '/'), content

// Writes the files under `dir`, making directories as needed.
void write_files(const std::string& dir, const Files& files);

// Every path below `dir` (relative, sorted), with "/" after directories and
// " -> target" after links.
std::vector<std::string> tree(const std::string& dir);

// Archives made by the real tools from `files` (written to a scratch
// directory first), at `archive`; false when the tool failed.
bool make_zip(const std::string& archive, const Files& files);
bool make_arj(const std::string& archive, const Files& files);
bool make_lzh(const std::string& archive, const Files& files);

// Archives built byte by byte, for names no tool would write.
struct Member {
  std::string name;
  std::string content;
  enum Type { kFile, kDirectory, kSymlink } type = kFile;  // a symlink's target is its content
};
std::string build_zip(const std::vector<Member>& members);
std::string build_dos_zip(const std::vector<Member>& members);  // made on DOS: names in code page 437
std::string build_arj(const std::vector<Member>& members);
std::string build_lzh(const std::vector<Member>& members);  // level 0, stored
std::string build_arc(const std::vector<Member>& members);  // stored

// A file's content as size and hash, so that a failing comparison prints
// no noise; `digests` gives it for every regular file below `dir`.
std::string digest(const std::string& content);
std::map<std::string, std::string> digests(const std::string& dir);

// `size` bytes that do not compress.
std::string noise(size_t size, unsigned seed = 1);

// A directory of fake tools, each a shell script with the given body.
void write_fake_tool(const std::string& dir, const std::string& name, const std::string& body);

// Runs the program with `mount_point` (an existing empty directory) as a
// fresh tmpfs of `bytes` in a private mount namespace, after `prepare` ran
// there; gives the run and what the tmpfs held at its end. nullopt when the
// host does not let a test mount.
struct SmallDiskRun {
  ProgramRun run;
  std::vector<std::string> left;  // tree(mount_point) when the program had ended
};
std::optional<SmallDiskRun> run_on_small_disk(const std::string& mount_point, size_t bytes,
                                              const std::function<void()>& prepare, const std::string& name,
                                              const std::string& dir, const std::vector<std::string>& args);

}  // namespace plix::testing::archivers
