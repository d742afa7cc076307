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

namespace plix {

namespace {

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

// The first 60 bytes of the module.
struct XmFileHeader {
  uint8_t signature[17];  // "Extended Module: "
  uint8_t name[20];
  uint8_t eof_mark;  // 0x1A
  uint8_t tracker[20];
  uint8_t version[2];
};
static_assert(sizeof(XmFileHeader) == 60);

// Behind it the song header, of its declared size; FastTracker 2 writes 276
// bytes, and a size of 20 leaves out the order table.
struct XmSongHeader {
  uint8_t size[4];
  uint8_t song_length[2];
  uint8_t restart[2];
  uint8_t channels[2];
  uint8_t patterns[2];
  uint8_t instruments[2];
  uint8_t flags[2];
  uint8_t tempo[2];
  uint8_t bpm[2];
  uint8_t orders[256];
};
static_assert(sizeof(XmSongHeader) == 276);

// Each pattern: this header, padded to its declared length, then the packed
// data.
struct XmPatternHeader {
  uint8_t length[4];
  uint8_t packing;
  uint8_t rows[2];
  uint8_t packed_size[2];
};
static_assert(sizeof(XmPatternHeader) == 9);

// Each instrument: a header of its declared size. Without samples it may end
// behind the sample count; FastTracker 2 writes these 33 bytes for it. With
// samples the note map, the envelopes, vibrato and fadeout follow (263 bytes
// in all), copied as they are.
struct XmInstrumentHeader {
  uint8_t size[4];
  uint8_t name[22];
  uint8_t type;
  uint8_t samples[2];
  uint8_t sample_header_size[4];  // read only when there are samples
};
static_assert(sizeof(XmInstrumentHeader) == 33);
static_assert(sizeof(XmInstrumentHeader::name) == kModuleTypes[kXm].line_width);

// Behind the instrument header one of these per sample, each of the declared
// sample header size; then the data of all its samples.
struct XmSampleHeader {
  uint8_t length[4];
  uint8_t loop_start[4];
  uint8_t loop_length[4];
  uint8_t volume;
  uint8_t finetune;
  uint8_t type;
  uint8_t panning;
  uint8_t relative_note;
  uint8_t reserved;
  uint8_t name[22];
};
static_assert(sizeof(XmSampleHeader) == 40);

// The signature as recognition tests it: the field without its closing blank.
constexpr std::string_view kSignature = "Extended Module:";
static_assert(kSignature.size() + 1 == sizeof(XmFileHeader::signature));

// The song and instrument headers are read as their size field, then the
// rest to the start of the buffer: where a field of the rest lands there.
constexpr size_t kSizeField = 4;
static_assert(sizeof(XmSongHeader::size) == kSizeField && sizeof(XmInstrumentHeader::size) == kSizeField);
constexpr size_t behind_size(size_t offset) { return offset - kSizeField; }

constexpr size_t kSongLengthAt = behind_size(offsetof(XmSongHeader, song_length));
constexpr size_t kPatternCountAt = behind_size(offsetof(XmSongHeader, patterns));
constexpr size_t kInstrumentCountAt = behind_size(offsetof(XmSongHeader, instruments));
constexpr size_t kInstrumentNameAt = behind_size(offsetof(XmInstrumentHeader, name));
constexpr size_t kInstrumentTypeAt = behind_size(offsetof(XmInstrumentHeader, type));
constexpr size_t kSampleCountAt = behind_size(offsetof(XmInstrumentHeader, samples));
constexpr size_t kSampleHeaderSizeAt = behind_size(offsetof(XmInstrumentHeader, sample_header_size));
// The instrument count in the module and in the work file.
constexpr uint64_t kInstrumentCountInFile = sizeof(XmFileHeader) + offsetof(XmSongHeader, instruments);

constexpr uint16_t kVersion = 0x0104;
constexpr size_t kNameSize = sizeof(XmInstrumentHeader::name);
constexpr size_t kSampleBlock = 64000;
constexpr unsigned kMaxSlot = 127;
// Up to the BPM: the order table may be missing.
constexpr size_t kMinHeaderSize = offsetof(XmSongHeader, orders);
constexpr size_t kMinPatternHeader = sizeof(XmPatternHeader);
constexpr uint32_t kMinInstrumentHeader = offsetof(XmInstrumentHeader, sample_header_size);
constexpr uint32_t kMinInstrumentWithSamples = sizeof(XmInstrumentHeader);
constexpr uint32_t kSampleHeaderSize = sizeof(XmSampleHeader);
// libxmp reads these first bytes of every instrument header at once and
// drops an instrument that begins fewer bytes than that before the end.
constexpr uint64_t kWholeInstrumentRead = sizeof(XmInstrumentHeader);

// The chunks behind the sample data: a 4-byte id and a 4-byte size, then
// the data; OpenMPT's extended instrument properties ("XTPM") and song
// properties ("STPM") come last and have no size of their own. Behind
// "XTPM", up to "STPM" or the end, each property is a 4-byte code, a
// 2-byte size and one value of that size per instrument; behind "STPM", to
// the end, each is a code, a 2-byte size and one value.
constexpr size_t kChunkIdSize = 4;
constexpr size_t kChunkSizeField = 4;
constexpr size_t kPropertyCodeSize = 4;
constexpr size_t kPropertySizeField = 2;
constexpr std::string_view kInstrumentProperties = "XTPM";
constexpr std::string_view kSongProperties = "STPM";
// The song message, MIDI macros, pattern names, channel names and the
// channels' plugins; plugins themselves are "FXnn" (or "Fnnn").
constexpr std::string_view kSizedChunks[] = {"text", "MIDI", "PNAM", "CNAM", "CHFX"};

// The instrument properties trackers write into XM modules, as they are
// stored (the tracker writes each code as a little-endian number, so
// "VR.." is stored "..RV"), with the value a tracker gives an instrument
// it has no other value for. A property not listed here cannot be grown.
struct InstrumentProperty {
  std::string_view stored;
  uint8_t value;  // the low byte; the others are 0
};
constexpr InstrumentProperty kKnownProperties[] = {
    {"..RV", 0},     // volume ramping
    {".PiM", 0},     // plugin
    {"..CM", 0},     // MIDI channel
    {"..PM", 0},     // MIDI program
    {"..BM", 0},     // MIDI bank
    {"...P", 128},   // panning, the middle
    {"..VG", 64},    // global volume, full
    {"..OF", 0},     // fadeout, as the appended header's
    {"...R", 5},     // resampling: the player's default
    {"..SC", 0},     // cutoff swing
    {"..SR", 0},     // resonance swing
    {"..MF", 0xFF},  // filter mode: unchanged
    {"NREP", 0xFF},  // pitch envelope release node: none
    {"NREA", 0xFF},  // panning envelope release node: none
    {"NREV", 0xFF},  // volume envelope release node: none
    {"LTTP", 0},     // pitch/tempo lock
    {"PTTF", 0},     // pitch/tempo lock, fraction (stored as named)
    {"HEVP", 0},     // plugin velocity handling
    {"HOVP", 2},     // plugin volume handling: none
};

bool is_id(const uint8_t* id, std::string_view name) { return std::memcmp(id, name.data(), kChunkIdSize) == 0; }

bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

bool is_sized_chunk(const uint8_t* id) {
  const bool plugin = id[0] == 'F' && (id[1] == 'X' || is_digit(id[1])) && is_digit(id[2]) && is_digit(id[3]);
  return plugin || std::any_of(std::begin(kSizedChunks), std::end(kSizedChunks),
                               [&](std::string_view name) { return is_id(id, name); });
}

const InstrumentProperty* known_property(const uint8_t* code) {
  for (const InstrumentProperty& p : kKnownProperties) {
    if (is_id(code, p.stored)) return &p;
  }
  return nullptr;
}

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

// One pass over the chunks behind the sample data, to the end of the
// module at `end`. The copy gives every instrument property a default value
// for each of the `appended` instruments written in front of the chunks.
class ChunkWalk : public ModulePass {
 public:
  ChunkWalk(ModuleJob& job, WindowReader& in, GatheringWriter* out, uint64_t at, uint64_t end, unsigned instruments,
            unsigned appended)
      : ModulePass(job, in, out, at), end_(end), instruments_(instruments), appended_(appended) {}

