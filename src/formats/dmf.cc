// DMF (X-Tracker): "DDMF", a 66-byte header, then chunks of a 4-byte
// identifier, a 4-byte data length and the data. The song message is the
// CMSG chunk: a filler byte, then text in 40-character lines. Stamp lines
// are appended to it as further lines, the last old line completed with
// blanks; an INFO chunk before it is copied unchanged. A module without a
// CMSG chunk first or right behind INFO is not stamped.
#include <array>
#include <cstddef>
#include <cstring>

#include "core/file_io.h"
#include "core/little_endian.h"
#include "core/stamp_lines.h"
#include "formats/formats.h"
#include "formats/messages.h"
#include "formats/song_message.h"
#include "formats/stamper.h"

namespace plix {

namespace {

struct DmfFileHeader {
  uint8_t signature[4];  // "DDMF"
  uint8_t version;
  uint8_t tracker[8];
  uint8_t title[30];
  uint8_t composer[20];
  uint8_t date[3];
};
static_assert(sizeof(DmfFileHeader) == 66);

struct DmfChunkHeader {
  uint8_t id[4];
  uint8_t length[4];  // of the data that follows
};
static_assert(sizeof(DmfChunkHeader) == 8);

struct DmfMessageLine {
  uint8_t text[40];
};
static_assert(sizeof(DmfMessageLine) == 40);
static_assert(sizeof(DmfMessageLine::text) == kModuleTypes[kDmf].line_width);

constexpr char kSignature[] = "DDMF";
static_assert(sizeof(kSignature) - 1 == sizeof(DmfFileHeader::signature));

// A chunk is read into the transfer buffer behind its header.
constexpr size_t kChunkData = sizeof(DmfChunkHeader);
constexpr uint32_t kMaxChunkData = TransferBuffer::kSize - kChunkData;

constexpr std::array<char, sizeof(DmfMessageLine)> kBlanks = [] {
  std::array<char, sizeof(DmfMessageLine)> blanks{};
  blanks.fill(' ');
  return blanks;
}();

constexpr Message kDetected{.color = kLightBlue, .text = "DMF File detected...", .ends_after = 2};
// The INFO chunk is copied as it is, which may not be what it needs.
constexpr Message kInfoFound{
    .bells_before = 3, .text = "Info-Block found...please check DMF after stamping..", .ends_after = 1};
constexpr Message kInfoSize{.text = "Size :{} Bytes !!!", .ends_after = 1, .pause_ms = 3000};

// Why a module is not stamped.
constexpr Message kWhyInfoCut{.blanks = 14, .text = "(its INFO chunk runs past the end of the module)", .ends_after = 1};
constexpr Message kWhyNoMessage{
    .blanks = 14, .text = "(it has no song message chunk, CMSG, first or behind INFO)", .ends_after = 1};
constexpr Message kWhyMessageTooLong{
    .blanks = 14, .text = "(its song message runs past the end of the module, or past 64 KB)", .ends_after = 1};

constexpr SongMessageOpening kOpening{kDetected, offsetof(DmfFileHeader, title), sizeof(DmfFileHeader::title),
                                      sizeof(DmfFileHeader)};

bool is_chunk(const uint8_t* header, const char (&id)[sizeof(DmfChunkHeader::id) + 1]) {
  return std::memcmp(header + offsetof(DmfChunkHeader, id), id, sizeof(DmfChunkHeader::id)) == 0;
}

uint32_t chunk_length(const uint8_t* header) { return le32(header + offsetof(DmfChunkHeader, length)); }

// The data of the chunk whose header is at the buffer's start, read behind
// it. False when it is too long for the buffer or the module ends inside it.
bool read_chunk_data(ModuleJob& job, uint32_t length) {
  return length <= kMaxChunkData && read_exact(job.fs, job.file.module, job.buffer.data + kChunkData, length);
}

// Copies the INFO chunk at the buffer's start and reads the next chunk
// header in its place.
bool copy_info_chunk(ModuleJob& job) {
  uint8_t* b = job.buffer.data;
  const uint32_t length = chunk_length(b);
  return read_chunk_data(job, length) && write_exact(job.fs, job.file.work, b, kChunkData + length) &&
         read_exact(job.fs, job.file.module, b, sizeof(DmfChunkHeader));
}

// Whether the message text (behind the filler byte) of the CMSG chunk read
// at the buffer's start ends with the stamp lines as whole lines.
bool message_carries_lines(const uint8_t* b, const StampLineList& lines) {
  const uint32_t length = chunk_length(b);
  return length != 0 && ends_with_stamp_lines(b + kChunkData + 1, length - 1, lines, sizeof(DmfMessageLine));
}

// The CMSG chunk read at the buffer's start, its last line completed with
// blanks and the stamp lines behind it, its length counting them.
bool extend_message(ModuleJob& job) {
  uint8_t* b = job.buffer.data;
  const uint32_t length = chunk_length(b);
  const StampLineList& lines = job.lines[kDmf];
  constexpr uint32_t kLine = sizeof(DmfMessageLine);
  // Players skip one filler byte before the text; an empty chunk gets one.
  const uint32_t filler = length == 0 ? 1 : 0;
  if (filler != 0) b[kChunkData] = 0;
  const uint32_t text = length + filler - 1;
  const uint32_t pad = text % kLine == 0 ? 0 : kLine - text % kLine;
  tell_placement(job, format_messages::kDryMessageLines, lines.count(), (text + pad) / kLine + 1);
  put_le32(b + offsetof(DmfChunkHeader, length), static_cast<uint32_t>(length + filler + pad + kLine * lines.count()));
  return write_exact(job.fs, job.file.work, b, kChunkData + length + filler) &&
         (pad == 0 || write_exact(job.fs, job.file.work, kBlanks.data(), pad)) &&
         append_stamp_lines(job, lines, kLine);
}

}  // namespace

bool probe_dmf(const uint8_t* block, size_t size) {
  return size >= sizeof(DmfFileHeader::signature) &&
         std::memcmp(block + offsetof(DmfFileHeader, signature), kSignature, sizeof(DmfFileHeader::signature)) == 0;
}

StampResult stamp_dmf(ModuleJob& job) {
  FileSystem& fs = job.fs;
  CurrentFile& file = job.file;
  uint8_t* b = job.buffer.data;
  if (!open_song_message(job, kOpening)) return refuse(job, format_messages::kWhyHeaderCut);
  if (!write_exact(fs, file.work, b, sizeof(DmfFileHeader))) return StampResult::kNotStamped;
  if (!read_exact(fs, file.module, b, sizeof(DmfChunkHeader))) return refuse(job, format_messages::kWhyHeaderCut);
  const bool info = is_chunk(b, "INFO");
  const uint32_t info_length = info ? chunk_length(b) : 0;
  if (info && !copy_info_chunk(job)) return refuse(job, kWhyInfoCut);
  // No message to take the lines.
  if (!is_chunk(b, "CMSG")) return refuse(job, kWhyNoMessage);
  if (!read_chunk_data(job, chunk_length(b))) return refuse(job, kWhyMessageTooLong);
  if (message_carries_lines(b, job.lines[kDmf])) return report_already_stamped(job.con);
  // Only a module that is stamped needs checking afterwards.
  if (info) {
    show(job.con, kInfoFound);
    show(job.con, kInfoSize, {number_arg(info_length)});
  }
  return extend_message(job) ? StampResult::kStamped : StampResult::kNotStamped;
}

}  // namespace plix
