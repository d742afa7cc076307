#include "platform/dos_time_posix.h"

namespace plix {

namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2107;

uint32_t pack(int year, int month, int day, int hour, int minute, int second) {
  const uint32_t date = static_cast<uint32_t>(((year - kFirstYear) << 9) | (month << 5) | day);
  const uint32_t time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
  return date << 16 | time;
}

}  // namespace

uint32_t pack_local_time(time_t t) {
  tm lt{};
  const bool known = ::localtime_r(&t, &lt) != nullptr;
  const int year = known ? lt.tm_year + 1900 : (t < 0 ? kFirstYear - 1 : kLastYear + 1);
  if (year < kFirstYear) return pack(kFirstYear, 1, 1, 0, 0, 0);
  if (year > kLastYear) return pack(kLastYear, 12, 31, 23, 59, 58);
  return pack(year, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
}

time_t unpack_local_time(uint32_t packed) {
  tm lt{};
  lt.tm_year = static_cast<int>(packed >> 25) + kFirstYear - 1900;
  lt.tm_mon = static_cast<int>((packed >> 21) & 0x0F) - 1;
  lt.tm_mday = static_cast<int>((packed >> 16) & 0x1F);
  lt.tm_hour = static_cast<int>((packed >> 11) & 0x1F);
  lt.tm_min = static_cast<int>((packed >> 5) & 0x3F);
  lt.tm_sec = static_cast<int>(packed & 0x1F) * 2;
  lt.tm_isdst = -1;
  return ::mktime(&lt);
}

}  // namespace plix
