#include "formats/song_message.h"

#include <cstring>
#include <string>

#include "core/file_io.h"
#include "formats/stamper.h"

namespace plix {

namespace {

// The title follows the format's own "detected" line.
constexpr Message kName{.text = "Name: "};
constexpr Message kWorking{.ends_before = 2, .color = kBlue, .text = "Working... "};

void show_what_was_found(ModuleJob& job, const SongMessageOpening& opening) {
  show(job.con, opening.detected);
  show(job.con, kName);
  write_nonzero_bytes(job.con, job.buffer.data + opening.title_at, opening.title_width);
  show(job.con, kWorking);
}

}  // namespace

bool open_song_message(ModuleJob& job, const SongMessageOpening& opening) {
  show_what_was_found(job, opening);
  return job.fs.seek(job.file.module, 0) == 0 && create_work_file(job) &&
         read_exact(job.fs, job.file.module, job.buffer.data, opening.header_size);
}

// In one write: up to 17 lines of at most a few dozen bytes.
bool append_stamp_lines(ModuleJob& job, const StampLineList& lines, size_t line_size) {
  std::string text;
  text.reserve(line_size * lines.count());
  for (const std::string& line : lines.lines) text.append(line.data(), line_size);
  return text.empty() || write_exact(job.fs, job.file.work, text.data(), text.size());
}

bool ends_with_stamp_lines(const uint8_t* text, size_t size, const StampLineList& lines, size_t line_size) {
  const size_t need = line_size * lines.count();
  if (lines.empty() || lines.width != line_size || size % line_size != 0 || size < need) return false;
  const uint8_t* at = text + size - need;
  for (const std::string& line : lines.lines) {
    if (std::memcmp(at, line.data(), line_size) != 0) return false;
    at += line_size;
  }
  return true;
}

}  // namespace plix
