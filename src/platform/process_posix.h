// The process service on a POSIX host.
#pragma once

#include "platform/host_names_posix.h"
#include "platform/process.h"

namespace plix {

class PosixProcess : public Process {
 public:
  // A child is found by `names`, is handed their aliases, and may change
  // any directory they know.
  explicit PosixProcess(HostNames& names) : names_(names) {}
  std::string path_variable() override;
  std::string user_config_dir() override;
  ChildResult run_child(std::string_view program, std::string_view tail, unsigned time_limit) override;
  int close_handle(int handle) override;
  int duplicate_handle(int handle) override;
  int force_duplicate(int handle, int target) override;

 private:
  HostNames& names_;
};

}  // namespace plix
