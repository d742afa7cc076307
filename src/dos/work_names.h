// The fixed names the run works under beside the user's files, and the
// fixed sizes of the lists of files it stamps, in one place for every layer
// (the dry run's file system passes the archive work names to the disk).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plix {

// A module is stamped into this new file beside it, which then takes the
// module's name.
inline constexpr char kWorkFileName[] = "PLIX$$$.TMP";
// The archive work directory, beside the archive: its members are unpacked
// into it, stamped there and packed from it.
inline constexpr char kArchiveWorkDir[] = "PLIXTMP.$$$";
// The archive itself, moved to this name beside it while its members are
// worked on.
inline constexpr char kArchiveCopyName[] = "PLIXARC.$$$";
// Beside the archive: what it holds besides its files (its comment, its
// folder entries), kept by the unpacker for the packer.
inline constexpr char kArchiveRecordName[] = "PLIXINF.$$$";
// The folder's single backup is PLIXMOD.BAK (or a numbered name of it).
inline constexpr std::string_view kSingleBackupStem = "PLIXMOD";

// Files of this size or less are never stamped, loose or in an archive:
// the system's own floor, which also keeps every byte the signature tests
// look at inside the file.
inline constexpr uint64_t kMinimumModuleSize = 8192;

// A node of a file list or an archive's member list, charged to the run's
// heap so that its figures behave as on DOS: an 8.3 name with its
// terminating NUL and a 4-byte far link.
inline constexpr size_t kListNodeSize = 13 + 4;
// A file list takes a node only while the largest free block is at least
// this large: the transfer buffer (65,535 bytes) is allocated after the
// list, and must still find room.
inline constexpr size_t kListThreshold = 70000;
// An archive's member list comes after the transfer buffer and needs room
// for its nodes only: it stops while a small reserve is still free.
inline constexpr size_t kMemberThreshold = 500;

}  // namespace plix
