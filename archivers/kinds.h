// Archive formats told by their signatures, never by their names (the
// archive copy PLIXARC.$$$ has none), and the member names of the kinds
// this host packs, read from their headers to check a new archive or an
// archive before it is unpacked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plix::archivers {

enum class ArchiveFormat { kUnknown, kZip, kArj, kLzh, kRar, kZoo, kArc, kSqz, kHyp, kUc2 };

// The bytes a signature is read from.
inline constexpr size_t kSignatureBytes = 32;

// The kind whose signature `head` (the first bytes of a file) starts with.
ArchiveFormat kind_of(std::string_view head);

// The kind of the file at `path`; 0 or an errno value.
int kind_of_file(const std::string& path, ArchiveFormat* kind);

// "ZIP", "ARJ", ... for messages.
const char* kind_name(ArchiveFormat kind);

// The names of the files a ZIP, ARJ, LZH or ARC archive holds, with their
// paths, in header order (with `directories`, those of its directories as
// well, each ending with '/'); nullopt when the file cannot be read as one.
std::optional<std::vector<std::string>> member_names(ArchiveFormat kind, const std::string& path,
                                                     bool directories = false);

// The archive's own comment, byte for byte, of a ZIP (its end record) or an
// ARJ archive (its main header): "" when it has none, nullopt when the file
// cannot be read as one, or its kind keeps no comment.
std::optional<std::string> archive_comment(ArchiveFormat kind, const std::string& path);

// The central-directory offsets of the "made by" system byte of every ZIP
// entry whose name unzip would carry from DOS's code page into Latin-1 (an
// entry made on FAT, HPFS or NTFS, without Unix attributes, whose name
// holds a byte of 128 or above); nullopt when the file is no ZIP archive.
// unzip keeps such a name's bytes when the entry says VFAT, whose
// attributes it reads as FAT's.
std::optional<std::vector<uint64_t>> zip_dos_named_entries(const std::string& path);
inline constexpr char kZipMadeOnVfat = 14;

}  // namespace plix::archivers
