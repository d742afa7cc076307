// An index of records held elsewhere by their number: an open-addressed
// table of 32-bit ids, each placed by a hash of its record's key, which the
// table never keeps. A folder of many thousand names is indexed at four
// bytes a slot, and a lookup compares the records the probe meets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "dos/dos_names.h"

namespace plix {

// The FNV-1a basis, where a hash of names starts unless a table of two
// kinds of key starts one kind elsewhere.
inline constexpr uint64_t kTextHashBasis = 14695981039346656037ull;

// FNV-1a over `text`, in DOS upper case where `upper`, its high bits folded
// into the low ones that place an id.
inline size_t text_hash(std::string_view text, bool upper = false, uint64_t h = kTextHashBasis) {
  for (char c : text) h = (h ^ static_cast<unsigned char>(upper ? dos_upper_char(c) : c)) * 1099511628211ull;
  return static_cast<size_t>(h ^ (h >> 29));
}

class IdTable {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  size_t size() const { return count_; }
  void clear() {
    slots_.clear();
    slots_.shrink_to_fit();
    count_ = 0;
  }
  // Room for `count` ids without growing.
  template <class HashOf>
  void reserve(size_t count, const HashOf& hash_of) {
    size_t capacity = 16;
    while (capacity * kLoadNum < count * kLoadDen) capacity *= 2;
    if (capacity > slots_.size()) rehash(capacity, hash_of);
  }

  // The first id in the probe of `hash` that `matches`; kNone when none.
  template <class Matches>
  uint32_t find(size_t hash, const Matches& matches) const {
    if (slots_.empty()) return kNone;
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const uint32_t id = slots_[i];
      if (id == kNone) return kNone;
      if (matches(id)) return id;
    }
  }
  // Every id in the probe of `hash`: those of equal keys among them.
  template <class Visit>
  void for_each(size_t hash, const Visit& visit) const {
    if (slots_.empty()) return;
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask; slots_[i] != kNone; i = (i + 1) & mask) visit(slots_[i]);
  }

  // `hash_of(id)` gives the hash of any id held, for the moves of a growth.
  template <class HashOf>
  void insert(uint32_t id, size_t hash, const HashOf& hash_of) {
    if ((count_ + 1) * kLoadDen > slots_.size() * kLoadNum) rehash(slots_.empty() ? 16 : slots_.size() * 2, hash_of);
    place(id, hash);
    ++count_;
  }

  // Takes `id`, placed by `hash`, out; the ids after it in the probe move
  // up, so that no probe meets a hole.
  template <class HashOf>
  void erase(uint32_t id, size_t hash, const HashOf& hash_of) {
    if (slots_.empty()) return;
    const size_t mask = slots_.size() - 1;
    size_t hole = hash & mask;
    while (slots_[hole] != id) {
      if (slots_[hole] == kNone) return;
      hole = (hole + 1) & mask;
    }
    for (size_t i = (hole + 1) & mask; slots_[i] != kNone; i = (i + 1) & mask) {
      const size_t home = hash_of(slots_[i]) & mask;
      // The id at i may fill the hole when its home is not within (hole, i].
      const bool between = hole < i ? (home > hole && home <= i) : (home > hole || home <= i);
      if (!between) {
        slots_[hole] = slots_[i];
        hole = i;
      }
    }
    slots_[hole] = kNone;
    --count_;
  }

 private:
  // At most four fifths full.
  static constexpr size_t kLoadNum = 4;
  static constexpr size_t kLoadDen = 5;

  void place(uint32_t id, size_t hash) {
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i] != kNone) i = (i + 1) & mask;
    slots_[i] = id;
  }
  template <class HashOf>
  void rehash(size_t capacity, const HashOf& hash_of) {
    std::vector<uint32_t> old = std::move(slots_);
    slots_.assign(capacity, kNone);
    for (uint32_t id : old) {
      if (id != kNone) place(id, hash_of(id));
    }
  }

  std::vector<uint32_t> slots_;  // a power of two of them, or none
  size_t count_ = 0;
};

}  // namespace plix
