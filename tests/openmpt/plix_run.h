// Runs the plix binary on one module in a fresh directory of its own.
#pragma once

#include <string>
#include <vector>

#include "fixtures/module_builders.h"

namespace plix::openmpt_proof {

using fixtures::Bytes;

struct RunResult {
  int exit_status = -1;  // -1 when the program did not end normally
  std::string output;    // what it wrote to stdout and stderr
};

// Runs the binary with the arguments in dir as current directory, with
// NO_COLOR set and its output going to a file outside dir.
RunResult run_plix(const std::string& dir, const std::string& output_file, const std::vector<std::string>& args);

// The names of all entries in dir, sorted.
std::vector<std::string> list_entries(const std::string& dir);

}  // namespace plix::openmpt_proof
