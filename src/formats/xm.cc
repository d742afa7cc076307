// XM (FastTracker 2, version 1.04): a 60-byte header, a header of its own
// declared size (counts, flags, order table), the patterns (each a header
// of its declared length and packed data), then the instruments: a header
// of its declared size with the 22-byte name, the sample headers, then the
// sample data. Stamp lines go into the run of blank instrument names that
// ends the list; where it is too short, empty instruments are appended
// (up to 127 in all). The whole module is streamed into the work file with
// the names changed on the way.
//
// Behind the sample data trackers of our time keep chunks of their own
// (the song message, MIDI macros, pattern, channel and plugin data, and
// OpenMPT's extended instrument and song properties). They are carried over
// as they are; appended instruments go in front of them, and each extended
// instrument property, which holds one value per instrument, gets a default
// value for every appended one.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/buffered_file.h"
#include "core/file_io.h"
#include "core/little_endian.h"
#include "core/message.h"
#include "core/module_type.h"
#include "core/options.h"
#include "core/stamp_lines.h"
#include "formats/formats.h"
#include "formats/messages.h"
#include "formats/stamped_names.h"
#include "formats/stamper.h"
#include "formats/xm_layout.h"
#include "formats/xm_walks.h"

namespace plix {

namespace {

using namespace xm;

// The XM stamper's own texts; the module's name is shown between the first
// two.
constexpr Message kDetected{.color = kLightMagenta, .text = "XM detected...", .ends_after = 2};
constexpr Message kCounts{.text = " Samples:{}  Pattern:{}  Orders:{}", .ends_after = 2};
constexpr Message kWorking{.color = kMagenta, .text = "Working... "};
// Why a module is not stamped.
constexpr Message kWhySongHeader{.blanks = 14, .text = "(the size of its song header is out of range)", .ends_after = 1};
constexpr Message kWhyVersion{
    .blanks = 14, .text = "(it is an XM of version {}: only version 1.04 is stamped)", .ends_after = 1};
constexpr Message kWhyPatterns{
    .blanks = 14, .text = "(a pattern runs past the end of the module, or its header is out of range)", .ends_after = 1};
constexpr Message kWhyInstruments{
    .blanks = 14, .text = "(an instrument or its sample data runs past the end of the module)", .ends_after = 1};
constexpr Message kWhyNoChunks{
    .blanks = 14, .text = "(the bytes behind its sample data are no tracker chunks, or run past the end)", .ends_after = 1};
constexpr Message kWhyUnknownSetting{
    .blanks = 14, .text = "(its XTPM chunk holds a setting with no value known for a new instrument)", .ends_after = 1};

// One module stamped: the phases in the order they run, each false where the
// module is not stamped.
class XmStamping {
 public:
  explicit XmStamping(ModuleJob& job)
      : job_(job), fs_(job.fs), file_(job.file), b_(job.buffer.data), lines_(job.lines[kXm]) {}

  StampResult run() {
    if (!reopen_and_copy_file_header() || !read_song_header()) return refuse(job_, format_messages::kWhyHeaderCut);
    tell_counts();
    if (!check_version()) return refuse(job_, kWhyVersion, version_text());
    if (!copy_song_header() || !copy_patterns()) return refuse(job_, kWhyPatterns);
    if (!find_final_blank_run()) return refuse(job_, kWhyInstruments);
    if (carries_lines()) return report_already_stamped(job_.con);
    if (!decide_where_lines_go() || !chunks_can_follow()) return StampResult::kNotStamped;
    if (!copy_instruments_with_lines() || !append_empty_instruments() || !copy_chunks() || !module_copied_whole() ||
        !write_instrument_count()) {
      return refuse(job_, format_messages::kWhyNotWhole);
    }
    replaced_.show(job_.con);
    return StampResult::kStamped;
  }

 private:
  // The module is read again from its first byte, which the host keeps
  // from the first read; the module's name is shown once the work file is
  // made.
  bool reopen_and_copy_file_header() {
    if (fs_.seek(file_.module, 0) != 0) return false;
    in_.emplace(fs_, file_.module, 0);
    if (!in_->read(b_, sizeof(XmFileHeader))) return false;
    if (fs_.size(file_.module, &module_size_) != 0) return false;
    if (!create_work_file(job_)) return false;
    out_.emplace(fs_, file_.work);
    write_nonzero_bytes(job_.con, b_ + offsetof(XmFileHeader, name), sizeof(XmFileHeader::name));
    version_ = le16(b_ + offsetof(XmFileHeader, version));
    return out_->write(b_, sizeof(XmFileHeader));
  }

