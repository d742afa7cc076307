// The MD5 digest, by which some players know particular modules.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace plix {

using Md5Digest = std::array<uint8_t, 16>;

Md5Digest md5(const uint8_t* data, size_t size);

}  // namespace plix
