// ULT (UltraTracker): "MAS_UTrack_V" and a three-digit version, a 32-byte
// title, the number of message lines at 47 and that many 32-byte lines.
// Stamp lines are appended to the message; the rest of the module follows
// unchanged.
#include <cstddef>
#include <cstring>

#include "core/file_io.h"
#include "core/stamp_lines.h"
#include "formats/formats.h"
#include "formats/messages.h"
#include "formats/song_message.h"
#include "formats/stamper.h"

namespace plix {

namespace {

struct UltFileHeader {
  uint8_t signature[12];  // "MAS_UTrack_V"
  uint8_t version[3];     // three digits
  uint8_t title[32];
  uint8_t message_lines;  // the message lines that follow the header
};
static_assert(sizeof(UltFileHeader) == 48);

struct UltMessageLine {
  uint8_t text[32];
};
static_assert(sizeof(UltMessageLine) == 32);
static_assert(sizeof(UltMessageLine::text) == kModuleTypes[kUlt].line_width);

constexpr char kSignature[] = "MAS_UTrack_V";
static_assert(sizeof(kSignature) - 1 == sizeof(UltFileHeader::signature));

// The most message lines a stamped module may have.
constexpr unsigned kMaxLines = 254;

constexpr Message kDetected{.color = kLightBlue, .text = "ULT File detected...", .ends_after = 2};
// The stamp lines would take the message beyond kMaxLines.
constexpr Message kLimitReached{.color = kWhite,
                                .ends_ahead = 2,
                                .bells_before = 1,
                                .blanks = 11,
                                .text = "The maximum number of message-lines has been reached !!!!",
                                .ends_after = 1};
constexpr Message kAfterLimit{.color = kLightGrey};

constexpr SongMessageOpening kOpening{kDetected, offsetof(UltFileHeader, title), sizeof(UltFileHeader::title),
                                      sizeof(UltFileHeader)};

// The limit message, then the cursor back up over its two lines.
void show_limit_reached(Console& con) {
  show(con, kLimitReached);
  show(con, kAfterLimit);
  con.cursor_up(2);
}

// The header and the old message behind it fit the buffer: the count is
// one byte.
static_assert(sizeof(UltFileHeader) + sizeof(UltMessageLine) * UINT8_MAX <= TransferBuffer::kSize);

}  // namespace

bool probe_ult(const uint8_t* block, size_t size) {
  return size >= sizeof(UltFileHeader::signature) &&
         std::memcmp(block + offsetof(UltFileHeader, signature), kSignature, sizeof(UltFileHeader::signature)) == 0;
}

StampResult stamp_ult(ModuleJob& job) {
  if (!open_song_message(job, kOpening)) return refuse(job, format_messages::kWhyHeaderCut);
  uint8_t* const count = job.buffer.data + offsetof(UltFileHeader, message_lines);
  const StampLineList& lines = job.lines[kUlt];
  const unsigned old_lines = *count;
  // The old message, read behind the header and copied as it is.
  uint8_t* const message = job.buffer.data + sizeof(UltFileHeader);
  const size_t message_size = sizeof(UltMessageLine) * old_lines;
  if (!read_exact(job.fs, job.file.module, message, message_size)) return refuse(job, format_messages::kWhyMessageCut);
  if (ends_with_stamp_lines(message, message_size, lines, sizeof(UltMessageLine))) {
    return report_already_stamped(job.con);
  }
  if (old_lines + lines.count() > kMaxLines) {
    show_limit_reached(job.con);
    return StampResult::kNotStamped;
  }
  tell_placement(job, format_messages::kDryMessageLines, lines.count(), old_lines + 1);
  *count = static_cast<uint8_t>(old_lines + lines.count());
  const bool stamped = write_exact(job.fs, job.file.work, job.buffer.data, sizeof(UltFileHeader)) &&
                       write_exact(job.fs, job.file.work, message, message_size) &&
                       append_stamp_lines(job, lines, sizeof(UltMessageLine));
  return stamped ? StampResult::kStamped : StampResult::kNotStamped;
}

}  // namespace plix
