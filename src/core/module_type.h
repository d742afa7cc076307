// The module types, in the order recognition prefers them on equal scores.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace plix {

enum ModuleType : uint8_t { kS3m, kMod, kDmf, kUlt, kXm, kMtm, k669, kIt, kModuleTypeCount };

// The character set players read a format's texts in.
enum class TextEncoding : uint8_t { kCp437, kLatin1 };

struct ModuleTypeInfo {
  const char* canonical_ext;
  const char* keyword;   // configuration keyword of its stamp lines
  size_t line_width;     // width of one stamp line
  TextEncoding encoding = TextEncoding::kCp437;
};

// MOD names are read as the Amiga wrote them: ISO-8859-1.
inline constexpr std::array<ModuleTypeInfo, kModuleTypeCount> kModuleTypes = {{
    {".S3M", "S3M", 27},
    {".MOD", "MOD", 22, TextEncoding::kLatin1},
    {".DMF", "DMF", 40},
    {".ULT", "ULT", 32},
    {".XM", "XM", 22},
    {".MTM", "MTM", 22},
    {".669", "669", 13},
    {".IT", "IT", 25},
}};

// The configuration file's stamp-line keywords are tested in this order.
inline constexpr std::array<ModuleType, kModuleTypeCount> kKeywordOrder = {kMtm, kMod, kXm,  kS3m,
                                                                           kDmf, kUlt, k669, kIt};

}  // namespace plix
