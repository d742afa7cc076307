// DOS paths as found on the host, and all that is known of the host's names
// on the way: the listings of directories, the aliases given, the paths
// resolved. One object holds it for a run: PosixHost owns it and hands it
// to the file system and the process service, and an archiver program owns
// its own. Nothing of it is kept anywhere else.
#pragma once

#include <sys/stat.h>

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/alias_handover_posix.h"
#include "platform/directory_listing_posix.h"

namespace plix {

// `dir` and `name` with one '/' between them.
std::string join_host_path(const std::string& dir, std::string_view name);

// A DOS path as found on the host. Each component is matched without regard
// to the case of a to z: the exact spelling wins, else the entry it is the
// alias of, else the first match in byte order, else the component is used
// as written.
struct HostPath {
  std::string dir;    // "" for the current directory
  std::string name;   // last component; "" for the root or the current directory
  bool found = true;  // the last component matched an existing entry
  // When not found: the host name an entry made under this path takes (the
  // long stem an alias stands for, or the name in upper case); "" when none
  // may be made there.
  std::string new_name;
  std::string path() const;
};

class HostNames {
 public:
  HostNames() = default;
  HostNames(const HostNames&) = delete;
  HostNames& operator=(const HostNames&) = delete;

  // `for_new` when the path names something about to be made.
  HostPath resolve(std::string_view dos_path, bool for_new = false);

  // Drops what is known of every directory's entries (after a child process,
  // which may have changed them). The aliases stay for the whole run.
  void forget_listings();

  // The aliases given so far, for a child process (see
  // alias_handover_posix.h): the path of the file, or "".
  std::string share_aliases();

  // Enters a change the program made (`added`, or taken away) into the
  // listing of its directory. An entry added is looked at for whether the
  // search shows it, unless the caller knows (`shown`).
  void note_change(const std::string& host_path, bool added);
  void note_added(const std::string& host_path, bool shown);

  // One file's work: from begin_file() to the next one, or to end_file(),
  // each directory is looked at once, at its first use, and what was read
  // of it stands but for this process's own changes, which are entered as
  // they are made. A change another program made is thus seen at the next
  // file. Outside a file's work every lookup looks at its directory.
  void begin_file();
  void end_file();
  bool in_file() const { return in_file_; }
  // The number of the file's work under way; 0 outside one.
  uint64_t file_serial() const { return in_file_ ? file_ : 0; }

  // What a file that this process opened, or gave its owner and mode, was
  // like while this file's work lasts; nullptr when nothing is known.
  const struct stat* known(const std::string& host_path) const;
  void know(const std::string& host_path, const struct stat& st);
  // After a change of the file's mode or owner.
  void forget_known(const std::string& host_path) { known_.erase(host_path); }

  // What the search reports `host_name` in `dir` as; "" when nothing.
  std::string reported_name(const std::string& dir, const std::string& host_name);

  // The host name a stamped module takes at `target` from the module
  // `model` it was made from (see FileSystem::take_place); "" when none
  // may be made there.
  std::string stamped_name(const HostPath& target, const HostPath& model);

  // The alias parts of a directory: they outlive its listings, so an alias
  // stays the same for the whole run.
  AliasParts& alias_parts_of(const std::string& host_dir);

  // What the directory search asks for.
  bool is_listed(const std::string& host_dir) const { return listings_.count(host_dir) != 0; }
  bool has_pins(const std::string& host_dir);
  const SpellingIndex* spelling_index_of(const std::string& host_dir);
  // The listing of `host_dir` as it stands, read again when the directory
  // changed or when `fresh`; nullptr when it cannot be read.
  Listing* listing_of(const std::string& host_dir, bool fresh);

 private:
  // A path resolved; it stands while the directory it ends in stands.
  struct ResolvedPath {
    HostPath path;
    std::string dir;                      // the directory it ends in
    std::string components;               // of the DOS path, in upper case, each ending in '/'

    bool through_alias = false;
    std::bitset<256> alias_initials;      // the first letters of its aliases
    uint64_t names = 0;                   // a bit for each component and for the name it ends in
  };
  // Host paths and DOS paths are looked up as they are given, uncopied.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  template <class T>
  using ByText = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;
  // The last look at a directory, and whether this process changed it
  // since: a change of its times up to `changed_until` is then taken for
  // the process's own.
  struct DirectoryState {
    struct stat st {};
    bool seen = false;
    uint64_t look = 0;  // the number of the look
    uint64_t file = 0;  // the file's work it was looked at in; 0 for none
    bool changed_here = false;
    timespec changed_until{};
  };
  struct Match {
    std::string name;
    bool found = true;
    std::string new_name;
  };

  // Looks at the directory (once a file's work) and drops what is known of
  // it when another program changed it; false when it cannot be looked at.
  bool look_at(const std::string& host_dir);
  void forget_directory(const std::string& host_dir);
  void enter_change(const std::string& host_path, bool added, int shown);
  HostPath resolve_uncached(std::string_view dos_path, bool for_new);
  Match match_component(const std::string& dir, std::string_view component, bool for_new);
  Listing* read_listing(const std::string& host_dir, const struct stat& st);
  AliasTables& alias_tables();
  void forget_resolved_paths() { resolved_paths_.clear(); }
  void forget_resolved_paths_by(std::string_view host_name);

  // Directory listings by host path, so that a run over a folder of
  // thousands of lower-case names does not read the folder at every lookup.
  ByText<Listing> listings_;
  ByText<SpellingIndex> spelling_indexes_;
  // Read at first use, with the tables a parent process handed over.
  std::optional<AliasTables> alias_tables_;
  // Paths resolved so far: a module is looked up a dozen times while it is
  // stamped, and each lookup otherwise costs three or four calls. A name the
  // program makes or takes away drops the paths it may read otherwise: those
  // with a component of that name in any letter case, and those through an
  // alias, whose numbers may move. Another program's change is seen by the
  // directory's times (one made in the same clock tick can go unseen, as
  // between any lookup and its use).
  ByText<ResolvedPath> resolved_paths_;
  ByText<DirectoryState> directories_;
  ByText<struct stat> known_;
  uint64_t looks_ = 0;  // counts the looks at directories
  uint64_t file_ = 0;   // counts the files' work begun
  bool in_file_ = false;
};

}  // namespace plix
