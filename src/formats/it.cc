// IT (Impulse Tracker): a 192-byte header, the orders, then tables of 32-bit
// file offsets of the instrument headers, the sample headers and the
// patterns; each sample header ("IMPS") holds a 26-byte name. Stamp lines go
// into blank sample names behind the last used one, 25 characters and a
// NUL each; nothing is ever added to the tables. When the blank names are
// too few, the lines are added to the song message instead: the new message
// goes at the end of the file and the header points at it. The stamper
// copies the whole module itself, with the changed bytes put in on the way.
//
// OpenMPT's MPTM modules carry the same signature and a version between
// 0x0889 and 0x0FFF; they are not taken for IT.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_io.h"
#include "core/little_endian.h"
#include "core/message.h"
#include "core/module_type.h"
#include "core/stamp_lines.h"
#include "formats/formats.h"
#include "formats/messages.h"
#include "formats/stamped_names.h"
#include "formats/stamper.h"

namespace plix {

namespace {

constexpr Message kDetected{.color = kYellow, .text = "IT detected...", .ends_after = 2};
constexpr Message kTitleAndCounts{.text = "{}   Samples: {}   Pattern: {}   Orders: {}", .ends_after = 2};
constexpr Message kWorking{.color = kBrown, .text = "Working... "};
// Why a module is not stamped.
constexpr Message kWhyTables{
    .blanks = 14, .text = "(its tables of orders and pointers run past its first 64 KB)", .ends_after = 1};
constexpr Message kWhySampleHeader{
    .blanks = 14, .text = "(a sample pointer points past the end, or at no sample header)", .ends_after = 1};
constexpr Message kWhyMessageShared{
    .blanks = 14, .text = "(its song message lies over another part of the module)", .ends_after = 1};
constexpr Message kWhyMessageLong{
    .blanks = 14, .text = "(its song message would grow past 8,000 bytes)", .ends_after = 1};
constexpr Message kWhyTooLarge{
    .blanks = 14, .text = "(the module is too large for a message behind its end)", .ends_after = 1};
constexpr unsigned kCountWidth = 3;

struct ItFileHeader {
  uint8_t signature[4];  // "IMPM"
  uint8_t title[26];
  uint8_t highlight[2];
  uint8_t order_count[2];
  uint8_t instrument_count[2];
  uint8_t sample_count[2];
  uint8_t pattern_count[2];
  uint8_t created_with[2];  // the tracker's version
  uint8_t compatible_with[2];
  uint8_t flags[2];
  uint8_t special[2];  // bit 0: a song message is attached
  uint8_t volumes_and_speeds[6];
  uint8_t message_length[2];
  uint8_t message_offset[4];
  uint8_t reserved[4];
  uint8_t channel_panning[64];
  uint8_t channel_volume[64];
};
static_assert(sizeof(ItFileHeader) == 192);

struct ItSampleHeader {
  uint8_t signature[4];  // "IMPS"
  uint8_t file_name[12];
  uint8_t zero;
  uint8_t global_volume;
  uint8_t flags;
  uint8_t volume;
  uint8_t name[26];
  uint8_t convert;
  uint8_t default_panning;
  uint8_t length[4];  // in samples
  uint8_t loop[8];
  uint8_t c5_speed[4];
  uint8_t sustain_loop[8];
  uint8_t data_at[4];
  uint8_t vibrato[4];
};
static_assert(sizeof(ItSampleHeader) == 80);

constexpr std::string_view kSignature = "IMPM";
constexpr std::string_view kSampleSignature = "IMPS";
constexpr size_t kHeaderSize = sizeof(ItFileHeader);
constexpr size_t kNameAt = offsetof(ItSampleHeader, name);
constexpr size_t kNameSize = sizeof(ItSampleHeader::name);
constexpr size_t kLineWidth = kModuleTypes[kIt].line_width;
static_assert(kLineWidth + 1 == kNameSize, "a line and its NUL fill a name");
constexpr size_t kTitleSize = sizeof(ItFileHeader::title);
constexpr uint16_t kFirstMptmVersion = 0x0889, kLastMptmVersion = 0x0FFF;
constexpr uint16_t kMessageAttached = 0x0001;
constexpr size_t kMaxMessage = 8000;
constexpr size_t kMessageGap = 4;  // zero bytes in front of an appended message
constexpr size_t kInstrumentHeaderSize = 554;
constexpr uint8_t kSixteenBit = 0x02, kStereo = 0x04, kCompressed = 0x08;  // sample flags
constexpr char kCr = '\r';
// The line ends a message may use.
constexpr std::string_view kCrAlone = "\r";
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kLf = "\n";

uint16_t field16(const uint8_t* b, size_t at) { return le16(b + at); }

// A change to the module's bytes, put in while it is copied.
struct Patch {
  uint64_t at;
  std::string bytes;
};

class ItStamping {
 public:
  explicit ItStamping(ModuleJob& job)
      : job_(job), fs_(job.fs), b_(job.buffer.data), lines_(job.lines[kIt]) {}

