#include "run/program_search.h"

namespace plix {

namespace {

// Files of every attribute count; directories and volume labels do not.
bool exists(FileSystem& fs, std::string_view prefix, std::string_view name) {
  return !fs.find(std::string(prefix) + std::string(name), kMaskFiles).empty();
}

void set_prefix(std::string* prefix, std::string_view value, size_t limit) {
  *prefix = std::string(value.substr(0, limit));
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// An element that names the same folder from every current directory: a
// separator first, after a drive letter or not. An empty element is the
// current directory on this host.
bool is_absolute(std::string_view element) {
  if (element.size() >= 2 && element[1] == ':') element.remove_prefix(2);
  return !element.empty() && is_separator(element[0]);
}

// A folder as the user would write it: the current one as "./", every
// other with a separator at its end.
void note_folder(std::vector<std::string>* looked_in, std::string_view prefix) {
  if (looked_in == nullptr) return;
  std::string folder = prefix.empty() ? "./" : std::string(prefix);
  if (!is_separator(folder.back())) folder.push_back('/');
  looked_in->push_back(std::move(folder));
}

// Along PATH, left to right; with `absolute_only`, relative elements are
// passed over.
bool find_along_path(FileSystem& fs, std::string_view name, std::string_view path, bool absolute_only,
                     std::string* prefix, size_t limit, std::vector<std::string>* looked_in = nullptr) {
  std::string_view rest = path;
  while (!rest.empty() && rest != ";") {
    const size_t semicolon = rest.find(';');
    std::string element(rest.substr(0, semicolon));
    rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
    if (absolute_only && !is_absolute(element)) continue;
    note_folder(looked_in, element.empty() ? "/" : element);
    // A bare drive stays as it is; an empty element becomes the root.
    const bool bare_drive = element.size() == 2 && element[1] == ':';
    if (!bare_drive && (element.empty() || element.back() != '\\')) element += '\\';
    if (exists(fs, element, name)) {
      set_prefix(prefix, element, limit);
      return true;
    }
  }
  return false;
}

}  // namespace

bool find_program(FileSystem& fs, std::string_view name, std::string_view archiver_dir, std::string_view path,
                  std::string* prefix, size_t limit, std::vector<std::string>* looked_in) {
  note_folder(looked_in, "");
  if (exists(fs, "", name)) return true;
  if (!archiver_dir.empty()) note_folder(looked_in, archiver_dir);
  if (exists(fs, archiver_dir, name)) {
    set_prefix(prefix, archiver_dir, limit);
    return true;
  }
  return find_along_path(fs, name, path, false, prefix, limit, looked_in);
}

bool find_archiver(FileSystem& fs, std::string_view name, std::string_view archiver_dir, std::string_view path,
                   std::string_view installed_dirs, std::string* prefix, size_t limit) {
  if (!archiver_dir.empty() && exists(fs, archiver_dir, name)) {
    set_prefix(prefix, archiver_dir, limit);
    return true;
  }
  if (find_along_path(fs, name, path, true, prefix, limit)) return true;
  if (!archiver_dir.empty()) return false;
  std::string_view rest = installed_dirs;
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    if (!dir.empty() && exists(fs, dir, name)) {
      set_prefix(prefix, dir, limit);
      return true;
    }
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  return false;
}

}  // namespace plix
