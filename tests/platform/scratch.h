// Host files laid out in a fresh temporary directory for a platform test:
// modes, listings, and the DOS spelling of a path.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_host.h"

namespace plix::testing {

class Scratch {
 public:
  const std::string& root() const { return dir_.path(); }
  std::string path(const std::string& name) const { return dir_ / name; }
  // The same place as a DOS path: backslashes and a drive prefix.
  std::string dos(const std::string& name) const {
    std::string p = "C:" + path(name);
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
  }

  void write(const std::string& name, const std::string& content, mode_t mode = 0644) const {
    write_text(path(name), content);
    ::chmod(path(name).c_str(), mode);
  }
  void mkdir(const std::string& name) const { ::mkdir(path(name).c_str(), 0755); }
  std::string read(const std::string& name) const { return read_text(path(name)); }
  bool exists(const std::string& name) const { return testing::exists(path(name)); }
  struct stat stat(const std::string& name) const {
    struct stat st {};
    ::lstat(path(name).c_str(), &st);
    return st;
  }
  // The host names in the directory `name`, sorted.
  std::vector<std::string> list(const std::string& name = "") const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(name.empty() ? root() : path(name))) {
      names.push_back(e.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  TempDir dir_;
};

// Sets (or, with nullptr, unsets) an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
      had_ = true;
    }
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      ::setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

}  // namespace plix::testing