  StampResult run() {
    show_module();
    if (!read_tables() || !read_names()) return StampResult::kNotStamped;  // the cause is noted
    // Names that end with the lines hold them, wherever the next lines
    // would go.
    if (carries_lines_in_names()) return report_already_stamped(job_.con);
    if (last_used_ + lines_.count() <= names_.size()) {
      lines_into_names();
    } else {
      if (!read_message()) return StampResult::kNotStamped;  // the cause is noted
      if (carries_lines_in_message()) return report_already_stamped(job_.con);
      if (!lines_into_message()) return StampResult::kNotStamped;
    }
    return copy_with_patches() ? StampResult::kStamped : refuse(job_, format_messages::kWhyNotWhole);
  }

 private:
  void show_module() {
    size_t length = 0;
    const uint8_t* title = b_ + offsetof(ItFileHeader, title);
    while (length < kTitleSize && title[length] != 0) ++length;
    show(job_.con, kDetected);
    show(job_.con, kTitleAndCounts,
         {module_text_arg(std::string_view(reinterpret_cast<const char*>(title), length)),
          number_arg(field16(b_, offsetof(ItFileHeader, sample_count)), kCountWidth),
          number_arg(field16(b_, offsetof(ItFileHeader, pattern_count)), kCountWidth),
          number_arg(field16(b_, offsetof(ItFileHeader, order_count)), kCountWidth)});
    show(job_.con, kWorking);
  }

  // The offset tables lie in the first read.
  bool read_tables() {
    if (fs_.size(job_.file.module, &size_) != 0) return fails(job_, format_messages::kWhyNotWhole);
    const size_t orders = field16(b_, offsetof(ItFileHeader, order_count));
    const size_t instruments = field16(b_, offsetof(ItFileHeader, instrument_count));
    const size_t samples = field16(b_, offsetof(ItFileHeader, sample_count));
    const size_t patterns = field16(b_, offsetof(ItFileHeader, pattern_count));
    const size_t instrument_table = kHeaderSize + orders;
    const size_t sample_table = instrument_table + 4 * instruments;
    const size_t pattern_table = sample_table + 4 * samples;
    tables_end_ = pattern_table + 4 * patterns;
    if (tables_end_ > job_.file.first_read) return fails(job_, kWhyTables);
    for (size_t n = 0; n < samples; ++n) sample_at_.push_back(le32(b_ + sample_table + 4 * n));
    for (size_t n = 0; n < instruments; ++n) take_place(le32(b_ + instrument_table + 4 * n), kInstrumentHeaderSize);
    for (size_t n = 0; n < patterns; ++n) take_place(le32(b_ + pattern_table + 4 * n), 1);
    return true;
  }

  // The bytes from `at` on belong to a part of the module (0: none there).
  void take_place(uint64_t at, uint64_t size) {
    if (at != 0) places_.push_back({at, at + size});
  }

