/*
 * Tells an archive's kind from its first bytes and lists its members, folders and comment by
 * walking the headers, without unpacking. File access goes through Reader, which reads by offset
 * and gives fewer bytes than asked at the end of the file, so a result has to be measured before
 * it is indexed. The walkers step from header to header by the sizes stored in the file; at the
 * first thing that does not fit, the answer is nullopt and the names found so far are dropped.
 */
#include "archivers/kinds.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace plix::archivers {

namespace {

bool starts_with(std::string_view head, std::string_view magic) { return head.substr(0, magic.size()) == magic; }

// The casts to uint8_t stop bytes from 0x80 up from being sign-extended. Bytes 34h 12h give
// 0x1234. It is for the caller to know that both bytes exist.
uint32_t le16(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}

uint32_t le32(std::string_view b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

uint8_t byte_at(std::string_view b, size_t at) { return static_cast<uint8_t>(b[at]); }

// The largest basic header ARJ writes.
constexpr uint32_t kArjMostHeader = 2600;

bool is_arj(std::string_view h) {
  if (h.size() < 4 || byte_at(h, 0) != 0x60 || byte_at(h, 1) != 0xEA) return false;
  const uint32_t size = le16(h, 2);
  // A size of 0, which marks the end of an archive, is refused here; arj_header() therefore tests
  // for it before it calls this.
  return size > 0 && size <= kArjMostHeader;
}

// "-lh5-", "-lz4-", "-lhd-": the method of the first LHA header, at 2.
bool is_lzh(std::string_view h) {
  if (h.size() < 7 || h[2] != '-' || h[3] != 'l' || h[6] != '-') return false;
  const char family = h[4];
  const char method = h[5];
  return (family == 'h' || family == 'z') && ((method >= '0' && method <= '7') || method == 'd' || method == 's');
}

bool is_zoo(std::string_view h) { return h.size() >= 24 && le32(h, 20) == 0xFDC4A7DC; }

// ARC and PAK: 1Ah, a method (1 to 9 ARC, 10 and 11 PAK, 0 the end of an
// empty archive) and a 13-byte name ending in NUL.
bool is_arc(std::string_view h) {
  if (h.empty() || byte_at(h, 0) != 0x1A) return false;
  // A head of exactly two bytes is an empty archive; 1Ah 00h with more behind it is refused.
  if (h.size() >= 2 && byte_at(h, 1) == 0) return h.size() == 2;
  if (h.size() < 15 || byte_at(h, 1) > 11) return false;
  for (size_t i = 2; i < 15; ++i) {
    if (h[i] == '\0') return i > 2;
    if (byte_at(h, i) < 0x20) return false;
  }
  return false;
}

// A file read by offset, for walking headers without reading the data.
class Reader {
 public:
  // The errno of a failed open() survives the constructor, as fstat() is then not called;
  // kind_of_file() depends on that.
  explicit Reader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat st;
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0) size_ = static_cast<uint64_t>(st.st_size);
  }
  ~Reader() {
    if (fd_ >= 0) ::close(fd_);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  bool ok() const { return fd_ >= 0; }
  uint64_t size() const { return size_; }
  // `n` bytes at `at`, or fewer at the end of the file.
  std::string read(uint64_t at, size_t n) const {
    std::string out(n, '\0');
    size_t got = 0;
    while (got < n) {
      const ssize_t r = ::pread(fd_, out.data() + got, n - got, static_cast<off_t>(at + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    out.resize(got);
    return out;
  }

 private:
  int fd_;
  uint64_t size_ = 0;
};

using Names = std::optional<std::vector<std::string>>;

constexpr size_t kZipEndRecord = 22;
constexpr size_t kZipMostComment = 65535;
constexpr size_t kZipCentralEntry = 46;

// The end record and the comment behind it: the last record whose comment
// reaches the end of the file.
std::optional<std::string> zip_end_record(const Reader& r) {
  if (r.size() < kZipEndRecord) return std::nullopt;
  // The record can start at most 22 + 65535 bytes before the end, so a file of 100000 bytes is
  // read from 34443 on.
  const uint64_t tail_at = r.size() > kZipEndRecord + kZipMostComment ? r.size() - kZipEndRecord - kZipMostComment : 0;
  const std::string tail = r.read(tail_at, static_cast<size_t>(r.size() - tail_at));
  // Starts at the last place where a whole record fits and counts down to 0 inclusive; testing
  // before the decrement ends the loop properly although the index is unsigned.
  for (size_t at = tail.size() - kZipEndRecord + 1; at-- > 0;) {
    if (!starts_with(std::string_view(tail).substr(at), "PK\x05\x06")) continue;
    // The comment length must lead exactly to the end of the file, or the signature is only a
    // chance match, for instance inside the comment.
    if (at + kZipEndRecord + le16(tail, at + 20) == tail.size()) return tail.substr(at);
  }
  return std::nullopt;
}

// Calls `each` with the central directory and the offset of every entry in
// it; false when the file is no ZIP archive.
template <typename Each>
bool walk_zip_entries(const Reader& r, Each each) {
  const std::optional<std::string> end = zip_end_record(r);
  if (!end) return false;
  const uint32_t count = le16(*end, 10);
  const uint32_t dir_size = le32(*end, 12);
  const uint32_t dir_at = le32(*end, 16);
  // All ones mark values kept in ZIP64 records, which are not read here. The sum is taken in 64
  // bits, as two 32-bit values could wrap.
  if (count == 0xFFFF || dir_at == 0xFFFFFFFF || uint64_t{dir_at} + dir_size > r.size()) return false;
  const std::string dir = r.read(dir_at, dir_size);
  size_t p = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (p + kZipCentralEntry > dir.size() || !starts_with(std::string_view(dir).substr(p), "PK\x01\x02")) return false;
    const size_t name_len = le16(dir, p + 28);
    // The name, the extra field and the entry's comment follow the 46 fixed bytes: with lengths 8,
    // 0 and 0 the next entry starts at p + 54.
    const size_t next = p + kZipCentralEntry + name_len + le16(dir, p + 30) + le16(dir, p + 32);
    if (next > dir.size()) return false;
    // An entry is handed on before later ones are checked, so callers must discard what they
    // collected when the walk returns false.
    each(dir, dir_at, p, std::string_view(dir).substr(p + kZipCentralEntry, name_len));
    p = next;
  }
  return true;
}

Names zip_names(const Reader& r, bool directories) {
  std::vector<std::string> names;
  const bool read = walk_zip_entries(r, [&](const std::string&, uint64_t, size_t, std::string_view name) {
    if (directories || name.empty() || name.back() != '/') names.emplace_back(name);
  });
  if (!read) return std::nullopt;
  return names;
}

constexpr uint8_t kArjBinary = 0;
constexpr uint8_t kArjText = 1;
constexpr uint8_t kArjDirectory = 3;

// One ARJ header at `at`: its basic header, and where what follows it
// starts (past the header CRC and the extended headers).
bool arj_header(const Reader& r, uint64_t at, std::string* basic, uint64_t* after) {
  // An end header returns true with `basic` empty and `after` untouched, so callers must test
  // `basic` before going on.
  const std::string id = r.read(at, 4);
  if (id.size() < 4 || byte_at(id, 0) != 0x60 || byte_at(id, 1) != 0xEA) return false;
  // A basic header size of 0 ends the archive.
  if (le16(id, 2) == 0) {
    basic->clear();
    return true;
  }
  if (!is_arj(id)) return false;
  const uint32_t size = le16(id, 2);
  *basic = r.read(at + 4, size);
  if (basic->size() != size) return false;
  // Four bytes of mark and size, the basic header, four bytes of CRC. A header of 34 bytes at 0
  // gives p = 42, and with no extended header `after` is 44.
  uint64_t p = at + 4 + size + 4;
  for (;;) {
    const std::string ext = r.read(p, 2);
    if (ext.size() != 2) return false;
    const uint32_t ext_size = le16(ext, 0);
    p += 2;
    if (ext_size == 0) break;
    p += ext_size + 4;
  }
  *after = p;
  return true;
}

// The main header's name and comment, each ending in NUL, from its first
// byte on.
std::optional<std::string> arj_comment(const Reader& r) {
  std::string basic;
  uint64_t at = 0;
  if (!arj_header(r, 0, &basic, &at) || basic.empty()) return std::nullopt;
  // The first byte gives the length of the fixed part and so the name's offset. With 30 and the
  // name "A.ARJ", the NUL is at 35 and the comment starts at 36.
  const size_t first = byte_at(basic, 0);
  const size_t name_end = first < basic.size() ? basic.find('\0', first) : std::string::npos;
  if (name_end == std::string::npos) return std::nullopt;
  const size_t comment_end = basic.find('\0', name_end + 1);
  return basic.substr(name_end + 1, comment_end == std::string::npos ? std::string::npos : comment_end - name_end - 1);
}

Names arj_names(const Reader& r, bool directories) {
  std::string basic;
  uint64_t at = 0;
  // The first header is the archive's own.
  if (!arj_header(r, 0, &basic, &at) || basic.empty()) return std::nullopt;
  std::vector<std::string> names;
  for (;;) {
    // `at` is passed by value and by pointer at once: it goes in as the header's place and comes
    // back as that of the member's data.
    if (!arj_header(r, at, &basic, &at)) return std::nullopt;
    if (basic.empty()) return names;
    if (basic.size() < 30) return std::nullopt;
    const size_t first = byte_at(basic, 0);
    if (first >= basic.size()) return std::nullopt;
    const size_t end = basic.find('\0', first);
    if (end == std::string::npos) return std::nullopt;
    const uint8_t type = byte_at(basic, 6);
    if (type == kArjBinary || type == kArjText) names.push_back(basic.substr(first, end - first));
    // A folder's entry is told by the '/' after it, as in the other kinds.
    if (directories && type == kArjDirectory) names.push_back(basic.substr(first, end - first) + "/");
    at += le32(basic, 12);
    if (at > r.size()) return std::nullopt;
  }
}

constexpr size_t kLzhFixed = 22;   // bytes up to the name length of levels 0 and 1
constexpr size_t kLzhLevel2 = 26;  // bytes up to the first extended header of level 2
constexpr uint8_t kLzhNameHeader = 0x01;
constexpr uint8_t kLzhDirectoryHeader = 0x02;
constexpr char kLzhSeparator = '\xFF';

// A member's path from its directory header (parts between 0xFF bytes) and
// its name: "/" between the parts, "." parts left out, as jlha writes "."
// for a member of no directory.
std::string lzh_path(std::string_view dir, std::string name) {
  std::string path;
  size_t start = 0;
  // With "GAME", FFh, "DATA", FFh in `dir` and the name "A.DAT" the result is "GAME/DATA/A.DAT"; a
  // directory without the closing FFh gives the same path.
  while (start < dir.size()) {
    size_t end = dir.find(kLzhSeparator, start);
    if (end == std::string_view::npos) end = dir.size();
    const std::string_view part = dir.substr(start, end - start);
    if (!part.empty() && part != ".") path.append(part).append("/");
    start = end + 1;
  }
  std::replace(name.begin(), name.end(), kLzhSeparator, '/');
  return path + name;
}

Names lzh_names(const Reader& r, bool directories) {
  std::vector<std::string> names;
  uint64_t at = 0;
  for (;;) {
    const std::string h = r.read(at, kLzhLevel2);
    // A zero byte where a header should start ends the list; a file that just stops gives nullopt.
    if (!h.empty() && h[0] == '\0') return names;
    if (h.size() < kLzhFixed || !is_lzh(h)) return std::nullopt;
    const uint8_t level = byte_at(h, 20);
    const uint32_t packed = le32(h, 7);
    const bool is_dir = h.substr(2, 5) == "-lhd-";
    std::string name;
    std::string dir;
    uint64_t next = 0;
    if (level == 0 || level == 1) {
      const std::string full = r.read(at, 2 + byte_at(h, 0));
      const size_t name_len = byte_at(h, 21);
      if (full.size() < 2u + byte_at(h, 0) || kLzhFixed + name_len > full.size()) return std::nullopt;
      name = full.substr(kLzhFixed, name_len);
      // Level 1 counts its extended headers in the packed size; each ends
      // with the size of the next.
      next = at + full.size() + packed;
      uint64_t p = at + full.size();
      // An extended header is a type byte, its data and the two-byte size of the next one, so the
      // data has size - 3 bytes: 8 bytes hold a name of 5. A size below 3 is refused, which also
      // keeps the loop moving.
      for (uint32_t size = level == 1 && full.size() >= 2 ? le16(full, full.size() - 2) : 0; size != 0;) {
        const std::string ext = r.read(p, size);
        if (size < 3 || ext.size() != size || p + size > next) return std::nullopt;
        if (byte_at(ext, 0) == kLzhNameHeader) name = ext.substr(1, size - 3);
        if (byte_at(ext, 0) == kLzhDirectoryHeader) dir = ext.substr(1, size - 3);
        p += size;
        size = le16(ext, size - 2);
      }
    } else if (level == 2) {
      if (h.size() < kLzhLevel2) return std::nullopt;
      const uint32_t header_size = le16(h, 0);
      const std::string full = r.read(at, header_size);
      if (full.size() != header_size || header_size < kLzhLevel2) return std::nullopt;
      // Here the first size field stands at 24, and each size counts the size field that follows
      // the data. With 8 the type is at 26, the name at 27 to 31 and the next size at 32.
      for (size_t p = kLzhLevel2 - 2; p + 2 <= full.size();) {
        const uint32_t ext_size = le16(full, p);
        if (ext_size == 0) break;
        if (ext_size < 3 || p + 2 + ext_size > full.size()) return std::nullopt;
        if (byte_at(full, p + 2) == kLzhNameHeader) name = full.substr(p + 3, ext_size - 3);
        if (byte_at(full, p + 2) == kLzhDirectoryHeader) dir = full.substr(p + 3, ext_size - 3);
        p += ext_size;
      }
      next = at + header_size + packed;
    } else {
      return std::nullopt;
    }
    if (!is_dir) {
      names.push_back(lzh_path(dir, std::move(name)));
    } else if (directories) {
      std::string path = lzh_path(dir, std::move(name));
      if (path.empty() || path.back() != '/') path += '/';
      names.push_back(std::move(path));
    }
    // A member must lie wholly within the file. `next` is beyond `at` in both branches, since a
    // header has at least 22 bytes, so the loop ends.
    if (next > r.size()) return std::nullopt;
    at = next;
  }
}

constexpr uint8_t kArcMark = 0x1A;
constexpr size_t kArcNameBytes = 13;
constexpr uint8_t kArcOldMethod = 1;  // whose header lacks the original size
constexpr uint8_t kArcLastMethod = 11;

// ARC and PAK: each member a header (1Ah, method, 13-byte name, packed
// size, ...) and its data; method 0 ends the archive.
Names arc_names(const Reader& r) {
  std::vector<std::string> names;
  uint64_t at = 0;
  for (;;) {
    const std::string h = r.read(at, 29);
    if (h.size() < 2 || byte_at(h, 0) != kArcMark) return std::nullopt;
    const uint8_t method = byte_at(h, 1);
    if (method == 0) return names;
    const size_t header = method == kArcOldMethod ? 25 : 29;
    if (method > kArcLastMethod || h.size() < header) return std::nullopt;
    const std::string field = h.substr(2, kArcNameBytes);
    names.push_back(field.substr(0, field.find('\0')));
    // With a packed size of 100, a 29-byte header leads to the next member 129 bytes on.
    at += header + le32(h, 15);
    if (at > r.size()) return std::nullopt;
  }
}

}  // namespace

ArchiveFormat kind_of(std::string_view h) {
  if (starts_with(h, "PK\x03\x04") || starts_with(h, "PK\x05\x06") || starts_with(h, "PK00PK\x03\x04")) {
    return ArchiveFormat::kZip;
  }
  // The length is given because the literal holds a NUL: as a C string it would shrink to six
  // bytes and match the second form as well.
  if (starts_with(h, std::string_view("Rar!\x1a\x07\x00", 7)) || starts_with(h, "Rar!\x1a\x07\x01") ||
      starts_with(h, "RE~^")) {
    return ArchiveFormat::kRar;
  }
  if (is_arj(h)) return ArchiveFormat::kArj;
  if (is_lzh(h)) return ArchiveFormat::kLzh;
  if (is_zoo(h)) return ArchiveFormat::kZoo;
  if (starts_with(h, "UC2\x1a")) return ArchiveFormat::kUc2;
  if (starts_with(h, "HLSQZ")) return ArchiveFormat::kSqz;
  if (starts_with(h, "\x1aHP") || starts_with(h, "\x1aST")) return ArchiveFormat::kHyp;
  if (is_arc(h)) return ArchiveFormat::kArc;
  return ArchiveFormat::kUnknown;
}

// A file that opens but is empty or cannot be read gives kUnknown and 0, not an error. When the
// open fails, `*kind` is left alone.
int kind_of_file(const std::string& path, ArchiveFormat* kind) {
  Reader r(path);
  if (!r.ok()) return errno;
  *kind = kind_of(r.read(0, kSignatureBytes));
  return 0;
}

const char* kind_name(ArchiveFormat kind) {
  switch (kind) {
    case ArchiveFormat::kZip: return "ZIP";
    case ArchiveFormat::kArj: return "ARJ";
    case ArchiveFormat::kLzh: return "LZH";
    case ArchiveFormat::kRar: return "RAR";
    case ArchiveFormat::kZoo: return "ZOO";
    case ArchiveFormat::kArc: return "ARC";
    case ArchiveFormat::kSqz: return "SQZ";
    case ArchiveFormat::kHyp: return "HYP";
    case ArchiveFormat::kUc2: return "UC2";
    case ArchiveFormat::kUnknown: break;
  }
  return "unknown";
}

// A nullopt means that the names are not known, either for a kind without a walker or for a file
// whose headers do not fit; an empty list is a real answer.
std::optional<std::vector<std::string>> member_names(ArchiveFormat kind, const std::string& path, bool directories) {
  Reader r(path);
  if (!r.ok()) return std::nullopt;
  switch (kind) {
    case ArchiveFormat::kZip: return zip_names(r, directories);
    case ArchiveFormat::kArj: return arj_names(r, directories);
    case ArchiveFormat::kLzh: return lzh_names(r, directories);
    case ArchiveFormat::kArc: return arc_names(r);
    default: return std::nullopt;
  }
}

std::optional<std::string> archive_comment(ArchiveFormat kind, const std::string& path) {
  Reader r(path);
  if (!r.ok()) return std::nullopt;
  if (kind == ArchiveFormat::kArj) return arj_comment(r);
  if (kind != ArchiveFormat::kZip) return std::nullopt;
  const std::optional<std::string> end = zip_end_record(r);
  if (!end) return std::nullopt;
  return end->substr(kZipEndRecord);
}

// Gives the file offsets of the system byte in those central entries whose name holds a byte from
// 0x80 up and whose system is one that gets its names converted. For a directory at 1000 the first
// entry's offset is 1005.
std::optional<std::vector<uint64_t>> zip_dos_named_entries(const std::string& path) {
  constexpr uint8_t kFat = 0;
  constexpr uint8_t kHpfs = 6;
  constexpr uint8_t kNtfs = 11;
  constexpr uint8_t kNtfsConverted = 50;  // the one NTFS version unzip converts
  Reader r(path);
  if (!r.ok()) return std::nullopt;
  std::vector<uint64_t> out;
  const bool read = walk_zip_entries(r, [&](const std::string& dir, uint64_t dir_at, size_t p, std::string_view name) {
    const uint8_t version = byte_at(dir, p + 4);
    const uint8_t system = byte_at(dir, p + 5);
    // The upper half of the external attributes is where Unix permissions go; when it is set, an
    // entry marked FAT is not taken as converted.
    const bool unix_attributes = le16(dir, p + 40) != 0;
    const bool converted = (system == kFat && !unix_attributes) || system == kHpfs ||
                           (system == kNtfs && version == kNtfsConverted);
    const bool high = std::any_of(name.begin(), name.end(), [](char c) { return static_cast<uint8_t>(c) >= 0x80; });
    if (converted && high) out.push_back(dir_at + p + 5);
  });
  if (!read) return std::nullopt;
  return out;
}

}  // namespace plix::archivers
