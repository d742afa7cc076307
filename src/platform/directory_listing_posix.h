// What the host's directories hold, read for the DOS view of their names,
// with the times that tell when a reading no longer stands.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dos/short_names.h"

namespace plix {

// What was read of a directory stands while its times are those it was
// last seen with.
struct DirectoryTimes {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};
  timespec ctime{};
  bool racy = true;
};

// The directory's times as `st` gives them; racy when it changed less than
// two seconds ago, so that a change in the same clock tick may follow
// unseen.
void take_stamps(DirectoryTimes* times, const struct stat& st);
bool stamps_match(const DirectoryTimes& times, const struct stat& st);

// What the directory search reports: regular files and directories, never
// links, devices, FIFOs or sockets.
bool is_shown(const struct stat& st);

// A directory's names as the search shows them. The program's own changes
// are entered as they are made. A listing read less than two seconds after
// the directory last changed may lack a change made in the same clock tick,
// so a name it lacks sends a lookup for an existing file back to the
// directory.
struct Listing : DirectoryTimes {
  DirectoryNames names;
};

// The first spelling in byte order of every valid 8.3 name in a directory,
// and whether the search shows it: what the search for one name that is no
// alias needs, where no listing was read yet. A search along PATH thus
// keeps no listing (nor aliases) of the large directories there.
struct SpellingIndex : DirectoryTimes {
  std::unordered_map<std::string, std::pair<std::string, bool>> first;  // name in upper case -> host name, shown
};

// Every entry of `host_dir` but "." and "..", and whether the search shows
// it, taken into the names `opened` gives once the directory is open; false
// when it cannot be read.
bool read_entries(const std::string& host_dir, const std::function<DirectoryNames*()>& opened);

// The spelling index of `host_dir`, whose times are `st`; false when the
// directory cannot be read.
bool read_spelling_index(const std::string& host_dir, const struct stat& st, SpellingIndex* index);

}  // namespace plix
