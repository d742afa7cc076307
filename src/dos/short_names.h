// Short aliases for host names that are no 8.3 name, as Windows shows long
// names to DOS programs. Pure rules over one directory's names; no host
// calls.
#pragma once

#include <cstdint>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dos/id_table.h"

namespace plix {

// A host name split where its alias is made from: at the last dot; a
// leading dot belongs to the stem (".hidden" has no extension).
struct HostNameParts {
  std::string_view stem;
  std::string_view ext;  // without the dot
};
HostNameParts split_host_name(std::string_view name);

// One part of a host name as an alias may hold it: a to z in upper case,
// blanks and dots dropped, every other character that no 8.3 name holds
// (one UTF-8 character counting once, an ill-formed byte each) an '_'.
std::string alias_clean(std::string_view part);

// What every alias of a stem starts from: its first six cleaned
// characters, "_" when none is left.
std::string alias_basis(std::string_view stem);

// `basis` '~' n, cut in front of the '~' to fit eight characters; "" when
// n leaves no room for any of the basis.
std::string alias_name_part(std::string_view basis, uint32_t n);

// The dot and the first three cleaned characters of `ext`; "" when none.
std::string alias_extension(std::string_view ext);

// `ext` in lower case when the letters of `sample_ext` are all lower (those
// of `sample_stem` when `sample_ext` has no letter), with its first letter
// capital when only theirs is ("Zip"), in upper case otherwise.
std::string extension_in_case_of(std::string_view ext, std::string_view sample_ext, std::string_view sample_stem);

// The name parts given to the stems of one directory. They are kept for the
// whole run, so an alias once shown names the same file while the run lasts.
// The parts are records in one array, their holders' names in one block
// of bytes, found through two indexes of record numbers.
class AliasParts {
 public:
  // What holds a name part: a stem, for all its files; or one file of it
  // (`name`), when another file of the stem already shows the alias that
  // stem's part would give it. Views into the tables, or into the caller's
  // names, which stand until the tables change.
  struct Holder {
    std::string_view stem;
    std::string_view name;  // "" for the stem's own part
  };

  AliasParts() = default;

  std::optional<std::string_view> part_of_stem(std::string_view stem) const { return part_held_by(stem, false); }
  std::optional<std::string_view> part_of_name(std::string_view name) const { return part_held_by(name, true); }
  std::optional<Holder> holder_of(std::string_view part) const;
  // Gives `holder` the name part of the lowest number of its stem's basis
  // that no holder has and `refused` allows; none when none is left.
  std::optional<std::string_view> give(const Holder& holder, const std::function<bool(std::string_view)>& refused);
  void take_back(std::string_view part);
  void clear();

  // A name the program made under an alias keeps that alias for the run,
  // even when it is an 8.3 name that the search would show as itself:
  // `song.bak` made as SONG~1.BAK beside `SONG.MOD` is not SONG.BAK.
  void pin(const std::string& name, const std::string& alias) { pins_[name] = alias; }
  const std::string* pin_of(std::string_view name) const {
    if (pins_.empty()) return nullptr;
    auto it = pins_.find(std::string(name));
    return it == pins_.end() ? nullptr : &it->second;
  }
  bool has_pins() const { return !pins_.empty(); }

  // The parts and pins as lines of text, for a child process that must
  // resolve names as this one does, and back. A line that does not parse
  // is passed over.
  void write_to(std::string* out) const;
  void read_line(std::string_view line);

 private:
  std::unordered_map<std::string, std::string> pins_;  // host name -> alias
  // One part and its holder, a stem or a name, in `keys_`.
  struct Held {
    uint32_t key_at = 0;
    uint16_t key_length = 0;
    bool of_name = false;
    uint8_t part_length = 0;  // 0 once taken back
    std::array<char, 12> part{};
    std::string_view part_text() const { return {part.data(), part_length}; }
  };
  std::string_view key_of(const Held& h) const { return std::string_view(keys_).substr(h.key_at, h.key_length); }
  static size_t key_hash(std::string_view key, bool of_name);
  size_t key_hash_of(uint32_t id) const { return key_hash(key_of(held_[id]), held_[id].of_name); }
  size_t part_hash_of(uint32_t id) const;
  uint32_t find_key(std::string_view key, bool of_name) const;
  uint32_t find_part(std::string_view part) const;
  std::optional<std::string_view> part_held_by(std::string_view key, bool of_name) const;
  std::string_view hold(std::string_view part, std::string_view key, bool of_name);

  std::string keys_;
  std::vector<Held> held_;
  IdTable by_key_;   // the records by their holder
  IdTable by_part_;  // the records by their part
  std::unordered_map<std::string, uint32_t> lowest_open_;  // basis -> every lower number is held
};

// One directory's entries as the directory search shows them: an entry of
// a valid 8.3 name under that name in upper case when it is the first
// spelling of it in byte order, every other one the search reports under an
// alias. An alias never equals the name part of a real name (the upper-case
// name of any entry of a valid 8.3 name, of any kind), so that no alias can
// stand for another entry.
//
// The entries are records in one array and their names one block of bytes:
// a name the views below give stands until the next change. An entry taken
// away stays as a record no longer there, which the same name takes again;
// the records are packed when those gone are more than those there.
class DirectoryNames {
 public:
  struct Entry {
    std::string name;  // host name
    bool shown;        // the search reports it: a regular file or a directory
  };
  // An entry the search reports, by its number.
  struct Reported {
    uint32_t entry = 0;
  };
  // A DOS name held in place.
  struct DosName {
    std::array<char, 12> text{};
    uint8_t length = 0;
    std::string_view view() const { return {text.data(), length}; }
  };
  // A new entry asked for by a DOS name whose name part is a stem's alias
  // part: `name` is where it goes, "" when it cannot be made there (it
  // exists, or a link or device holds the alias asked for); `pin` when it
  // must keep the alias to be shown under it.
  struct NewName {
    bool of_stem = false;
    std::string name;
    bool pin = false;
  };

