// How an XM module is laid out: its headers as they are stored, where the
// fields the stamper reads land in the buffer, and the limits it keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/module_job.h"
#include "core/module_type.h"

namespace plix::xm {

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

}  // namespace plix::xm
