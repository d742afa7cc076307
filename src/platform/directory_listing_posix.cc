#include "platform/directory_listing_posix.h"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <string_view>

#include "dos/dos_names.h"

namespace plix {

namespace {

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The same as is_shown() for the entry `e` of the open directory `d`.
bool entry_is_shown(DIR* d, const dirent* e) {
  if (e->d_type != DT_UNKNOWN) return e->d_type == DT_REG || e->d_type == DT_DIR;
  struct stat entry;
  return ::fstatat(::dirfd(d), e->d_name, &entry, AT_SYMLINK_NOFOLLOW) == 0 && is_shown(entry);
}

}  // namespace

void take_stamps(DirectoryTimes* l, const struct stat& st) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  l->dev = st.st_dev;
  l->ino = st.st_ino;
  l->mtime = st.st_mtim;
  l->ctime = st.st_ctim;
  l->racy = now.tv_sec - std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec) < 2;
}

bool stamps_match(const DirectoryTimes& l, const struct stat& st) {
  return l.dev == st.st_dev && l.ino == st.st_ino && same_time(l.mtime, st.st_mtim) && same_time(l.ctime, st.st_ctim);
}

bool is_shown(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode); }

bool read_entries(const std::string& host_dir, const std::function<DirectoryNames*()>& opened) {
  DIR* d = ::opendir(host_dir.c_str());
  if (d == nullptr) return false;
  DirectoryNames* names = opened();
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    names->take(name, entry_is_shown(d, e));
  }
  ::closedir(d);
  return true;
}

bool read_spelling_index(const std::string& host_dir, const struct stat& st, SpellingIndex* index) {
  DIR* d = ::opendir(host_dir.c_str());
  if (d == nullptr) return false;
  take_stamps(index, st);
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string upper = dos_upper(name);
    if (!is_valid_83_name(upper)) continue;
    auto [it, added] = index->first.try_emplace(std::move(upper));
    if (!added && name >= it->second.first) continue;
    it->second = {std::string(name), entry_is_shown(d, e)};
  }
  ::closedir(d);
  return true;
}

}  // namespace plix
