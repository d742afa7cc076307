// What an archive holds besides its files, kept by the unpacker in a file
// that plix names in both command lines, so that the packer gives the new
// archive the same: the comment and the folders that have an entry of their
// own. Private to the archiver programs; every function returns 0 or an
// errno value (EINVAL for a file that is no such record).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace plix::archivers {

struct ArchiveRecord {
  std::optional<std::string> comment;  // byte for byte; none when the archive has none or it cannot be read
  bool folders_known = false;          // the archive's entries were read
  std::vector<std::string> folders;    // paths with '/', no trailing one
};

// Writes the record to the new file `path` (a host path that must be free),
// readable by its owner only.
int write_record(const std::string& path, const ArchiveRecord& record);

// Reads the record at `path`: a regular file of this process's user, never
// through a link. ENOENT when there is none.
int read_record(const std::string& path, ArchiveRecord* record);

// The `-keep=FILE` switch both kinds of command take: the record's DOS path,
// or "" when none is given; the switch is taken out of `switches`.
std::string take_record_switch(std::vector<std::string>* switches);

}  // namespace plix::archivers
