#include "formats/stamper.h"

#include <string>

#include "formats/messages.h"

namespace plix {

void write_refusal(Console& con) {
  show(con, format_messages::kRefusal);
  show(con, format_messages::kAfterRefusal);
}

uint8_t report_already_stamped(Console& con) {
  show(con, format_messages::kAlreadyStamped);
  show(con, format_messages::kLeftUntouched);
  show(con, format_messages::kAfterAlreadyStamped);
  return kAlreadyStampedResult;
}

void write_nonzero_bytes(Console& con, const uint8_t* bytes, size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) {
    if (bytes[i] != 0) text.push_back(static_cast<char>(bytes[i]));
  }
  con.write_module_text(text);
}

void write_text_to_nul(Console& con, const uint8_t* bytes, size_t n) {
  size_t len = 0;
  while (len < n && bytes[len] != 0) ++len;
  con.write_module_text(std::string_view(reinterpret_cast<const char*>(bytes), len));
}

}  // namespace plix
