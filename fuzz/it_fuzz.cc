// The IT stamper through the whole program: see fuzz_check.h.
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return plix::fuzz::fuzz_one(plix::fuzz::Format::kIt, data, size);
}
