// What the song-message stampers (ULT, DMF) share: the same opening, which
// reads the module again from its first byte into a fresh work file, and
// the stamp lines appended as message lines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/message.h"
#include "core/module_job.h"
#include "core/stamp_lines.h"

namespace plix {

// Where the formats differ in the opening.
struct SongMessageOpening {
  const Message& detected;  // "ULT File detected..."
  size_t title_at;          // in the first block
  size_t title_width;
  size_t header_size;       // the fixed header read again
};

// Shows what was found (the title's bytes that are not 0) and "Working... ",
// then seeks the module to its start, creates the work file and reads the
// header into the transfer buffer. False when any of that fails.
bool open_song_message(ModuleJob& job, const SongMessageOpening& opening);

// Writes every stamp line to the work file as a message line of
// `line_size` bytes. False when a write falls short.
bool append_stamp_lines(ModuleJob& job, const StampLineList& lines, size_t line_size);

// Whether the `size` bytes of message text end with every stamp line as a
// whole message line of `line_size` bytes, byte for byte as appended.
bool ends_with_stamp_lines(const uint8_t* text, size_t size, const StampLineList& lines, size_t line_size);

}  // namespace plix
