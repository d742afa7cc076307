#include "core/md5.h"

#include <bit>
#include <cstring>

namespace plix {

namespace {

constexpr uint32_t kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                  5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                  4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                  6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

uint32_t rotate_left(uint32_t x, uint32_t n) { return x << n | x >> (32 - n); }

// The four rounds of sixteen steps, each round with its own mix of the
// words; unrolled, since every MOD whole in the first read is digested.
// The mixes are written so that as little as possible waits for `b`, the
// step just made: the sum of the constant and the word never does, and in
// the second round the half that takes `c` and `d` only does not either.
template <int kRound>
constexpr uint32_t word_of(uint32_t i) {
  if constexpr (kRound == 0) return i;
  if constexpr (kRound == 1) return (5 * i + 1) % 16;
  if constexpr (kRound == 2) return (3 * i + 5) % 16;
  return (7 * i) % 16;
}

template <int kRound>
void run_round(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint32_t m[16]) {
#pragma GCC unroll 16
  for (uint32_t i = 16 * kRound; i < 16 * kRound + 16; ++i) {
    uint32_t sum = a + kSines[i] + m[word_of<kRound>(i)];
    if constexpr (kRound == 0) sum += ((c ^ d) & b) ^ d;
    // (d & b) | (~d & c): the two halves share no bit, so they may be added.
    if constexpr (kRound == 1) sum += (~d & c) + (d & b);
    if constexpr (kRound == 2) sum += b ^ c ^ d;
    if constexpr (kRound == 3) sum += c ^ (b | ~d);
    const uint32_t rest = d;
    d = c;
    c = b;
    b += rotate_left(sum, kShifts[i]);
    a = rest;
  }
}

void add_block(uint32_t state[4], const uint8_t* block) {
  uint32_t m[16];
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(m, block, sizeof(m));
  } else {
    for (int i = 0; i < 16; ++i) {
      m[i] = uint32_t{block[4 * i]} | uint32_t{block[4 * i + 1]} << 8 | uint32_t{block[4 * i + 2]} << 16 |
             uint32_t{block[4 * i + 3]} << 24;
    }
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  run_round<0>(a, b, c, d, m);
  run_round<1>(a, b, c, d, m);
  run_round<2>(a, b, c, d, m);
  run_round<3>(a, b, c, d, m);
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

Md5Digest md5(const uint8_t* data, size_t size) {
  uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  size_t done = 0;
  for (; done + 64 <= size; done += 64) add_block(state, data + done);
  // The rest, a 1 bit, zeros, and the length in bits.
  uint8_t tail[128] = {};
  const size_t rest = size - done;
  if (rest > 0) std::memcpy(tail, data + done, rest);
  tail[rest] = 0x80;
  const size_t tail_size = rest < 56 ? 64 : 128;
  const uint64_t bits = uint64_t{size} * 8;
  for (int i = 0; i < 8; ++i) tail[tail_size - 8 + i] = static_cast<uint8_t>(bits >> (8 * i));
  for (size_t at = 0; at < tail_size; at += 64) add_block(state, tail + at);
  Md5Digest digest{};
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<uint8_t>(state[i / 4] >> (8 * (i % 4)));
  return digest;
}

}  // namespace plix
