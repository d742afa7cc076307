// The process service on a POSIX host.
#pragma once

#include "platform/process.h"

namespace plix {

class PosixProcess : public Process {
 public:
  std::string path_variable() override;
  std::string user_config_dir() override;
  ChildResult run_child(std::string_view program, std::string_view tail, unsigned time_limit) override;
  int close_handle(int handle) override;
  int duplicate_handle(int handle) override;
  int force_duplicate(int handle, int target) override;
};

}  // namespace plix
