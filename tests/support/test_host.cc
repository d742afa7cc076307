/*
 * Gives tests scratch directories, a switched working directory, small file helpers and two ways
 * to run the program. Sandbox::run calls run_plix inside the test process, while run_binary and
 * run_in_shell both go through run_program, which forks, captures both output streams and reports
 * the exit status. The working directory is shared by the whole process, so CurrentDir objects
 * must be destroyed in reverse order of creation. Setup failures in the directory classes and in
 * run_program's pipe and temporary file throw std::runtime_error.
 */
#include "support/test_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "run/main_block.h"

extern char** environ;

namespace plix::testing {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/plix-test-XXXXXX";
  // mkdtemp replaces the X's in place, so the pattern must be a writable string; afterwards it
  // holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Read-only files and directories are made writable so that they can go.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // chmod follows symbolic links, so links are skipped to leave their targets outside the tree
    // alone. A directory gets its new mode before the iterator advances into it, which lets a
    // locked one be listed.
    if (!it->is_symlink()) chmod(it->path().c_str(), 0700);
  }
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> TempDir::names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

CurrentDir::CurrentDir(const std::string& dir) {
  char buf[4096];
  if (getcwd(buf, sizeof buf) == nullptr) throw std::runtime_error("getcwd failed");
  old_ = buf;
  if (chdir(dir.c_str()) != 0) throw std::runtime_error("chdir failed");
}

// In Sandbox, cwd is declared after dir and so destroyed first: the process leaves the directory
// before it is removed.
CurrentDir::~CurrentDir() { (void)!chdir(old_.c_str()); }

namespace {

BinaryRun run_program(const std::string& dir, std::vector<std::string> args,
                      const std::map<std::string, std::string>& env) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  // A file, not a pipe: what the run and its children write there can
  // never block it while standard output is read.
  FILE* err = std::tmpfile();
  if (err == nullptr) throw std::runtime_error("tmpfile failed");
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('='));
    if (key == "NO_COLOR" || key == "CLICOLOR_FORCE" || env.count(key)) continue;
    env_strings.push_back(entry);
  }
  for (const auto& [key, value] : env) env_strings.push_back(key + "=" + value);
  std::vector<char*> envp;
  // These pointers lead into env_strings, which must not grow from here on, since reallocation
  // would leave them dangling.
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (std::string& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(fileno(err), 2);
    close(fds[0]);
    close(fds[1]);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    if (chdir(dir.c_str()) != 0) _exit(127);
    // execve does no PATH search, and a relative argv[0] is resolved against dir, because chdir
    // has already happened.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // Without this close the parent would itself hold a write end, and the read loop would never see
  // end of file.
  close(fds[1]);
  BinaryRun run;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) run.out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // Waiting comes after draining the pipe; a child blocked on a full pipe would otherwise never
  // exit.
  waitpid(pid, &status, 0);
  // A run ended by a signal gives -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The child's descriptor shares this file offset, so it stands after the last byte written.
  std::rewind(err);
  while ((n = read(fileno(err), buf, sizeof buf)) > 0) run.err.append(buf, static_cast<size_t>(n));
  std::fclose(err);
  return run;
}

}  // namespace

BinaryRun run_binary(const std::string& dir, const std::vector<std::string>& params,
                     const std::map<std::string, std::string>& env) {
  std::vector<std::string> args{PLIX_BINARY};
  args.insert(args.end(), params.begin(), params.end());
  return run_program(dir, std::move(args), env);
}

BinaryRun run_in_shell(const std::string& dir, const std::string& command,
                       std::map<std::string, std::string> env) {
  env["PLIX"] = PLIX_BINARY;
  return run_program(dir, {"/bin/sh", "-c", command}, env);
}

int Sandbox::run(const std::vector<std::string>& params) {
  Host host{fs, process, con};
  return run_plix(host, params);
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  // Advancing by one finds "aa" three times in "aaaa", at 0, 1 and 2.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

bool exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

std::string corpus_dir() {
  const char* env = std::getenv("PLIX_CORPUS");
  std::string dir = env && *env ? env : PLIX_CORPUS_DIR;
  struct stat st;
  return stat((dir + "/MANIFEST.tsv").c_str(), &st) == 0 ? dir : std::string();
}

}  // namespace plix::testing
