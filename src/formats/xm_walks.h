// The walks over an XM module's parts that both the stamper's scan and its
// copy take: the instruments with their sample headers and data, and the
// chunks trackers keep behind the sample data.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/buffered_file.h"
#include "core/file_io.h"
#include "core/little_endian.h"
#include "core/module_job.h"
#include "formats/xm_layout.h"

namespace plix::xm {

// One pass over a part of the module: a scan (nothing written, long data
// passed over unread) or a copy to the work file, which is then at `at`:
// what comes before was copied as it is.
class ModulePass {
 protected:
  ModulePass(ModuleJob& job, WindowReader& in, GatheringWriter* out, uint64_t at)
      : job_(job), in_(in), out_(out), at_(at) {}

  // `n` bytes read into `buf`, then written.
  bool pass_small(void* buf, size_t n) { return read(buf, n) && write(buf, n); }

  // `n` bytes skipped (scan) or copied in blocks (copy).
  bool pass(uint64_t n) {
    if (out_ == nullptr) {
      in_.skip(n);
      return true;
    }
    uint8_t* b = job_.buffer.data;
    while (n > 0) {
      const size_t block = static_cast<size_t>(std::min<uint64_t>(n, block_to_boundary(at_, kSampleBlock)));
      if (!read(b, block) || !write(b, block)) return false;
      n -= block;
    }
    return true;
  }

  bool read(void* buf, size_t n) { return in_.read(buf, n); }
  bool write(const void* buf, size_t n) {
    if (out_ == nullptr) return true;
    at_ += n;
    return out_->write(buf, n);
  }

  ModuleJob& job_;
  WindowReader& in_;
  GatheringWriter* out_;  // none for the scan

 private:
  uint64_t at_;  // where the work file is written, when copying
};

// One pass over the instruments: reads each header (behind its size field
// at the start of the buffer), its sample headers, and passes the sample
// data.
class InstrumentWalk : public ModulePass {
 public:
  InstrumentWalk(ModuleJob& job, WindowReader& in, GatheringWriter* out, uint64_t at = 0)
      : ModulePass(job, in, out, at) {}

  // Instruments 1 to n; `at_header(i)` sees instrument i's header in the
  // buffer, and may change its name, before it is passed on.
  template <typename AtHeader>
  bool walk(unsigned instruments, AtHeader at_header) {
    for (unsigned i = 1; i <= instruments; ++i) {
      uint32_t size = 0;
      header_at_ = in_.tell();
      if (!read_header(&size)) return false;
      at_header(i);
      if (!finish(size)) return false;
    }
    return true;
  }

  uint8_t type() const { return type_; }
  // Where the instrument in the buffer begins in the module.
  uint64_t header_at() const { return header_at_; }

 private:
  // Reads an instrument's header into the buffer; false on a short read or a
  // header this stamper cannot walk.
  bool read_header(uint32_t* size) {
    uint8_t* b = job_.buffer.data;
    if (!read(b, kSizeField)) return false;
    *size = le32(b);
    if (*size < kMinInstrumentHeader || *size - kSizeField > TransferBuffer::kSize) return false;
    if (!write(b, kSizeField)) return false;
    if (!read(b, *size - kSizeField)) return false;
    samples_ = le16(b + kSampleCountAt);
    sample_header_size_ = samples_ > 0 ? le32(b + kSampleHeaderSizeAt) : 0;
    type_ = b[kInstrumentTypeAt];
    // Players read 40-byte sample headers whatever the field says: a module
    // that says otherwise is not laid out as they walk it.
    if (samples_ > 0 && (*size < kMinInstrumentWithSamples || sample_header_size_ != kSampleHeaderSize)) return false;
    return true;
  }

  // Writes the header (as the caller left it), then the samples behind it.
  bool finish(uint32_t size) {
    uint64_t data = 0;
    return write(job_.buffer.data, size - kSizeField) && pass_sample_headers(&data) && pass(data);
  }

  // The sample headers; `data` gets the length of the sample data behind
  // them.
  bool pass_sample_headers(uint64_t* data) {
    uint8_t* b = job_.buffer.data;
    for (unsigned s = 0; s < samples_; ++s) {
      if (!read(b, sample_header_size_)) return false;
      *data += le32(b + offsetof(XmSampleHeader, length));
      if (!write(b, sample_header_size_)) return false;
    }
    return true;
  }

  uint64_t header_at_ = 0;
  unsigned samples_ = 0;
  uint32_t sample_header_size_ = 0;
  uint8_t type_ = 0;
};

// A property of the instruments that trackers write, as it is stored.
struct InstrumentProperty;

// One pass over the chunks behind the sample data, to the end of the
// module at `end`. The copy gives every instrument property a default value
// for each of the `appended` instruments written in front of the chunks.
class ChunkWalk : public ModulePass {
 public:
  ChunkWalk(ModuleJob& job, WindowReader& in, GatheringWriter* out, uint64_t at, uint64_t end, unsigned instruments,
            unsigned appended)
      : ModulePass(job, in, out, at), end_(end), instruments_(instruments), appended_(appended) {}

  // True when the chunks are ones trackers write and end exactly at the end.
  bool walk();

  // Whether every instrument property is one whose default value is known.
  bool all_known() const { return all_known_; }
  // The bytes one more instrument adds to the instrument properties.
  uint64_t growth() const { return growth_; }

 private:
  uint64_t left() const { return end_ > in_.tell() ? end_ - in_.tell() : 0; }

  // Data of `n` bytes, which must end within the module.
  bool pass_within(uint64_t n) { return n <= left() && pass(n); }

  bool walk_instrument_properties();
  bool append_defaults(const InstrumentProperty* known, uint16_t size);
  bool walk_song_properties();

  uint64_t end_;
  unsigned instruments_;
  unsigned appended_;
  bool all_known_ = true;
  uint64_t growth_ = 0;
};

}  // namespace plix::xm
