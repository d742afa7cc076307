#include "platform/console.h"

#include <string>

namespace plix {

void write_number(Console& con, uint64_t n, unsigned width) {
  std::string digits = std::to_string(n);
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  con.write(digits);
}

}  // namespace plix
