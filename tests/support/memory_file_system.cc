/*
 * Keeps a whole directory tree in memory as shared nodes and answers DOS-style calls with DOS
 * error codes. Path calls go through locate, which walks from the root and gives a directory plus
 * an upper-case last name; the caller then decides whether that name must exist or must be free. A
 * directory entry and an open handle both hold a shared pointer to the node, so a file lives until
 * its last name and last handle are gone. Calls that change the tree make their checks first and
 * edit the entries afterwards, so a refused call leaves the tree as it was.
 */
#include "support/memory_file_system.h"

#include <algorithm>
#include <cstring>

#include "dos/dos_names.h"

namespace plix::testing {

namespace {

// Half of every FileId handed out here; the other half is the node's inode.
constexpr uint64_t kDevice = 1;  // the one drive
// The bits a file may store. The directory and volume bits are left out, so masking with this
// keeps a file from posing as either.
constexpr uint8_t kFileAttributes = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Whatever stands before the colon is dropped unchecked, so "C:a.Mod" and "Z:a.Mod" both become
// "a.Mod".
std::string_view strip_drive(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') path.remove_prefix(2);
  return path;
}

// Empty parts are skipped, so leading, doubled and trailing separators leave no trace:
// "\\SUB//F.XM" gives SUB and F.XM. locate therefore has to look at the last character itself to
// notice a trailing separator. The views point into the caller's text and must not outlive it.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = start;
    while (end < path.size() && !is_separator(path[end])) ++end;
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::shared_ptr<MemoryFileSystem::Node> MemoryFileSystem::Place::node() const {
  // A failed place has no directory to look in, so the error must be tested before dir is used.
  if (error != kDosOk) return nullptr;
  if (name.empty()) return dir;
  // A missing last name is not an error of the place; null tells the caller that the name is free.
  const auto it = dir->entries.find(name);
  return it == dir->entries.end() ? nullptr : it->second;
}

MemoryFileSystem::MemoryFileSystem() : root_(new_node(true, kAttrDirectory)) {}

// The node starts outside the tree. The caller enters it under a name and, for a directory, sets
// its parent as well.
std::shared_ptr<MemoryFileSystem::Node> MemoryFileSystem::new_node(bool directory, uint8_t attr) {
  auto node = std::make_shared<Node>();
  node->directory = directory;
  node->attr = attr;
  node->time = clock_;
  node->inode = next_inode_++;
  return node;
}

// Every path starts at the root, which is the current directory. A path
// ending in a separator, or in "." or "..", names a directory itself.
MemoryFileSystem::Place MemoryFileSystem::locate(std::string_view path) const {
  path = strip_drive(path);
  const std::vector<std::string_view> parts = components(path);
  // Taken from the text, since the parts no longer show it: "SUB" gives the root and the name SUB,
  // while "SUB\" gives the directory SUB and an empty name.
  const bool names_directory = !path.empty() && is_separator(path.back());
  Place place;
  place.dir = root_;
  // Returned for each failure on the way; its dir stays null, so callers check error before they
  // touch dir.
  Place missing;
  missing.error = kDosPathNotFound;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    if (part == ".") continue;
    if (part == "..") {
      // The root has no parent, so "..\A.MOD" is a path that does not exist rather than the root
      // again.
      const std::shared_ptr<Node> up = place.dir->parent.lock();
      if (up == nullptr) return missing;
      place.dir = up;
      continue;
    }
    const std::string name = dos_upper(part);
    // The last part is stored without a lookup, because create, make_dir and others need a place
    // whose name is still free.
    if (i + 1 == parts.size() && !names_directory) {
      place.name = name;
      break;
    }
    const auto it = place.dir->entries.find(name);
    // A file in the middle of a path fails like a missing directory: "A.MOD\F.XM" gives
    // kDosPathNotFound.
    if (it == place.dir->entries.end() || !it->second->directory) return missing;
    place.dir = it->second;
  }
  return place;
}

// On kDosFileNotFound the node is set to null; on a path error it is left untouched. Callers use
// it after kDosOk alone.
int MemoryFileSystem::node_of(std::string_view path, std::shared_ptr<Node>* node) const {
  const Place place = locate(path);
  if (place.error != kDosOk) return place.error;
  *node = place.node();
  return *node == nullptr ? kDosFileNotFound : kDosOk;
}

// The pointer goes into the map and stays good while other handles come and go, until this handle
// itself is closed.
MemoryFileSystem::OpenFile* MemoryFileSystem::open_file(Handle h) {
  const auto it = handles_.find(h);
  return it == handles_.end() ? nullptr : &it->second;
}

// The name comes from the caller because a node does not know its names: a linked file has
// several, and find lists a directory as "." too.
DirEntry MemoryFileSystem::entry_of(const std::string& name, const Node& node) const {
  DirEntry entry;
  entry.name = name;
  entry.size = node.directory ? 0 : node.data.size();
  entry.attr = node.attr;
  entry.time = node.time;
  entry.id = FileId{kDevice, node.inode};
  return entry;
}

bool MemoryFileSystem::put_file(std::string_view path, const Bytes& bytes, uint8_t attr) {
  const Place place = locate(path);
  if (place.error != kDosOk || !is_valid_83_name(place.name)) return false;
  // This makes an empty slot when the name is new. The slot must be filled before returning, since
  // other methods follow entries without a null check.
  std::shared_ptr<Node>& node = place.dir->entries[place.name];
  if (node != nullptr && node->directory) return false;
  if (node == nullptr) node = new_node(false, 0);
  node->attr = attr & kFileAttributes;
  // An existing file is refilled in place, read-only or not. It keeps its identity, and its other
  // names and open handles see the new bytes.
  node->data = bytes;
  node->time = clock_;
  return true;
}

bool MemoryFileSystem::put_file(std::string_view path, std::string_view text, uint8_t attr) {
  return put_file(path, Bytes(text.begin(), text.end()), attr);
}

std::optional<MemoryFileSystem::Bytes> MemoryFileSystem::file(std::string_view path) const {
  std::shared_ptr<Node> node;
  if (node_of(path, &node) != kDosOk || node->directory) return std::nullopt;
  return node->data;
}

std::vector<std::string> MemoryFileSystem::names(std::string_view dir) const {
  std::string path(dir);
  // The added separator makes locate step into the last component: "sub" becomes "sub\" and yields
  // the directory itself. An empty path stays empty, which is the root.
  if (!path.empty() && !is_separator(path.back())) path += '\\';
  const Place place = locate(path);
  std::vector<std::string> out;
  if (place.error != kDosOk || !place.name.empty()) return out;
  for (const auto& [name, node] : place.dir->entries) out.push_back(name);
  return out;
}

std::vector<DirEntry> MemoryFileSystem::find(std::string_view pattern, uint8_t mask) {
  pattern = strip_drive(pattern);
  const size_t cut = pattern.find_last_of("\\/");
  // The separator stays with the directory part so that locate enters it: "SUB\*.XM" splits into
  // "SUB\" and "*.XM". Without a separator the part is empty and the root is searched.
  const std::string_view dir_part = cut == std::string_view::npos ? "" : pattern.substr(0, cut + 1);
  const std::string_view name_pattern = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
  const Place place = locate(dir_part);
  std::vector<DirEntry> found;
  if (place.error != kDosOk) return found;
  const Node& dir = *place.dir;
  // As on DOS, every directory but the root has the two entries first.
  if (const std::shared_ptr<Node> up = dir.parent.lock(); (mask & kAttrDirectory) != 0 && up != nullptr) {
    if (dos_wildcard_match(name_pattern, ".")) found.push_back(entry_of(".", dir));
    if (dos_wildcard_match(name_pattern, "..")) found.push_back(entry_of("..", *up));
  }
  // Hidden, system and directory entries only where the mask asks for them.
  constexpr uint8_t kMasked = kAttrHidden | kAttrSystem | kAttrDirectory;
  for (const auto& [name, node] : dir.entries) {
    // An entry is skipped if it has a masked bit that the caller did not ask for. A hidden file
    // needs kAttrHidden in the mask; read-only and archive bits never exclude anything.
    if ((node->attr & kMasked & ~mask) != 0) continue;
    // Names here are DOS names, each its own host name.
    if (pattern_matches(name_pattern, name, name)) found.push_back(entry_of(name, *node));
  }
  return found;
}

int MemoryFileSystem::get_attributes(std::string_view path, uint8_t* attr) {
  std::shared_ptr<Node> node;
  if (const int error = node_of(path, &node); error != kDosOk) return error;
  *attr = node->attr;
  return kDosOk;
}

int MemoryFileSystem::set_attributes(std::string_view path, uint8_t attr) {
  std::shared_ptr<Node> node;
  if (const int error = node_of(path, &node); error != kDosOk) return error;
  if (node->directory) {
    // The directory bit is put back whatever the caller passed, as find filters by it.
    node->attr = (attr & kFileAttributes) | kAttrDirectory;
    return kDosOk;
  }
  // A file cannot be turned into a directory or a volume label; the call fails and the old
  // attributes stay.
  if ((attr & (kAttrVolume | kAttrDirectory)) != 0) return kDosAccessDenied;
  node->attr = attr & kFileAttributes;
  return kDosOk;
}

int MemoryFileSystem::open_read(std::string_view path, Handle* h) {
  *h = kNoHandle;
  std::shared_ptr<Node> node;
  if (const int error = node_of(path, &node); error != kDosOk) return error;
  if (node->directory) return kDosAccessDenied;
  *h = next_handle_++;
  // The handle shares the node, so removing or renaming the file does not disturb the reader.
  handles_[*h] = OpenFile{node, 0, false};
  return kDosOk;
}

int MemoryFileSystem::create(std::string_view path, Handle* h) {
  *h = kNoHandle;
  const Place place = locate(path);
  if (place.error != kDosOk) return place.error;
  // The path names a directory itself, such as "SUB\", so there is no name to create.
  if (place.name.empty()) return kDosAccessDenied;
  // What has the name already is never opened for writing.
  if (place.node() != nullptr) return kDosFileExists;
  // Checked after the lookup, so a taken name reports kDosFileExists first.
  if (!is_valid_83_name(place.name)) return kDosAccessDenied;
  std::shared_ptr<Node> node = new_node(false, kAttrArchive);
  place.dir->entries[place.name] = node;
  *h = next_handle_++;
  handles_[*h] = OpenFile{node, 0, true};
  return kDosOk;
}

int MemoryFileSystem::read(Handle h, void* buf, size_t n, size_t* got) {
  *got = 0;
  OpenFile* f = open_file(h);
  if (f == nullptr) return kDosInvalidHandle;
  if (f->writing) return kDosAccessDenied;
  const Bytes& data = f->node->data;
  // The test comes first because the position may lie behind the end, where the unsigned
  // subtraction would wrap. With 9 bytes, position 4 and n 7, min(7, 5) gives 5.
  if (f->pos < data.size()) *got = static_cast<size_t>(std::min<uint64_t>(n, data.size() - f->pos));
  if (*got != 0) std::memcpy(buf, data.data() + f->pos, *got);
  f->pos += *got;
  return kDosOk;
}

int MemoryFileSystem::write(Handle h, const void* buf, size_t n, size_t* put) {
  *put = 0;
  OpenFile* f = open_file(h);
  if (f == nullptr) return kDosInvalidHandle;
  if (!f->writing) return kDosAccessDenied;
  // A write of no bytes neither cuts the file nor fills a gap, and leaves its time alone.
  if (n == 0) return kDosOk;
  Bytes& data = f->node->data;
  // A write behind the end fills the gap with zeros.
  if (f->pos + n > data.size()) data.resize(f->pos + n);
  std::memcpy(data.data() + f->pos, buf, n);
  f->pos += n;
  f->node->time = clock_;
  *put = n;
  return kDosOk;
}

int MemoryFileSystem::seek(Handle h, uint64_t pos) {
  OpenFile* f = open_file(h);
  if (f == nullptr) return kDosInvalidHandle;
  // Any position is accepted and the file does not grow; a later read there gets nothing, a later
  // write fills the gap.
  f->pos = pos;
  return kDosOk;
}

int MemoryFileSystem::tell(Handle h, uint64_t* pos) {
  const OpenFile* f = open_file(h);
  if (f == nullptr) return kDosInvalidHandle;
  *pos = f->pos;
  return kDosOk;
}

int MemoryFileSystem::size(Handle h, uint64_t* size) {
  const OpenFile* f = open_file(h);
  if (f == nullptr) return kDosInvalidHandle;
  *size = f->node->data.size();
  return kDosOk;
}

// Writes reach the node at once, so there is nothing to flush and just the handle is checked.
int MemoryFileSystem::flush(Handle h) { return open_file(h) == nullptr ? kDosInvalidHandle : kDosOk; }

int MemoryFileSystem::close(Handle h) { return handles_.erase(h) == 0 ? kDosInvalidHandle : kDosOk; }

int MemoryFileSystem::get_time(Handle h, uint32_t* packed) {
  const OpenFile* f = open_file(h);
  if (f == nullptr) return kDosInvalidHandle;
  *packed = f->node->time;
  return kDosOk;
}

int MemoryFileSystem::set_time(Handle h, uint32_t packed) {
  OpenFile* f = open_file(h);
  if (f == nullptr) return kDosInvalidHandle;
  // Holds until the next write of at least one byte, which stamps the clock's time again.
  f->node->time = packed;
  return kDosOk;
}

int MemoryFileSystem::remove(std::string_view path) {
  const Place place = locate(path);
  if (place.error != kDosOk) return place.error;
  const std::shared_ptr<Node> node = place.node();
  if (node == nullptr) return kDosFileNotFound;
  // A path that names a directory itself ends here too, so the erase below always has a real name.
  if (node->directory || (node->attr & kAttrReadOnly) != 0) return kDosAccessDenied;
  // An open handle keeps the file itself.
  place.dir->entries.erase(place.name);
  return kDosOk;
}

int MemoryFileSystem::rename(std::string_view from, std::string_view to) {
  const Place old_place = locate(from);
  if (old_place.error != kDosOk) return old_place.error;
  const std::shared_ptr<Node> node = old_place.node();
  if (node == nullptr) return kDosFileNotFound;
  if (old_place.name.empty()) return kDosAccessDenied;
  const Place new_place = locate(to);
  if (new_place.error != kDosOk) return new_place.error;
  // The target must be free, so renaming a file to its own name is refused as well.
  if (new_place.name.empty() || new_place.node() != nullptr || !is_valid_83_name(new_place.name)) {
    return kDosAccessDenied;
  }
  // A directory never moves into itself.
  for (std::shared_ptr<Node> d = new_place.dir; d != nullptr; d = d->parent.lock()) {
    if (d == node) return kDosAccessDenied;
  }
  new_place.dir->entries[new_place.name] = node;
  old_place.dir->entries.erase(old_place.name);
  // Without this, ".." and the walk above would still lead to the old directory.
  if (node->directory) node->parent = new_place.dir;
  return kDosOk;
}

int MemoryFileSystem::link(std::string_view existing, std::string_view new_name) {
  std::shared_ptr<Node> node;
  if (const int error = node_of(existing, &node); error != kDosOk) return error;
  // A directory has one parent pointer, so it cannot stand in two places.
  if (node->directory) return kDosAccessDenied;
  const Place place = locate(new_name);
  if (place.error != kDosOk) return place.error;
  if (place.name.empty() || place.node() != nullptr || !is_valid_83_name(place.name)) return kDosAccessDenied;
  // Both names now share one node: bytes, attributes, time and identity.
  place.dir->entries[place.name] = node;
  return kDosOk;
}

int MemoryFileSystem::take_place(std::string_view work, std::string_view target, std::string_view model) {
  std::shared_ptr<Node> model_node;
  // The model must exist and be a file; nothing is copied from it.
  if (const int error = node_of(model, &model_node); error != kDosOk) return error;
  const Place work_place = locate(work);
  if (work_place.error != kDosOk) return work_place.error;
  const std::shared_ptr<Node> node = work_place.node();
  if (node == nullptr) return kDosFileNotFound;
  if (node->directory || model_node->directory || work_place.name.empty()) return kDosAccessDenied;
  const Place target_place = locate(target);
  if (target_place.error != kDosOk) return target_place.error;
  const std::shared_ptr<Node> old = target_place.node();
  if (target_place.name.empty() || (old != nullptr && old->directory)) return kDosAccessDenied;
  if (old == nullptr && !is_valid_83_name(target_place.name)) return kDosAccessDenied;
  // The stamped file may be written by its owner, whatever the module was.
  node->attr &= static_cast<uint8_t>(~kAttrReadOnly);
  // Both paths already lead to one file. Going on would erase the work name, and with equal paths
  // that is the file's last entry.
  if (old == node) return kDosOk;
  // The entry is switched to the work file's node, even if the old file was read-only. Other names
  // and open handles of the old file keep its bytes.
  target_place.dir->entries[target_place.name] = node;
  work_place.dir->entries.erase(work_place.name);
  return kDosOk;
}

int MemoryFileSystem::make_dir(std::string_view path) {
  const Place place = locate(path);
  if (place.error != kDosOk) return place.error;
  if (place.name.empty() || place.node() != nullptr || !is_valid_83_name(place.name)) return kDosAccessDenied;
  std::shared_ptr<Node> dir = new_node(true, kAttrDirectory);
  // The link upwards is weak, so parent and child do not keep each other alive.
  dir->parent = place.dir;
  place.dir->entries[place.name] = std::move(dir);
  return kDosOk;
}

int MemoryFileSystem::remove_dir(std::string_view path) {
  const Place place = locate(path);
  if (place.error != kDosOk) return place.error;
  if (place.name.empty()) return kDosAccessDenied;
  const std::shared_ptr<Node> node = place.node();
  // A missing last name and a file both count as a path not found, unlike in remove.
  if (node == nullptr || !node->directory) return kDosPathNotFound;
  if (!node->entries.empty()) return kDosAccessDenied;
  place.dir->entries.erase(place.name);
  return kDosOk;
}

int MemoryFileSystem::own_directory(std::string_view path) {
  std::shared_ptr<Node> node;
  if (const int error = node_of(path, &node); error != kDosOk) return error;
  return node->directory ? kDosOk : kDosAccessDenied;
}

int MemoryFileSystem::remove_tree(std::string_view path) {
  const Place place = locate(path);
  if (place.error != kDosOk) return place.error;
  const std::shared_ptr<Node> node = place.node();
  if (node == nullptr) return kDosFileNotFound;
  if (place.name.empty() || !node->directory) return kDosAccessDenied;
  // Dropping this one entry releases everything below it, read-only files included; nodes with an
  // open handle or a name elsewhere live on.
  place.dir->entries.erase(place.name);
  return kDosOk;
}

int MemoryFileSystem::may_write(std::string_view path, bool* allowed) {
  const Place place = locate(path);
  if (place.error != kDosOk) return place.error;
  const std::shared_ptr<Node> node = place.node();
  // The read-only attribute plays no part in the answer, and on an error allowed is not set.
  if (node == nullptr || node->directory) return kDosFileNotFound;
  *allowed = true;
  return kDosOk;
}

int MemoryFileSystem::identify(std::string_view path, FileId* id) {
  std::shared_ptr<Node> node;
  if (const int error = node_of(path, &node); error != kDosOk) return error;
  *id = FileId{kDevice, node->inode};
  return kDosOk;
}

std::string MemoryFileSystem::dos_path_of(std::string_view typed) { return std::string(typed); }

std::string MemoryFileSystem::host_spelling(std::string_view path) {
  const Place place = locate(path);
  // Just the last component comes back: "sub\f.xm" gives "F.XM". A path that names a directory
  // itself gives an empty string, as a missing file does.
  return place.node() != nullptr ? place.name : std::string();
}

int MemoryFileSystem::respell(std::string_view path, std::string_view) {
  std::shared_ptr<Node> node;
  // The new spelling is ignored; the result just tells whether the path exists.
  return node_of(path, &node);
}

}  // namespace plix::testing