  // True when the chunks are ones trackers write and end exactly at the end.
  bool walk() {
    while (left() > 0) {
      uint8_t id[kChunkIdSize];
      if (!pass_small(id, sizeof(id))) return false;
      if (is_id(id, kInstrumentProperties)) return walk_instrument_properties();
      if (is_id(id, kSongProperties)) return walk_song_properties();
      uint8_t size[kChunkSizeField];
      if (!is_sized_chunk(id) || !pass_small(size, sizeof(size))) return false;
      if (!pass_within(le32(size))) return false;
    }
    return true;
  }

  // Whether every instrument property is one whose default value is known.
  bool all_known() const { return all_known_; }
  // The bytes one more instrument adds to the instrument properties.
  uint64_t growth() const { return growth_; }

 private:
  uint64_t left() const { return end_ > in_.tell() ? end_ - in_.tell() : 0; }

  // Data of `n` bytes, which must end within the module.
  bool pass_within(uint64_t n) { return n <= left() && pass(n); }

  bool walk_instrument_properties() {
    while (left() > 0) {
      uint8_t code[kPropertyCodeSize];
      if (!pass_small(code, sizeof(code))) return false;
      if (is_id(code, kSongProperties)) return walk_song_properties();
      uint8_t size_field[kPropertySizeField];
      if (!pass_small(size_field, sizeof(size_field))) return false;
      const uint16_t size = le16(size_field);
      const InstrumentProperty* known = known_property(code);
      all_known_ = all_known_ && known != nullptr;
      growth_ += size;
      if (!pass_within(uint64_t{size} * instruments_) || !append_defaults(known, size)) return false;
    }
    return true;
  }

  bool append_defaults(const InstrumentProperty* known, uint16_t size) {
    if (out_ == nullptr || appended_ == 0 || size == 0) return true;
    if (known == nullptr) return false;
    uint8_t* b = job_.buffer.data;
    std::memset(b, 0, size);
    b[0] = known->value;
    for (unsigned k = 0; k < appended_; ++k) {
      if (!write(b, size)) return false;
    }
    return true;
  }

  bool walk_song_properties() {
    while (left() > 0) {
      uint8_t field[kPropertyCodeSize + kPropertySizeField];
      if (!pass_small(field, sizeof(field)) || !pass_within(le16(field + kPropertyCodeSize))) return false;
    }
    return true;
  }

  uint64_t end_;
  unsigned instruments_;
  unsigned appended_;
  bool all_known_ = true;
  uint64_t growth_ = 0;
};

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
  // The module is opened again by its name on disk; the module's name is
  // shown once the work file is made.
  bool reopen_and_copy_file_header() {
    if (fs_.open_read(file_.module_path(), &file_.module) != 0) {
      file_.module = kNoHandle;
      return false;
    }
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
