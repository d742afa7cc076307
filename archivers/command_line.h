// The arguments of a DOS command tail as the platform hands them over:
// split at blanks, every '\' already '/', DOS names in upper case.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace plix::archivers {

struct Arguments {
  std::vector<std::string> switches;  // as written, '-' or '/' included
  std::vector<std::string> operands;
};

// Sorts argv[first..] into switches and operands. Every argument that
// starts with '-' is a switch; with `slash_switches` also one that starts
// with '/' and holds no further '/' and no dot (so "/N" is a switch and
// "/MODS/PLIXARC.$$$" a path).
Arguments split_arguments(int argc, char** argv, int first, bool slash_switches = false);

// Whether `arg` is the switch `name` (letters in any case).
bool switch_is(std::string_view arg, std::string_view name);

// Whether every switch is one of `allowed` (letters in any case).
bool all_known(const std::vector<std::string>& switches, std::initializer_list<std::string_view> allowed);

// Whether an operand names a directory: it ends with a separator.
bool names_directory(std::string_view arg);

// Whether the last component of a DOS path has an extension.
bool has_extension(std::string_view dos_path);

// The operands of "archive [target/] [mask...]": an operand that ends with
// a separator names the target. False when there is no archive or there
// are two targets.
bool take_unpack_operands(const std::vector<std::string>& operands, std::string* archive, std::string* target,
                          std::vector<std::string>* masks);

}  // namespace plix::archivers
