// ULT (UltraTracker): "MAS_UTrack_V" and a three-digit version, a 32-byte
// title, the number of message lines at 47 and that many 32-byte lines.
// Stamp lines are appended to the message; the rest of the module follows
// unchanged.
#include <cstring>

#include "core/file_io.h"
#include "core/stamp_lines.h"
#include "formats/formats.h"
#include "formats/stamper.h"

namespace plix {

namespace {

constexpr size_t kHeaderSize = 48;
constexpr size_t kLineSize = 32;
constexpr unsigned kMaxLines = 254;

}  // namespace

bool probe_ult(const uint8_t* block, size_t size) {
  return size >= 12 && std::memcmp(block, "MAS_UTrack_V", 12) == 0;
}

uint8_t stamp_ult(ModuleJob& job) {
  Console& con = job.con;
  FileSystem& fs = job.fs;
  CurrentFile& file = job.file;
  uint8_t* b = job.buffer.data;
  con.set_color(kLightBlue);
  con.write("ULT File detected...\n\nName: ");
  write_nonzero_bytes(con, b + 15, 32);
  con.write("\n\n");
  con.set_color(kBlue);
  con.write("Working... ");

  if (fs.seek(file.module, 0) != 0) return 0;
  if (!create_work_file(job)) return 0;
  if (!read_exact(fs, file.module, b, kHeaderSize)) return 0;
  const StampLineList& lines = job.lines[kUlt];
  const unsigned message_lines = b[47];
  if (message_lines + lines.count() > kMaxLines) {
    con.set_color(kWhite);
    con.write("\n\n\a           The maximum number of message-lines has been reached !!!!\n");
    con.set_color(kLightGrey);
    con.cursor_up(2);
    return 0;
  }
  b[47] = static_cast<uint8_t>(message_lines + lines.count());
  if (!write_exact(fs, file.work, b, kHeaderSize)) return 0;
  const size_t message_size = kLineSize * message_lines;
  if (!read_exact(fs, file.module, b, message_size)) return 0;
  if (!write_exact(fs, file.work, b, message_size)) return 0;
  for (const std::string& line : lines.lines) {
    if (!write_exact(fs, file.work, line.data(), kLineSize)) return 0;
  }
  return 1;
}

}  // namespace plix
