// Finds a program or data file the user does not name with a directory: in
// the current directory, then the archiver directory, then along PATH.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace plix {

// True when found. `prefix` is set to the directory prefix where the file
// was found in the archiver directory or along PATH (cut to `limit`), and
// left as it is when the file is in the current directory. `path` is PATH in
// DOS form (elements separated by ';'). `looked_in`, if given, gets each
// folder looked in, in order, as the user would write it ("./" for the
// current one).
bool find_program(FileSystem& fs, std::string_view name, std::string_view archiver_dir, std::string_view path,
                  std::string* prefix, size_t limit, std::vector<std::string>* looked_in = nullptr);

// An archiver program, which plix runs: never from the current directory
// or a relative PATH element (a folder of downloads may carry a program of
// that name), but from the archiver directory, then along the absolute
// PATH elements, and, when the configuration names no archiver directory,
// last in the folders an installed plix keeps its own archiver programs in
// (`installed_dirs`: host paths ending with '/', separated by ':'), so that
// an installed plix needs neither UTILS nor PATH.
bool find_archiver(FileSystem& fs, std::string_view name, std::string_view archiver_dir, std::string_view path,
                   std::string_view installed_dirs, std::string* prefix, size_t limit);

}  // namespace plix