  // Where a sample header says its data lie; compressed data are known by
  // their first byte only.
  void take_data_place(const uint8_t* header) {
    const uint8_t flags = header[offsetof(ItSampleHeader, flags)];
    uint64_t size = le32(header + offsetof(ItSampleHeader, length));
    if ((flags & kSixteenBit) != 0) size *= 2;
    if ((flags & kStereo) != 0) size *= 2;
    if (size == 0) return;
    if ((flags & kCompressed) != 0) size = 1;
    take_place(le32(header + offsetof(ItSampleHeader, data_at)), size);
  }

  // `n` bytes of the module at `at`, from the first read or the file.
  bool read_at(uint64_t at, void* out, size_t n) {
    if (at + n > size_) return false;
    if (at + n <= job_.file.first_read) {
      std::memcpy(out, b_ + at, n);
      return true;
    }
    return fs_.seek(job_.file.module, at) == 0 && read_exact(fs_, job_.file.module, out, n);
  }

  // Every sample header must be one; the last used name is found from the
  // top.
  bool read_names() {
    for (uint64_t at : sample_at_) {
      uint8_t header[sizeof(ItSampleHeader)];
      if (at < kHeaderSize || !read_at(at, header, sizeof(header)) ||
          std::memcmp(header, kSampleSignature.data(), kSampleSignature.size()) != 0) {
        return fails(job_, kWhySampleHeader);
      }
      names_.emplace_back(reinterpret_cast<const char*>(header + kNameAt), kNameSize);
      take_place(at, sizeof(header));
      take_data_place(header);
    }
    last_used_ = names_.size();
    while (last_used_ > 0 && is_blank_line(names_[last_used_ - 1])) --last_used_;
    return true;
  }

  bool carries_lines_in_names() const {
    StampedNames names(kLineWidth);
    for (const std::string& name : names_) names.add(reinterpret_cast<const uint8_t*>(name.data()));
    return names.end_with(lines_, lines_.count());
  }

  void lines_into_names() {
    tell_placement(job_, format_messages::kDrySampleNames, lines_.count(), last_used_ + 1);
    for (size_t i = 0; i < lines_.count(); ++i) {
      std::string name = lines_.lines[i];
      name.push_back('\0');
      patches_.push_back({sample_at_[last_used_ + i] + kNameAt, name});
    }
  }

  // The attached message's text, up to its first NUL, and the line end it
  // uses (CR when it has none).
  bool read_message() {
    const uint16_t special = field16(b_, offsetof(ItFileHeader, special));
    old_length_ = (special & kMessageAttached) != 0 ? field16(b_, offsetof(ItFileHeader, message_length)) : 0;
    old_at_ = le32(b_ + offsetof(ItFileHeader, message_offset));
    if (old_length_ == 0) return true;
    if (!message_stands_alone()) return fails(job_, kWhyMessageShared);
    std::string text(old_length_, '\0');
    if (!read_at(old_at_, text.data(), old_length_)) return fails(job_, format_messages::kWhyMessageCut);
    text_ = text.substr(0, text.find('\0'));
    if (text_.find("\r\n") != std::string::npos) {
      line_end_ = kCrLf;
    } else if (text_.find('\n') != std::string::npos && text_.find(kCr) == std::string::npos) {
      line_end_ = kLf;
    }
    return true;
  }

  // The old message's bytes are cleared only where they are its own: not
  // over the header and tables, nor over a part of the module the tables
  // or sample headers point at.
  bool message_stands_alone() const {
    const uint64_t end = old_at_ + old_length_;
    if (old_at_ < tables_end_) return false;
    return std::none_of(places_.begin(), places_.end(),
                        [&](const Place& p) { return p.from < end && old_at_ < p.to; });
  }

  // The lines as message text, one after another.
  std::string lines_text() const {
    std::string text;
    for (size_t i = 0; i < lines_.count(); ++i) {
      const std::string& line = lines_.lines[i];
      if (i > 0) text += line_end_;
      text += line.substr(0, line.find('\0'));
    }
    return text;
  }

