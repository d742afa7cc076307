// What each of Debian's tools is asked to do: the whole command line, in
// one place. Nothing the user wrote reaches a tool as an option; names
// come after "--" or as "./name", archives as absolute paths.
#pragma once

#include "archivers/pack.h"
#include "archivers/unpack.h"

namespace plix::archivers {

// Unpackers; each extracts everything, with the paths, into its working
// directory (the private one), flattening being ours.
extern const Unpacker kArjUnpacker;      // arj
extern const Unpacker kUnzipUnpacker;    // unzip
extern const Unpacker kLhasaUnpacker;    // lhasa
extern const Unpacker kUnarUnpacker;     // unar: RAR and most other kinds
extern const Unpacker kNomarchUnpacker;  // nomarch: ARC and PAK

// Packers, each with the test of what it made.
extern const Packer kArjPacker;   // arj, tested by arj
extern const Packer kZipPacker;   // zip, tested by unzip
extern const Packer kJlhaPacker;  // jlha, tested by lhasa

}  // namespace plix::archivers
