/*
 * Sorts the arguments of an archiver command into switches and operands and answers questions
 * about single ones. Letter case is evened out with dos_upper() on both sides of a comparison,
 * while the stored arguments stay as written.
 */
#include "archivers/command_line.h"

#include "dos/dos_names.h"

namespace plix::archivers {

namespace {

// Searching from 1 skips the leading slash: "/N" passes, "/MODS/A" and "/A.B" do not, and a lone
// "/" is an operand.
bool is_slash_switch(std::string_view arg) {
  return arg.size() >= 2 && arg[0] == '/' && arg.find_first_of("/.", 1) == std::string_view::npos;
}

}  // namespace

Arguments split_arguments(int argc, char** argv, int first, bool slash_switches) {
  Arguments out;
  for (int i = first; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool is_switch = (arg.size() >= 2 && arg[0] == '-') || (slash_switches && is_slash_switch(arg));
    (is_switch ? out.switches : out.operands).emplace_back(arg);
  }
  return out;
}

bool switch_is(std::string_view arg, std::string_view name) { return dos_upper(arg) == dos_upper(name); }

bool all_known(const std::vector<std::string>& switches, std::initializer_list<std::string_view> allowed) {
  for (const std::string& s : switches) {
    bool ok = false;
    for (std::string_view a : allowed) ok = ok || switch_is(s, a);
    if (!ok) return false;
  }
  return true;
}

bool names_directory(std::string_view arg) { return !arg.empty() && (arg.back() == '/' || arg.back() == '\\'); }

bool has_extension(std::string_view dos_path) {
  const size_t cut = dos_path.find_last_of("/\\");
  // Only the last component counts: "A.B/C" has no extension, while "NAME." has one because of its
  // dot.
  const std::string_view name = cut == std::string_view::npos ? dos_path : dos_path.substr(cut + 1);
  return name.find('.') != std::string_view::npos;
}

bool take_unpack_operands(const std::vector<std::string>& operands, std::string* archive, std::string* target,
                          std::vector<std::string>* masks) {
  // `target` is written only when an operand names one, so the caller's value stands as the
  // default.
  if (operands.empty()) return false;
  *archive = operands[0];
  bool have_target = false;
  for (size_t i = 1; i < operands.size(); ++i) {
    if (names_directory(operands[i])) {
      if (have_target) return false;
      *target = operands[i];
      have_target = true;
    } else {
      masks->push_back(operands[i]);
    }
  }
  return true;
}

}  // namespace plix::archivers
