#include "core/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace plix {
namespace {

std::string hex(const Md5Digest& d) {
  std::string out;
  char two[3];
  for (uint8_t b : d) {
    std::snprintf(two, sizeof(two), "%02x", b);
    out += two;
  }
  return out;
}

std::string md5_of(const std::string& text) {
  return hex(md5(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// The digests of RFC 1321, and lengths around the padding's edges.
TEST(Md5, KnownDigests) {
  EXPECT_EQ(md5_of(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(md5_of("a"), "0cc175b9c0f1b6a831c399e269772661");
  EXPECT_EQ(md5_of("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(md5_of("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
  EXPECT_EQ(md5_of("abcdefghijklmnopqrstuvwxyz"), "c3fcd3d76192e4007dfb496cca67e13b");
  EXPECT_EQ(md5_of("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
            "57edf4a22be3c955ac49da2e2107b67a");
  EXPECT_EQ(md5_of(std::string(55, 'x')), "04364420e25c512fd958a70738aa8f72");
  EXPECT_EQ(md5_of(std::string(56, 'x')), "668a72d5ba17f08e62dabcafad6db14b");
  EXPECT_EQ(md5_of(std::string(64, 'x')), "c1bb4f81d892b2d57947682aeb252456");
  // As long as a small module, every byte value in it (digest by Python's hashlib).
  std::string bytes;
  for (int i = 0; i < 14500; ++i) bytes.push_back(static_cast<char>(i % 251));
  EXPECT_EQ(md5_of(bytes), "d254c9cb95280d9193357ff6cdd2e65b");
}

}  // namespace
}  // namespace plix
