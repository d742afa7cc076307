#include "run/file_id_set.h"

#include <algorithm>

namespace plix {

uint64_t FileIdSet::word_of(const FileId& id) const {
  if ((id.inode >> kInodeBits) != 0) return 0;
  const auto it = std::find(devices_.begin(), devices_.end(), id.device);
  if (it == devices_.end()) return 0;
  return (static_cast<uint64_t>(it - devices_.begin()) + 1) << kInodeBits | id.inode;
}

uint64_t FileIdSet::word_of(const FileId& id, bool add) {
  const uint64_t word = word_of(id);
  if (word != 0 || !add || (id.inode >> kInodeBits) != 0 || devices_.size() == kMostDevices) return word;
  // A word of 0 for an inode that fits: a device met for the first time,
  // none of whose files is in the table.
  devices_.push_back(id.device);
  return static_cast<uint64_t>(devices_.size()) << kInodeBits | id.inode;
}

// The probe for `word`: the slot that holds it, or the empty one it would
// take.
size_t FileIdSet::slot_of(uint64_t word) const {
  const size_t mask = slots_.size() - 1;
  size_t i = static_cast<size_t>((word * 0x9E3779B97F4A7C15ull) >> 32) & mask;
  while (slots_[i] != 0 && slots_[i] != word) i = (i + 1) & mask;
  return i;
}

bool FileIdSet::contains(const FileId& id) const {
  const uint64_t word = word_of(id);
  if (word == 0) return others_.count({id.device, id.inode}) != 0;
  return !slots_.empty() && slots_[slot_of(word)] == word;
}

bool FileIdSet::insert(const FileId& id) {
  const uint64_t word = word_of(id, true);
  if (word == 0) return others_.insert({id.device, id.inode}).second;
  // At most four fifths full.
  if ((count_ + 1) * 5 > slots_.size() * 4) grow(slots_.empty() ? 64 : slots_.size() * 2);
  const size_t i = slot_of(word);
  if (slots_[i] == word) return false;
  slots_[i] = word;
  ++count_;
  return true;
}

void FileIdSet::reserve(size_t more) {
  size_t capacity = slots_.empty() ? 64 : slots_.size();
  while ((count_ + more) * 5 > capacity * 4) capacity *= 2;
  if (capacity > slots_.size()) grow(capacity);
}

void FileIdSet::grow(size_t capacity) {
  std::vector<uint64_t> old = std::move(slots_);
  slots_.assign(capacity, 0);
  for (uint64_t word : old) {
    if (word != 0) slots_[slot_of(word)] = word;
  }
}

}  // namespace plix
