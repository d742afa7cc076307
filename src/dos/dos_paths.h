// DOS path rules: either separator, and a drive letter that names no
// place on this host.
#pragma once

#include <string_view>
#include <vector>

namespace plix {

bool is_dos_separator(char c);

// The path without its drive prefix ("C:"), if it has one.
std::string_view without_drive(std::string_view path);

// The components of a path between its separators, empty ones left out.
std::vector<std::string_view> dos_path_components(std::string_view path);

}  // namespace plix
