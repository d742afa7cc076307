/*
 * Runs a program as a child process and returns its exit status and output, and lists a
 * directory's entries. The output goes through a file, so the parent can wait first and read
 * afterwards; a full pipe would block the child during that wait.
 */
#include "openmpt/plix_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace plix::openmpt_proof {

RunResult run_plix(const std::string& dir, const std::string& output_file, const std::vector<std::string>& args) {
  std::vector<std::string> argv_text = {PLIX_BINARY};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  RunResult result;
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Opened before chdir, so a relative output path still means the parent's directory.
    const int out = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open("/dev/null", O_RDONLY);
    // _exit skips the exit handlers and stdio buffers that fork copied from the parent; 125 marks
    // a failed setup, 126 a failed execv.
    if (out < 0 || in < 0 || chdir(dir.c_str()) != 0) _exit(125);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    setenv("NO_COLOR", "1", 1);
    unsetenv("CLICOLOR_FORCE");
    execv(argv[0], argv.data());
    _exit(126);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  std::ifstream f(output_file, std::ios::binary);
  result.output.assign(std::istreambuf_iterator<char>(f), {});
  return result;
}

std::vector<std::string> list_entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  // The directory iterator gives no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace plix::openmpt_proof
