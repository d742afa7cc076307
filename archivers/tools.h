// What each of Debian's tools is asked to do: the whole command line, in
// one place. Nothing the user wrote reaches a tool as an option; names
// come after "--" or as "./name", archives as absolute paths.
#pragma once

#include "archivers/pack.h"
#include "archivers/unpack.h"

namespace plix::archivers {

// Unpackers; each extracts everything, with the paths, into its working
// directory (the private one), flattening being ours.
const Unpacker& arj_unpacker();      // arj
// arj for an ARJ archive, but unar when a member's name starts with a dot
// (".hidden", not "../"): arj spins for ever on such a name.
const Unpacker& arj_unpacker_for(const std::string& archive);
const Unpacker& unzip_unpacker();    // unzip
const Unpacker& lhasa_unpacker();    // lhasa
const Unpacker& unar_unpacker();     // unar: RAR and most other kinds
const Unpacker& nomarch_unpacker();  // nomarch: ARC and PAK

// Packers, each with the test of what it made.
const Packer& arj_packer();   // arj, tested by arj
const Packer& zip_packer();   // zip, tested by unzip
const Packer& jlha_packer();  // jlha, tested by lhasa

}  // namespace plix::archivers
