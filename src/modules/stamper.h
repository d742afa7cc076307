// The contract every format's stamper keeps with module recognition.
//
// A stamper may rely on: the current file's name parts, the module file open
// just behind the first read (closed for the types that reopen it), the
// transfer buffer holding the first `first_read` bytes of the file, the
// option set, and its own stamp-line list, which is not empty. It writes its
// own progress messages and returns 1 when the module is stamped; any other
// value means not stamped, and recognition's failure path discards whatever
// it wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "modules/module_job.h"
#include "modules/module_type.h"

namespace plix {

// What recognition does after a stamp result of 1.
enum class AfterStamp : uint8_t {
  kWriteBufferThenFinish,  // stamped in the buffer: write it, then copy the rest
  kFinish,                 // the stamper wrote the rebuilt front: copy the rest
  kReplace,                // the stamper wrote the whole module
};

class Stamper {
 public:
  virtual ~Stamper() = default;
  // Does the first block carry this format's signature? Only called for
  // files of more than 8,192 bytes, so every tested byte has been read.
  virtual bool probe(const uint8_t* block, size_t size) const = 0;
  virtual uint8_t stamp(ModuleJob& job) const = 0;
  virtual AfterStamp after_stamp() const = 0;
  // The types that read the module again from its first byte get it closed.
  virtual bool wants_module_closed() const { return false; }
};

const Stamper& stamper_for(ModuleType type);

// Creates (or truncates) the work file beside the module and marks it made,
// so that the failure path removes it. False when it cannot be made.
bool create_work_file(ModuleJob& job);

// Shared by the stampers that write into name slots, when the lines would
// overwrite names and that is forbidden: the refusal, in red, then light grey.
void write_refusal(Console& con);

// Module bytes shown on the console: every byte that is not 0.
void write_nonzero_bytes(Console& con, const uint8_t* bytes, size_t n);
// Module bytes up to the first zero byte.
void write_text_to_nul(Console& con, const uint8_t* bytes, size_t n);

// Little-endian fields of module headers.
inline uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline void put_le16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put_le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace plix
