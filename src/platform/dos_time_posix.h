// Packed DOS date and time (the date in the high word, the time in the low
// word, in two-second steps) for the host's clock, in its local time.
#pragma once

#include <cstdint>
#include <ctime>

namespace plix {

// A time before 1980 packs as the first instant DOS knows, one after 2107
// as the last.
uint32_t pack_local_time(time_t t);
time_t unpack_local_time(uint32_t packed);

}  // namespace plix