  // Leaves the song header behind its size field in the buffer.
  bool read_song_header() {
    if (!in_->read(b_, kSizeField)) return false;
    const uint32_t header_size = le32(b_);
    if (!out_->write(b_, kSizeField)) return false;
    if (header_size < kMinHeaderSize || header_size - kSizeField > TransferBuffer::kSize) {
      return fails(job_, kWhySongHeader);
    }
    header_rest_ = header_size - kSizeField;
    if (!in_->read(b_, header_rest_)) return false;
    song_length_ = le16(b_ + kSongLengthAt);
    patterns_ = le16(b_ + kPatternCountAt);
    instruments_ = le16(b_ + kInstrumentCountAt);
    return true;
  }

  void tell_counts() {
    show(job_.con, kCounts,
         {number_arg(instruments_, 4), number_arg(patterns_, 4), number_arg(song_length_, 4)});
    show(job_.con, kWorking);
  }

  // Older versions store the instruments before the patterns.
  bool check_version() const { return version_ == kVersion; }
  // "1.02": the high byte, then the low one in two digits.
  std::string version_text() const {
    const std::string minor = std::to_string(version_ & 0xFF);
    return std::to_string(version_ >> 8).append(minor.size() < 2 ? ".0" : ".").append(minor);
  }

  bool copy_song_header() { return out_->write(b_, header_rest_); }

  // The instruments start behind the last pattern.
  bool copy_patterns() {
    for (unsigned p = 0; p < patterns_; ++p) {
      if (!copy_pattern()) return false;
    }
    first_instrument_ = in_->tell();
    return true;
  }

  // Its header of the declared length, kept whole in the buffer, then its
  // packed data.
  bool copy_pattern() {
    constexpr size_t kLengthField = sizeof(XmPatternHeader::length);
    if (!in_->read(b_, kLengthField)) return false;
    const uint32_t length = le32(b_ + offsetof(XmPatternHeader, length));
    if (length < kMinPatternHeader || length > TransferBuffer::kSize) return false;
    if (!in_->read(b_ + kLengthField, length - kLengthField)) return false;
    const uint16_t data = le16(b_ + offsetof(XmPatternHeader, packed_size));
    if (!out_->write(b_, length)) return false;
    return in_->read(b_, data) && out_->write(b_, data);
  }

  // Scans the instruments for the first slot of the blank names that end the
  // list, and the type byte that appended instruments copy; keeps the names
  // the lines may already be in. An instrument too close to the end for a
  // player to read it whole shows no name: it counts as used, and the lines
  // go into instruments behind it.
  bool find_final_blank_run() {
    InstrumentWalk scan(job_, *in_, nullptr);
    const bool walked = scan.walk(instruments_, [&](unsigned i) {
      const uint8_t* name = b_ + kInstrumentNameAt;
      const bool unread = module_size_ < scan.header_at() + kWholeInstrumentRead;
      if (!is_blank_line(name, kNameSize) || unread) first_ = i + 1;
      last_type_ = scan.type();
      names_.add(name, unread);
      if (i + kTopSlots > kMaxSlot && i <= kMaxSlot) {
        top_names_[i + kTopSlots - kMaxSlot - 1].assign(name, name + kNameSize);
      }
    });
    chunks_at_ = in_->tell();
    return walked;
  }

  // Whether the names up to the last named one end with the lines or, where
  // the lines would pass slot 127 and move back to end there, slots up to
  // 127 hold them.
  bool carries_lines() const {
    const unsigned count = static_cast<unsigned>(lines_.count());
    if (names_.end_with(lines_, count)) return true;
    if (first_ + count - 1 <= kMaxSlot || instruments_ < kMaxSlot) return false;
    for (unsigned i = 0; i < count; ++i) {
      if (top_names_[kTopSlots - count + i] != lines_.lines[i]) return false;
    }
    return true;
  }

  // Lines that would pass slot 127 are moved back over the last names, or,
  // under /D, the module is refused.
  bool decide_where_lines_go() {
    const unsigned count = static_cast<unsigned>(lines_.count());
    if (first_ + count - 1 > kMaxSlot) {
      if (job_.options.never_overwrite) {
        write_refusal(job_.con);
        return false;
      }
      first_ = kMaxSlot + 1 - count;
      for (unsigned slot = first_; slot <= std::min(instruments_, kMaxSlot); ++slot) {
        const std::string& name = top_names_[slot + kTopSlots - kMaxSlot - 1];
        if (!name.empty()) replaced_.note(reinterpret_cast<const uint8_t*>(name.data()), name.size());
      }
    }
    last_ = first_ + count - 1;
    replaced_.place(job_, format_messages::kDryInstrumentNames, count, first_, appended() > 0 ? instruments_ + 1 : 0);
    return true;
  }

