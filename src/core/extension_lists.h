// Extension lists: dot-prefixed extensions written one after another. An
// extension is in a list when it occurs in the text, so a leading part of
// a listed extension counts too (".M", ".ZI"); the empty one never does.
#pragma once

#include <string_view>

namespace plix {

inline constexpr std::string_view kModuleExtensions = ".MOD.S3M.669.MTM.XM.DMF.ULT.IT";

inline bool in_extension_list(std::string_view ext, std::string_view list) {
  return !ext.empty() && list.find(ext) != std::string_view::npos;
}

}  // namespace plix
