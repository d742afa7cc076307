// DMF (X-Tracker): "DDMF", a 66-byte header, then chunks of a 4-byte
// identifier, a 4-byte data length and the data. The song message is the
// CMSG chunk: a filler byte, then text in 40-character lines. Stamp lines
// are appended to it as further lines, the last old line completed with
// blanks; an INFO chunk before it is copied unchanged.
#include <cstring>

#include "core/file_io.h"
#include "core/little_endian.h"
#include "core/stamp_lines.h"
#include "formats/formats.h"
#include "formats/stamper.h"

namespace plix {

namespace {

constexpr size_t kHeaderSize = 66;
constexpr size_t kChunkHeaderSize = 8;
constexpr size_t kLineSize = 40;
constexpr uint32_t kMaxChunkData = TransferBuffer::kSize - kChunkHeaderSize;
constexpr char kBlanks[kLineSize + 1] = "                                        ";

}  // namespace

bool probe_dmf(const uint8_t* block, size_t size) {
  return size >= 4 && std::memcmp(block, "DDMF", 4) == 0;
}

uint8_t stamp_dmf(ModuleJob& job) {
  Console& con = job.con;
  FileSystem& fs = job.fs;
  CurrentFile& file = job.file;
  uint8_t* b = job.buffer.data;
  con.set_color(kLightBlue);
  con.write("DMF File detected...\n\nName: ");
  write_nonzero_bytes(con, b + 13, 30);
  con.write("\n\n");
  con.set_color(kBlue);
  con.write("Working... ");

  if (fs.seek(file.module, 0) != 0) return 0;
  if (!create_work_file(job)) return 0;
  if (!read_exact(fs, file.module, b, kHeaderSize)) return 0;
  if (!write_exact(fs, file.work, b, kHeaderSize)) return 0;
  if (!read_exact(fs, file.module, b, kChunkHeaderSize)) return 0;
  size_t header_bytes = kChunkHeaderSize;

  if (std::memcmp(b, "INFO", 4) == 0) {
    con.write("\a\a\aInfo-Block found...please check DMF after stamping..\n");
    const uint32_t length = le32(b + 4);
    if (length > kMaxChunkData || !read_exact(fs, file.module, b + kChunkHeaderSize, length)) return 0;
    con.write("Size :");
    write_number(con, length, 0);
    con.write(" Bytes !!!\n");
    con.pause(3000);
    if (!write_exact(fs, file.work, b, kChunkHeaderSize + length)) return 0;
    if (fs.read(file.module, b, kChunkHeaderSize, &header_bytes) != 0) return 0;
  }
  if (header_bytes < kChunkHeaderSize || std::memcmp(b, "CMSG", 4) != 0) {
    // No message to extend: the bytes already read still belong in the
    // work file, the finishing step copies the rest.
    return write_exact(fs, file.work, b, header_bytes) ? 1 : 0;
  }

  const uint32_t length = le32(b + 4);
  if (length > kMaxChunkData || !read_exact(fs, file.module, b + kChunkHeaderSize, length)) return 0;
  const StampLineList& lines = job.lines[kDmf];
  // Players skip one filler byte before the text; an empty chunk gets one.
  const uint32_t filler = length == 0 ? 1 : 0;
  if (filler != 0) b[kChunkHeaderSize] = 0;
  const uint32_t text = length + filler - 1;
  const uint32_t pad = text % kLineSize == 0 ? 0 : kLineSize - text % kLineSize;
  put_le32(b + 4, static_cast<uint32_t>(length + filler + pad + kLineSize * lines.count()));
  if (!write_exact(fs, file.work, b, kChunkHeaderSize + length + filler)) return 0;
  if (pad != 0 && !write_exact(fs, file.work, kBlanks, pad)) return 0;
  for (const std::string& line : lines.lines) {
    if (!write_exact(fs, file.work, line.data(), kLineSize)) return 0;
  }
  return 1;
}

}  // namespace plix
