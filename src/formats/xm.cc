// XM (FastTracker 2, version 1.04): a 60-byte header, a header of its own
// declared size (counts, flags, order table), the patterns (each a header
// of its declared length and packed data), then the instruments: a header
// of its declared size with the 22-byte name, the sample headers, then the
// sample data. Stamp lines go into the run of blank instrument names that
// ends the list; where it is too short, empty instruments are appended
// (up to 127 in all). The whole module is streamed into the work file with
// the names changed on the way.
#include <algorithm>
#include <cstring>

#include "core/file_io.h"
#include "core/little_endian.h"
#include "core/options.h"
#include "core/stamp_lines.h"
#include "formats/formats.h"
#include "formats/stamper.h"

namespace plix {

namespace {

constexpr size_t kFirstPart = 60;
constexpr uint16_t kVersion = 0x0104;
constexpr size_t kNameSize = 22;
constexpr size_t kSampleBlock = 64000;
constexpr unsigned kMaxSlot = 127;
constexpr size_t kMinHeaderSize = 20;        // up to the instrument count and beyond
constexpr size_t kMinPatternHeader = 9;
constexpr uint32_t kMinInstrumentHeader = 29;  // size, name, type, sample count
constexpr uint32_t kMinInstrumentWithSamples = 33;  // and the sample header size
constexpr uint32_t kSampleHeaderSize = 40;
constexpr size_t kAppendedSize = 33;

// One pass over the instruments: reads each header (names at buffer offset
// 0 of what follows the size), its sample headers, and either skips the
// sample data (scan) or copies everything to the work file (copy).
class InstrumentWalk {
 public:
  InstrumentWalk(ModuleJob& job, bool copy) : job_(job), copy_(copy) {}

  // Reads instrument i's header into the buffer; false on a short read or a
  // header this stamper cannot walk.
  bool read_header(uint32_t* size) {
    uint8_t* b = job_.buffer.data;
    if (!read(b, 4)) return false;
    *size = le32(b);
    if (*size < kMinInstrumentHeader || *size - 4 > TransferBuffer::kSize) return false;
    if (!write(b, 4)) return false;
    if (!read(b, *size - 4)) return false;
    samples_ = le16(b + 23);
    sample_header_size_ = samples_ > 0 ? le32(b + 25) : 0;
    type_ = b[22];
    if (samples_ > 0 && (*size < kMinInstrumentWithSamples || sample_header_size_ < kSampleHeaderSize ||
                         sample_header_size_ > TransferBuffer::kSize)) {
      return false;
    }
    return true;
  }

  // Writes the header (after the caller changed the name) and handles the
  // samples that follow it.
  bool finish(uint32_t size) {
    uint8_t* b = job_.buffer.data;
    if (!write(b, size - 4)) return false;
    uint64_t data = 0;
    for (unsigned s = 0; s < samples_; ++s) {
      if (!read(b, sample_header_size_)) return false;
      data += le32(b);
      if (!write(b, sample_header_size_)) return false;
    }
    if (!copy_) {
      uint64_t at = 0;
      return job_.fs.tell(job_.file.module, &at) == 0 && job_.fs.seek(job_.file.module, at + data) == 0;
    }
    while (data > kSampleBlock) {
      if (!read(b, kSampleBlock) || !write(b, kSampleBlock)) return false;
      data -= kSampleBlock;
    }
    return read(b, data) && write(b, data);
  }

  uint8_t type() const { return type_; }

 private:
  bool read(void* buf, size_t n) { return read_exact(job_.fs, job_.file.module, buf, n); }
  bool write(const void* buf, size_t n) { return !copy_ || write_exact(job_.fs, job_.file.work, buf, n); }

