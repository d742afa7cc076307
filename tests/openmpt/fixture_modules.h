// The builder modules the proof stamps: ordinary ones and the edge layouts
// of every format.
#pragma once

#include <string>
#include <vector>

#include "support/stamp_rules.h"

namespace plix::openmpt_proof {

// The rules are shared with the fuzzing checks; the proof speaks their terms.
using namespace stamp_rules;

struct FixtureModule {
  std::string name;       // for test names: letters, digits and '_'
  Format format;          // as the program should recognise it
  std::string file_name;  // an 8.3 name
  Bytes bytes;
};

const std::vector<FixtureModule>& fixture_modules();

}  // namespace plix::openmpt_proof
