// The file-system service as the program's logic sees it: DOS paths (either
// separator, 8.3 names compared in upper case), attribute masks, packed DOS
// date and time, and DOS error numbers for every failure.
//
// Every operation returns a status: 0 on success or a DOS error number. A read
// or write that moves fewer bytes than asked is not an error; the caller
// compares the count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plix {

// DOS file attributes.
enum : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

// Search masks the logic uses.
inline constexpr uint8_t kMaskFiles = 0x27;       // read-only, hidden, system, archive files
inline constexpr uint8_t kMaskNormal = 0x20;      // normal and read-only files
inline constexpr uint8_t kMaskEverything = 0x3F;  // directories and volume labels too

// DOS error numbers the logic names.
enum : int {
  kDosOk = 0,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosNotEnoughMemory = 8,
  kDosNotSameDevice = 17,
  kDosNoMoreFiles = 18,
  kDosFileExists = 80,
  kDosReadFault = 100,
  kDosWriteFault = 101,
};

// Which file a name stands for: two names of one file have one identity.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

struct DirEntry {
  std::string name;       // 8.3 name in upper case, or the host name's alias; no directory
  std::string long_name;  // the host name behind an alias; empty when `name` is not one
  uint64_t size = 0;
  uint8_t attr = 0;
  uint32_t time = 0;  // packed DOS date (high word) and time (low word)
  FileId id;
};

// The longest path the host takes, in bytes.
inline constexpr size_t kHostPathMax = 4095;

using Handle = int;
inline constexpr Handle kNoHandle = -1;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Find first / find next in one call: every entry of the pattern's directory
  // that the pattern's last component takes (by its DOS name, or with
  // wildcards by its host name too: pattern_matches()) and whose attributes
  // pass the mask, in a fixed order. Normal files always pass;
  // directories only with kAttrDirectory in the mask. Nothing found, or a
  // missing directory, gives an empty list.
  virtual std::vector<DirEntry> find(std::string_view pattern, uint8_t mask) = 0;
  // The same search, each entry handed to `take` as it is found (and valid
  // only during the call), after `expect` is told once, before any entry,
  // how many at most will come: a folder of many thousand files is never
  // held as a whole list.
  virtual void find_each(std::string_view pattern, uint8_t mask, const std::function<void(size_t count)>& expect,
                         const std::function<void(DirEntry& entry)>& take) {
    std::vector<DirEntry> found = find(pattern, mask);
    expect(found.size());
    for (DirEntry& entry : found) take(entry);
  }

  virtual int get_attributes(std::string_view path, uint8_t* attr) = 0;
  // Changes the file only where its read-only state changes: writing back
  // the attributes read leaves it exactly as it was.
  virtual int set_attributes(std::string_view path, uint8_t attr) = 0;
  // Whether the archive attribute is kept with the file; where it is not,
  // every file reports it set and setting or clearing it changes nothing.
  virtual bool keeps_archive_attribute() const { return true; }
  // Whether this process may write the existing file `path`: false only for
  // a file of another owner that the host does not let it write. The
  // process's own files are writable here whatever their read-only
  // attribute, which keeps its own meaning.
  virtual int may_write(std::string_view path, bool* allowed) = 0;

  virtual int open_read(std::string_view path, Handle* h) = 0;
  // Makes a new file, open for writing only, that no other user may read
  // where the host has users. A name that is taken, by anything at all (a
  // file, a link, a directory, a device), is refused with kDosFileExists
  // and left exactly as it is: nothing planted under it is ever written.
  virtual int create(std::string_view path, Handle* h) = 0;
  virtual int read(Handle h, void* buf, size_t n, size_t* got) = 0;
  virtual int write(Handle h, const void* buf, size_t n, size_t* put) = 0;
  virtual int seek(Handle h, uint64_t pos) = 0;
  virtual int tell(Handle h, uint64_t* pos) = 0;
  virtual int size(Handle h, uint64_t* size) = 0;
  // Puts everything written so far on stable storage.
  virtual int flush(Handle h) = 0;
  virtual int close(Handle h) = 0;
  virtual int get_time(Handle h, uint32_t* packed) = 0;
  virtual int set_time(Handle h, uint32_t packed) = 0;
  // Gives the open work file `work` what take_place() gives it from the
  // open module `model` (permissions, owner and group), so that the flush
  // that follows puts those on stable storage with the data. Hosts
  // without owners have nothing to give.
  virtual int take_owner_of(Handle work, Handle model) {
    (void)work;
    (void)model;
    return 0;
  }

  // One file's work begins, and lasts until the next begins or end_file()
  // is called: a host that keeps what it read of its folders may look at
  // each of them only once in it, and sees another program's change at the
  // next file.
  virtual void begin_file() {}
  virtual void end_file() {}

  // Refused (access denied) for a read-only file.
  virtual int remove(std::string_view path) = 0;
  // Never replaces: a rename onto an existing name is access denied.
  virtual int rename(std::string_view from, std::string_view to) = 0;
  // Gives an existing file a second name (which must be free); an error on
  // hosts or volumes that have no such thing.
  virtual int link(std::string_view existing, std::string_view new_name) = 0;
  // The stamped work file takes a module's place: `work` is renamed to
  // `target`, in one atomic step over `target` when that name exists. The
  // file keeps the host spelling of `model` (the module it was made from,
  // which must still exist) and its permissions, writable by the owner,
  // and its owner and group as far as the host lets this process give them.
  virtual int take_place(std::string_view work, std::string_view target,
                         std::string_view model) = 0;
  virtual int make_dir(std::string_view path) = 0;
  virtual int remove_dir(std::string_view path) = 0;
  // Whether `path` is a directory of this process's own user, its name no
  // link to one: 0; kDosFileNotFound when nothing has that name, and
  // kDosAccessDenied for anything else (a link, a file, another user's
  // directory). What a path typed before its last component passes is the
  // user's choice.
  virtual int own_directory(std::string_view path) = 0;
  // Removes the directory `path` with everything below it. A link below
  // it is removed, never followed.
  virtual int remove_tree(std::string_view path) = 0;

  // The identity of the file or directory a path names.
  virtual int identify(std::string_view path, FileId* id) = 0;
  // A path the user typed for the host (host names, either separator), as
  // the logic names it: each leading component that names an existing file
  // or directory by its host name becomes the name the directory search
  // reports for it (upper-case 8.3 name or alias); from the first component
  // that names nothing (a wildcard, a new name) on, the text stays as typed.
  virtual std::string dos_path_of(std::string_view typed) = 0;

  // The host's own spelling of an existing file's name ("" when it has
  // none), to be given back with respell() when the file returns under its
  // DOS name after being away under another.
  virtual std::string host_spelling(std::string_view path) = 0;
  // Gives the existing file `path` the letter case of `spelling`, a host
  // spelling of a name with the same name part: that stem, and the file's
  // own extension in the letter case of spelling's extension (`SONGS.ARJ`
  // with `songs.zip` becomes `songs.arj`). Never replaces another file and
  // never changes the file's DOS name; otherwise nothing happens.
  virtual int respell(std::string_view path, std::string_view spelling) = 0;
};

}  // namespace plix
