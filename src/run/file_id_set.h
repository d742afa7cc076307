// The identities of the files a run has handled. The files of one folder
// share a device, and their inode numbers fit 48 bits on every host met so
// far: such an identity is kept as one word in an open-addressed table,
// its device as a small index. Any other goes into a set of its own, so
// that every identity is told apart exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace plix {

class FileIdSet {
 public:
  bool contains(const FileId& id) const;
  // False when it was there already.
  bool insert(const FileId& id);
  // Room for `more` identities beyond those held, so that a walk over a
  // large folder never holds the old table beside a new one.
  void reserve(size_t more);
  void clear() { *this = FileIdSet(); }
  size_t size() const { return count_ + others_.size(); }

 private:
  static constexpr int kInodeBits = 48;
  // Looked for one by one: a run meets a few.
  static constexpr size_t kMostDevices = 64;
  // The word of `id` (never 0), or 0 when it has none; `add` gives its
  // device an index when it has none yet.
  uint64_t word_of(const FileId& id, bool add);
  uint64_t word_of(const FileId& id) const;
  size_t slot_of(uint64_t word) const;
  void grow(size_t capacity);

  std::vector<uint64_t> slots_;   // a power of two of them, or none; 0 for an empty one
  size_t count_ = 0;              // words in the slots
  std::vector<uint64_t> devices_;  // the devices by index, few
  std::set<std::pair<uint64_t, uint64_t>> others_;
};

}  // namespace plix
