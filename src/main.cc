// plix: stamps a message from PLIX.CFG into tracker music modules.
#include <string>
#include <vector>

#include "platform/posix_host.h"
#include "run/main_block.h"

int main(int argc, char** argv) {
  plix::PosixHost posix;
  const std::vector<std::string> params(argv + 1, argv + argc);
  plix::Host host = posix.host();
  const int level = plix::run_plix(host, params);
  posix.finish();
  return level;
}