  bool ends_with_line_end() const {
    return !text_.empty() && (text_.back() == kCr || text_.back() == '\n');
  }

  bool carries_lines_in_message() const {
    const std::string lines = lines_text();
    if (text_.size() < lines.size() || text_.compare(text_.size() - lines.size(), lines.size(), lines) != 0) return false;
    const std::string before = text_.substr(0, text_.size() - lines.size());
    return before.empty() || before.back() == kCr || before.back() == '\n';
  }

  // The new message behind four zero bytes at the end; the old one's bytes
  // are zeroed.
  bool lines_into_message() {
    std::string message = text_;
    if (!message.empty() && !ends_with_line_end()) message += line_end_;
    message += lines_text();
    message.push_back('\0');
    if (message.size() > kMaxMessage) return fails(job_, kWhyMessageLong);
    const uint64_t new_at = size_ + kMessageGap;
    if (new_at > 0xFFFFFFFFu) return fails(job_, kWhyTooLarge);
    tell_placement(job_, format_messages::kDryMessageAdded, lines_.count(), 0);
    if (old_length_ > 0) patches_.push_back({old_at_, std::string(old_length_, '\0')});
    uint8_t field[4];
    put_le16(field, static_cast<uint16_t>(message.size()));
    patches_.push_back({offsetof(ItFileHeader, message_length), std::string(reinterpret_cast<char*>(field), 2)});
    put_le32(field, static_cast<uint32_t>(new_at));
    patches_.push_back({offsetof(ItFileHeader, message_offset), std::string(reinterpret_cast<char*>(field), 4)});
    put_le16(field, field16(b_, offsetof(ItFileHeader, special)) | kMessageAttached);
    patches_.push_back({offsetof(ItFileHeader, special), std::string(reinterpret_cast<char*>(field), 2)});
    tail_ = std::string(kMessageGap, '\0') + message;
    return true;
  }

  // The whole module through the transfer buffer, the patches put in, then
  // the tail.
  bool copy_with_patches() {
    if (!create_work_file(job_) || fs_.seek(job_.file.module, 0) != 0) return false;
    uint64_t at = 0;
    while (at < size_) {
      const size_t block = static_cast<size_t>(std::min<uint64_t>(size_ - at, block_to_boundary(at, TransferBuffer::kSize)));
      if (!read_exact(fs_, job_.file.module, b_, block)) return false;
      for (const Patch& p : patches_) {
        const uint64_t from = std::max(at, p.at), to = std::min(at + block, p.at + p.bytes.size());
        if (from < to) std::memcpy(b_ + (from - at), p.bytes.data() + (from - p.at), static_cast<size_t>(to - from));
      }
      if (!write_exact(fs_, job_.file.work, b_, block)) return false;
      at += block;
    }
    return tail_.empty() || write_exact(fs_, job_.file.work, tail_.data(), tail_.size());
  }

  ModuleJob& job_;
  FileSystem& fs_;
  uint8_t* b_;
  const StampLineList& lines_;
  struct Place {
    uint64_t from, to;
  };

  uint64_t size_ = 0;
  size_t tables_end_ = 0;
  std::vector<uint64_t> sample_at_;
  std::vector<Place> places_;  // the parts of the module the tables point at
  std::vector<std::string> names_;  // 26 bytes each
  size_t last_used_ = 0;            // 0: none
  size_t old_length_ = 0;
  uint64_t old_at_ = 0;
  std::string text_;  // the old message, up to its first NUL
  std::string_view line_end_ = kCrAlone;
  std::vector<Patch> patches_;
  std::string tail_;
};

}  // namespace

bool probe_it(const uint8_t* block, size_t size) {
  if (size < kHeaderSize || std::memcmp(block, kSignature.data(), kSignature.size()) != 0) return false;
  const uint16_t version = field16(block, offsetof(ItFileHeader, created_with));
  return version < kFirstMptmVersion || version > kLastMptmVersion;
}

StampResult stamp_it(ModuleJob& job) { return ItStamping(job).run(); }

}  // namespace plix