  unsigned appended() const { return last_ > instruments_ ? last_ - instruments_ : 0; }

  // Bytes behind the last sample data are carried over only when they are
  // chunks walked whole, and instruments appended in front of them only when
  // every instrument property can take a value for each.
  bool chunks_can_follow() {
    if (chunks_at_ >= module_size_) return true;
    in_->seek(chunks_at_);
    ChunkWalk scan(job_, *in_, nullptr, 0, module_size_, instruments_, 0);
    if (!scan.walk()) return fails(job_, kWhyNoChunks);
    growth_ = scan.growth();
    return appended() == 0 || scan.all_known() || fails(job_, kWhyUnknownSetting);
  }

  // Back to the first instrument; from the first slot on, names take lines
  // while there are lines left.
  bool copy_instruments_with_lines() {
    in_->seek(first_instrument_);
    InstrumentWalk copy(job_, *in_, &*out_, first_instrument_);
    return copy.walk(instruments_, [&](unsigned i) {
      if (i < first_ || cursor_ >= lines_.count()) return;
      std::memcpy(b_ + kInstrumentNameAt, lines_.lines[cursor_++].data(), kNameSize);
    });
  }

  // Only a module copied to its last byte, with nothing but the appended
  // instruments and their property values added, is ever replaced.
  bool module_copied_whole() {
    uint64_t work_size = 0;
    if (!out_->flush() || fs_.size(file_.work, &work_size) != 0) return false;
    return work_size == module_size_ + appended() * (sizeof(XmInstrumentHeader) + growth_);
  }

  // The slots behind the module's last instrument, up to the last line's,
  // in front of the chunks.
  bool append_empty_instruments() {
    for (unsigned slot = instruments_ + 1; slot <= last_; ++slot) {
      XmInstrumentHeader appended{};
      put_le32(appended.size, sizeof(XmInstrumentHeader));
      std::memcpy(appended.name, lines_.lines[cursor_++].data(), kNameSize);
      // Players read the type byte as a sign of the tracker that wrote the
      // module; the module's own byte keeps it sounding the same.
      appended.type = last_type_;
      put_le32(appended.sample_header_size, kSampleHeaderSize);
      if (!out_->write(&appended, sizeof(XmInstrumentHeader))) return false;
    }
    return true;
  }

  // The module's instruments end where its chunks begin.
  bool copy_chunks() {
    if (chunks_at_ >= module_size_) return true;
    const uint64_t at = chunks_at_ + appended() * sizeof(XmInstrumentHeader);
    ChunkWalk copy(job_, *in_, &*out_, at, module_size_, instruments_, appended());
    return copy.walk();
  }

  bool write_instrument_count() {
    if (last_ < instruments_) return true;
    uint8_t field[sizeof(XmSongHeader::instruments)];
    put_le16(field, static_cast<uint16_t>(last_));
    return fs_.seek(file_.work, kInstrumentCountInFile) == 0 && write_exact(fs_, file_.work, field, sizeof(field));
  }

  ModuleJob& job_;
  FileSystem& fs_;
  CurrentFile& file_;
  uint8_t* b_;
  const StampLineList& lines_;
  std::optional<WindowReader> in_;      // the module, once open
  std::optional<GatheringWriter> out_;  // the work file, once made
  uint16_t version_ = 0;
  size_t header_rest_ = 0;  // the song header's bytes behind its size field
  unsigned song_length_ = 0;
  unsigned patterns_ = 0;
  unsigned instruments_ = 0;
  uint64_t module_size_ = 0;
  uint64_t first_instrument_ = 0;  // module offset of instrument 1's header
  uint64_t chunks_at_ = 0;         // behind the last instrument's sample data
  uint64_t growth_ = 0;            // bytes each appended instrument adds to the chunks
  unsigned first_ = 1;             // the slot that takes line 1
  unsigned last_ = 0;              // the slot that takes the last line
  uint8_t last_type_ = 0;
  size_t cursor_ = 0;  // the next line to write
  StampedNames names_{kNameSize};
  static constexpr unsigned kTopSlots = kMaxStampLines;
  std::array<std::string, kTopSlots> top_names_;  // of slots 111 to 127
  ReplacedNames replaced_;
};

}  // namespace

bool probe_xm(const uint8_t* block, size_t size) {
  return size >= kSignature.size() && std::memcmp(block, kSignature.data(), kSignature.size()) == 0;
}

StampResult stamp_xm(ModuleJob& job) {
  show(job.con, kDetected);
  return XmStamping(job).run();
}

}  // namespace plix
