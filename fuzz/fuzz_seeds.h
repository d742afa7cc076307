// Seed modules for the fuzzing harnesses, made by the test builders: for
// every format ordinary modules and the layouts its stamper treats apart.
#pragma once

#include <string>
#include <vector>

#include "support/stamp_rules.h"

namespace plix::fuzz {

struct Seed {
  std::string name;  // a file name: letters, digits and '_'
  stamp_rules::Bytes bytes;
};

std::vector<Seed> seeds_for(stamp_rules::Format format);

}  // namespace plix::fuzz
