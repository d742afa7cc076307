#include "dos/dos_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plix {
namespace {

TEST(DosPaths, EitherSlashSeparates) {
  EXPECT_TRUE(is_dos_separator('\\'));
  EXPECT_TRUE(is_dos_separator('/'));
  EXPECT_FALSE(is_dos_separator(':'));
  EXPECT_FALSE(is_dos_separator('|'));
}

TEST(DosPaths, ADriveLetterIsCutOff) {
  const std::pair<const char*, const char*> table[] = {
      {"C:\\SONGS\\A.MOD", "\\SONGS\\A.MOD"}, {"c:A.MOD", "A.MOD"}, {"Z:", ""},      {"1:A.MOD", "1:A.MOD"},
      {":A.MOD", ":A.MOD"},                   {"C", "C"},           {"", ""},        {"A.MOD", "A.MOD"},
      {"CC:A.MOD", "CC:A.MOD"},               {"@:A", "@:A"},       {"[:A", "[:A"},
  };
  for (const auto& [path, rest] : table) EXPECT_EQ(without_drive(path), rest) << path;
}

TEST(DosPaths, ComponentsLeaveOutEmptyOnes) {
  using Parts = std::vector<std::string_view>;
  EXPECT_EQ(dos_path_components("\\SONGS\\\\OLD/A.MOD\\"), (Parts{"SONGS", "OLD", "A.MOD"}));
  EXPECT_EQ(dos_path_components("A.MOD"), (Parts{"A.MOD"}));
  EXPECT_EQ(dos_path_components("..\\.\\A"), (Parts{"..", ".", "A"}));
  EXPECT_EQ(dos_path_components(""), Parts{});
  EXPECT_EQ(dos_path_components("\\/"), Parts{});
}

}  // namespace
}  // namespace plix
