// An operand's list of files, as the main block walks it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace plix {

// An operand's list: its files and the heap blocks charged for them. Each
// file keeps what its walk needs, its DOS name and the host name behind an
// alias in one block of bytes, and its identity: a folder of many thousand
// files costs a few dozen bytes a file.
struct FileList {
  struct File {
    uint32_t at = 0;  // its names in `names`
    uint8_t name_length = 0;
    uint16_t long_length = 0;
    FileId id;
  };
  std::string names;
  std::vector<File> files;
  // The heap blocks charged for them. Their bytes are never written, so
  // that the host gives the arena's pages only as they are touched.
  std::vector<uint8_t*> nodes;
  bool matched_earlier = false;  // some match was handled by an earlier operand

  // Room for `count` files; the bytes the names take beyond what they touch
  // are no memory of the run's.
  void reserve(size_t count) {
    files.reserve(count);
    nodes.reserve(count);
    names.reserve(count * 40);
  }
  void add(const DirEntry& entry) {
    File file;
    file.at = static_cast<uint32_t>(names.size());
    file.name_length = static_cast<uint8_t>(entry.name.size());
    file.long_length = static_cast<uint16_t>(entry.long_name.size());
    file.id = entry.id;
    names.append(entry.name).append(entry.long_name);
    files.push_back(file);
  }
  std::string_view name_of(const File& file) const {
    return std::string_view(names).substr(file.at, file.name_length);
  }
  std::string_view long_name_of(const File& file) const {
    return std::string_view(names).substr(file.at + file.name_length, file.long_length);
  }
};

// The entries a search hands over one by one go to the list in batches of
// this many.
constexpr size_t kListBatch = 256;

}  // namespace plix
