#include "platform/alias_handover_posix.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace plix {

namespace {

constexpr const char* kSharedTablesVariable = "PLIX_ALIAS_TABLES";

}  // namespace

const char* shared_alias_tables_variable() { return kSharedTablesVariable; }

std::string share_alias_tables(const AliasTables& tables) {
  std::string text;
  for (const auto& [dir, parts] : tables) {
    if (dir.find_first_of("\t\n") != std::string::npos) continue;  // cannot be written as a line
    text.append("D\t").append(dir).append("\n");
    parts.write_to(&text);
  }
  if (text.empty()) return std::string();
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/plix-aliases-XXXXXX";
  const int fd = ::mkstemp(path.data());
  if (fd < 0) return std::string();
  bool whole = true;
  for (size_t done = 0; whole && done < text.size();) {
    const ssize_t r = ::write(fd, text.data() + done, text.size() - done);
    if (r > 0) {
      done += static_cast<size_t>(r);
    } else if (r < 0 && errno != EINTR) {
      whole = false;
    }
  }
  ::close(fd);
  if (!whole) {
    ::unlink(path.c_str());
    return std::string();
  }
  return path;
}

void read_shared_alias_tables(AliasTables* tables) {
  const char* path = std::getenv(kSharedTablesVariable);
  if (path == nullptr || *path == '\0') return;
  FILE* in = std::fopen(path, "re");
  if (in == nullptr) return;
  AliasParts* current = nullptr;
  std::string line;
  for (int c; (c = std::fgetc(in)) != EOF;) {
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    if (line.size() > 2 && line[0] == 'D' && line[1] == '\t') {
      current = &(*tables)[line.substr(2)];
    } else if (current != nullptr) {
      current->read_line(line);
    }
    line.clear();
  }
  std::fclose(in);
}

}  // namespace plix