  ModuleJob& job_;
  bool copy_;
  unsigned samples_ = 0;
  uint32_t sample_header_size_ = 0;
  uint8_t type_ = 0;
};

}  // namespace

bool probe_xm(const uint8_t* block, size_t size) {
  return size >= 16 && std::memcmp(block, "Extended Module:", 16) == 0;
}

uint8_t stamp_xm(ModuleJob& job) {
  Console& con = job.con;
  FileSystem& fs = job.fs;
  CurrentFile& file = job.file;
  uint8_t* b = job.buffer.data;
  con.set_color(kLightMagenta);
  con.write("XM detected...\n\n");

  if (fs.open_read(file.module_path(), &file.module) != 0) {
    file.module = kNoHandle;
    return 0;
  }
  if (!read_exact(fs, file.module, b, kFirstPart)) return 0;
  if (!create_work_file(job)) return 0;
  write_nonzero_bytes(con, b + 17, 20);
  const uint16_t version = le16(b + 58);
  if (!write_exact(fs, file.work, b, kFirstPart)) return 0;
  if (!read_exact(fs, file.module, b, 4)) return 0;
  const uint32_t header_size = le32(b);
  if (!write_exact(fs, file.work, b, 4)) return 0;
  if (header_size < kMinHeaderSize || header_size - 4 > TransferBuffer::kSize) return 0;
  const size_t rest = header_size - 4;
  if (!read_exact(fs, file.module, b, rest)) return 0;
  const unsigned song_length = le16(b);
  const unsigned patterns = le16(b + 6);
  const unsigned instruments = le16(b + 8);
  con.write(" Samples:");
  write_number(con, instruments, 4);
  con.write("  Pattern:");
  write_number(con, patterns, 4);
  con.write("  Orders:");
  write_number(con, song_length, 4);
  con.write("\n\n");
  con.set_color(kMagenta);
  con.write("Working... ");
  // Older versions store the instruments before the patterns.
  if (version != kVersion) return 0;
  if (!write_exact(fs, file.work, b, rest)) return 0;

  for (unsigned p = 0; p < patterns; ++p) {
    if (!read_exact(fs, file.module, b, 4)) return 0;
    const uint32_t length = le32(b);
    if (length < kMinPatternHeader || length > TransferBuffer::kSize) return 0;
    if (!read_exact(fs, file.module, b + 4, length - 4)) return 0;
    const uint16_t data = le16(b + 7);
    if (!write_exact(fs, file.work, b, length)) return 0;
    if (!read_exact(fs, file.module, b, data) || !write_exact(fs, file.work, b, data)) return 0;
  }
  uint64_t first_instrument = 0;
  if (fs.tell(file.module, &first_instrument) != 0) return 0;

  // Scan: the first slot of the blank names that end the list, and the
  // type byte that appended instruments copy.
  unsigned first = 1;
  uint8_t last_type = 0;
  InstrumentWalk scan(job, false);
  for (unsigned i = 1; i <= instruments; ++i) {
    uint32_t size = 0;
    if (!scan.read_header(&size)) return 0;
    if (!is_blank_line(b, kNameSize)) first = i + 1;
    last_type = scan.type();
    if (!scan.finish(size)) return 0;
  }

  const StampLineList& lines = job.lines[kXm];
  const unsigned count = static_cast<unsigned>(lines.count());
  if (first + count - 1 > kMaxSlot) {
    if (job.options.never_overwrite) {
      write_refusal(con);
      return 0;
    }
    first = kMaxSlot + 1 - count;
  }
  const unsigned last = first + count - 1;

  if (fs.seek(file.module, first_instrument) != 0) return 0;
  size_t cursor = 0;
  InstrumentWalk copy(job, true);
  for (unsigned i = 1; i <= instruments; ++i) {
    uint32_t size = 0;
    if (!copy.read_header(&size)) return 0;
    if (i >= first && cursor < count) std::memcpy(b, lines.lines[cursor++].data(), kNameSize);
    if (!copy.finish(size)) return 0;
  }

  // Only a module copied to its last byte is ever replaced.
  uint64_t module_size = 0;
  uint64_t work_size = 0;
  if (fs.size(file.module, &module_size) != 0 || fs.size(file.work, &work_size) != 0) return 0;
  if (module_size != work_size) return 0;

  for (unsigned slot = instruments + 1; slot <= last; ++slot) {
    uint8_t appended[kAppendedSize] = {};
    put_le32(appended, kAppendedSize);
    std::memcpy(appended + 4, lines.lines[cursor++].data(), kNameSize);
    // Players read the type byte as a sign of the tracker that wrote the
    // module; the module's own byte keeps it sounding the same.
    appended[26] = last_type;
    put_le32(appended + 29, kSampleHeaderSize);
    if (!write_exact(fs, file.work, appended, kAppendedSize)) return 0;
  }
  if (last >= instruments) {
    uint8_t field[2];
    put_le16(field, static_cast<uint16_t>(last));
    if (fs.seek(file.work, 72) != 0 || !write_exact(fs, file.work, field, 2)) return 0;
  }
  return 1;
}

}  // namespace plix