  // The entries are taken one by one as the directory is read, then
  // listed() gives the aliases.
  explicit DirectoryNames(AliasParts* parts) : parts_(parts) {}
  DirectoryNames(AliasParts* parts, const std::vector<Entry>& entries);
  void take(std::string_view name, bool shown);
  void listed();

  void add(std::string_view name, bool shown);
  void remove(std::string_view name);

  // Whether the directory holds an entry of exactly this host name.
  bool has(std::string_view name) const { return find_exact(name) != IdTable::kNone; }
  // The first entry in byte order whose name in upper case is `upper`.
  std::optional<std::string_view> first_spelling(std::string_view upper) const { return name_or_none(first_of(upper)); }
  // The entry shown under the alias `upper`.
  std::optional<std::string_view> aliased(std::string_view upper) const { return name_or_none(aliased_id(upper)); }
  // The entry the search reports under `upper`.
  std::optional<std::string_view> reported_as(std::string_view upper) const;
  // What the search reports `name` as; "" when nothing.
  std::string dos_name_of(std::string_view name) const;
  // Every entry the search reports, in the order of the DOS names.
  std::vector<Reported> reported() const;
  DosName dos_name(const Reported& r) const;
  bool alias(const Reported& r) const { return infos_[r.entry].alias_length != 0; }
  std::string_view host_name(const Reported& r) const { return name_of(r.entry); }

  NewName new_name_for(std::string_view upper) const;
  // Whether the search would report a new entry `name` as `upper`.
  bool reports_new_as(std::string_view name, std::string_view upper) const;
  // Whether `name` could be made to be shown as `upper` by pinning it.
  bool may_pin(std::string_view name, std::string_view upper) const;
  // A new entry `name` will be shown as the alias `upper` for the run.
  void pin(const std::string& name, const std::string& upper) { parts_->pin(name, upper); }

 private:
  static constexpr uint32_t kNone = IdTable::kNone;
  enum : uint8_t {
    kShown = 1,
    kThere = 2,    // not taken away
    kSpelled = 4,  // in the spelling index: a pinned entry holds only its alias
    kAliased = 8,  // the entry shown under its alias, in the index of aliases
  };
  // What is known of one entry: its name, whether the search shows it, and
  // the alias it is shown under (none when 0 long), which is an 8.3 name.
  struct Info {
    uint32_t at = 0;
    uint16_t length = 0;
    uint8_t flags = 0;
    uint8_t alias_length = 0;
    std::array<char, 12> alias{};
    std::string_view alias_name() const { return {alias.data(), alias_length}; }
  };

  std::string_view name_of(uint32_t id) const { return {pool_.data() + infos_[id].at, infos_[id].length}; }
  std::optional<std::string_view> name_or_none(uint32_t id) const {
    return id == kNone ? std::nullopt : std::optional<std::string_view>(name_of(id));
  }
  bool there(uint32_t id) const { return (infos_[id].flags & kThere) != 0; }
  bool shown(uint32_t id) const { return (infos_[id].flags & kShown) != 0; }
  uint32_t find_exact(std::string_view name) const;
  uint32_t find_record(std::string_view name) const;  // there or not
  // The first and second spellings of a name in byte order.
  struct Spellings {
    uint32_t first = IdTable::kNone;
    uint32_t second = IdTable::kNone;
  };
  Spellings spellings_of(std::string_view upper) const;
  uint32_t first_of(std::string_view upper) const { return spellings_of(upper).first; }
  bool has_spelling(std::string_view upper) const { return first_of(upper) != kNone; }
  uint32_t aliased_id(std::string_view upper) const;
  uint32_t new_record(std::string_view name, bool shown);
  void pack();

  bool needs_alias(uint32_t id) const;
  bool pinned(std::string_view name) const { return parts_->pin_of(name) != nullptr; }
  void for_each_of_stem(std::string_view stem, const std::function<void(uint32_t)>& visit) const;
  std::optional<std::string_view> stem_part(std::string_view stem);
  void give_alias(uint32_t id);
  void drop_alias(uint32_t id);
  void set_alias(uint32_t id, std::string_view alias);
  void add_real(std::string_view upper);
  void take_back(std::string_view part);
  bool refused(std::string_view part) const {
    auto it = real_parts_.find(std::string(part));
    return it != real_parts_.end() && it->second != 0;
  }

  static size_t upper_hash(std::string_view text);
  static size_t alias_hash(std::string_view alias);
  size_t name_hash_of(uint32_t id) const { return upper_hash(name_of(id)); }
  size_t alias_hash_of(uint32_t id) const { return alias_hash(infos_[id].alias_name()); }

  AliasParts* parts_;
  std::string pool_;              // the names, one after another
  std::vector<Info> infos_;       // the entries, by number
  std::vector<uint32_t> sorted_;  // the entries in byte order of their names
  IdTable names_;                 // the entries by their names in upper case: every spelling of a name together
  IdTable aliases_;               // the entries shown under an alias, by it
  size_t gone_ = 0;               // records of entries taken away
  std::unordered_map<std::string, uint32_t> real_parts_;  // name part -> real names with it, or 0
};

}  // namespace plix
