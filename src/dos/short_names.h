// Short aliases for host names that are no 8.3 name, as Windows shows long
// names to DOS programs. Pure rules over one directory's names; no host
// calls.
#pragma once

#include <cstdint>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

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
class AliasParts {
 public:
  // What holds a name part: a stem, for all its files; or one file of it
  // (`name`), when another file of the stem already shows the alias that
  // stem's part would give it.
  struct Holder {
    std::string stem;
    std::string name;  // "" for the stem's own part
  };

  AliasParts() = default;
  // The holders point into the tables: a copy would point into another's.
  AliasParts(const AliasParts&) = delete;
  AliasParts& operator=(const AliasParts&) = delete;
  AliasParts(AliasParts&&) = default;
  AliasParts& operator=(AliasParts&&) = default;

  const std::string* part_of_stem(const std::string& stem) const;
  const std::string* part_of_name(const std::string& name) const;
  std::optional<Holder> holder_of(const std::string& part) const;
  // Gives `holder` the name part of the lowest number of its stem's basis
  // that no holder has and `refused` allows; nullptr when none is left.
  const std::string* give(const Holder& holder, const std::function<bool(const std::string&)>& refused);
  void take_back(const std::string& part);
  void clear();

  // A name the program made under an alias keeps that alias for the run,
  // even when it is an 8.3 name that the search would show as itself:
  // `song.bak` made as SONG~1.BAK beside `SONG.MOD` is not SONG.BAK.
  void pin(const std::string& name, const std::string& alias) { pins_[name] = alias; }
  const std::string* pin_of(const std::string& name) const {
    auto it = pins_.find(name);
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
  // A holder is its key in of_stem_ or of_name_: a folder of many long
  // names holds each stem once.
  struct Held {
    const std::string* key;
    bool of_name;
  };
  void hold(const std::string& part, const std::string& key, bool of_name);

  std::unordered_map<std::string, std::string> of_stem_;
  std::unordered_map<std::string, std::string> of_name_;
  std::unordered_map<std::string, Held> holders_;  // part -> its holder
  std::unordered_map<std::string, uint32_t> lowest_open_;  // basis -> every lower number is held
};

// One directory's entries as the directory search shows them: an entry of
// a valid 8.3 name under that name in upper case when it is the first
// spelling of it in byte order, every other one the search reports under an
// alias. An alias never equals the name part of a real name (the upper-case
// name of any entry of a valid 8.3 name, of any kind), so that no alias can
// stand for another entry.
class DirectoryNames {
 public:
  struct Entry {
    std::string name;  // host name
    bool shown;        // the search reports it: a regular file or a directory
  };
  struct Reported {
    std::string dos_name;
    const std::string* host_name;
    bool alias;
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

  DirectoryNames(AliasParts* parts, std::vector<Entry> entries);
  // The indexes point into the entries: a copy would point into another's.
  DirectoryNames(const DirectoryNames&) = delete;
  DirectoryNames& operator=(const DirectoryNames&) = delete;
  DirectoryNames(DirectoryNames&&) = default;
  DirectoryNames& operator=(DirectoryNames&&) = default;

  void add(const std::string& name, bool shown);
  void remove(const std::string& name);

  // Whether the directory holds an entry of exactly this host name.
  bool has(const std::string& name) const { return entries_.count(name) != 0; }
  // The first entry in byte order whose name in upper case is `upper`.
  const std::string* first_spelling(const std::string& upper) const;
  // The entry shown under the alias `upper`.
  const std::string* aliased(const std::string& upper) const;
  // The entry the search reports under `upper`.
  const std::string* reported_as(const std::string& upper) const;
  // What the search reports `name` as; "" when nothing.
  std::string dos_name_of(const std::string& name) const;
  // Every entry the search reports, in the order of the DOS names.
  std::vector<Reported> reported() const;

  NewName new_name_for(const std::string& upper) const;
  // Whether the search would report a new entry `name` as `upper`.
  bool reports_new_as(const std::string& name, const std::string& upper) const;
  // Whether `name` could be made to be shown as `upper` by pinning it.
  bool may_pin(const std::string& name, const std::string& upper) const;
  // A new entry `name` will be shown as the alias `upper` for the run.
  void pin(const std::string& name, const std::string& upper) { parts_->pin(name, upper); }

 private:
  bool needs_alias(const std::string& name, bool shown) const;
  bool pinned(const std::string& name) const { return parts_->pin_of(name) != nullptr; }
  void for_each_of_stem(const std::string& stem, const std::function<void(const std::string&, bool)>& visit) const;
  const std::string* stem_part(const std::string& stem);
  void give_alias(const std::string& name);
  void drop_alias(const std::string& name);
  void add_real(const std::string& upper);
  void take_back(const std::string& part);
  bool refused(const std::string& part) const { return real_parts_.count(part) != 0; }

  // What is known of one entry: whether the search shows it, and the alias
  // it is shown under ("" for none), which is an 8.3 name.
  struct Info {
    bool shown = false;
    uint8_t alias_length = 0;
    std::array<char, 12> alias{};
    std::string_view alias_name() const { return {alias.data(), alias_length}; }
  };
  using Entries = std::map<std::string, Info>;
  using EntryRef = const Entries::value_type*;

  // The index of the first spellings holds the entries' own names, hashed
  // and compared in upper case; the later spellings of a name, which few
  // have, are kept beside it in byte order. The aliases shown are looked up
  // by the entries that show them. Every name is thus held once.
  struct UpperHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const;
    size_t operator()(const std::string* name) const { return (*this)(std::string_view(*name)); }
  };
  struct UpperEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
    bool operator()(const std::string* a, const std::string* b) const { return (*this)(*a, *b); }
    bool operator()(const std::string* a, std::string_view b) const { return (*this)(*a, b); }
    bool operator()(std::string_view a, const std::string* b) const { return (*this)(a, *b); }
  };
  struct AliasHash {
    using is_transparent = void;
    size_t operator()(std::string_view alias) const { return std::hash<std::string_view>()(alias); }
    size_t operator()(EntryRef e) const { return (*this)(e->second.alias_name()); }
  };
  struct AliasEqual {
    using is_transparent = void;
    bool operator()(EntryRef a, EntryRef b) const { return a->second.alias_name() == b->second.alias_name(); }
    bool operator()(EntryRef a, std::string_view b) const { return a->second.alias_name() == b; }
    bool operator()(std::string_view a, EntryRef b) const { return a == b->second.alias_name(); }
  };

  void insert_spelling(const std::string& name);
  void erase_spelling(const std::string& name);
  const std::string* second_spelling(const std::string& upper) const;
  bool has_spelling(const std::string& upper) const { return firsts_.find(std::string_view(upper)) != firsts_.end(); }
  void set_alias(Entries::iterator entry, const std::string& alias);

  AliasParts* parts_;
  Entries entries_;  // host name -> what is known of it
  std::unordered_set<const std::string*, UpperHash, UpperEqual> firsts_;  // the first spelling of each name
  std::unordered_map<std::string, std::vector<const std::string*>> laters_;  // upper case -> later spellings
  std::unordered_map<std::string, uint32_t> real_parts_;                      // name part -> real names with it
  std::unordered_set<EntryRef, AliasHash, AliasEqual> aliased_;               // the entries shown under an alias
};

}  // namespace plix
