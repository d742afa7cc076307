#include "platform/dry_run_file_system.h"

#include <algorithm>

#include "dos/dos_names.h"
#include "dos/short_names.h"
#include "dos/work_names.h"

namespace plix {

namespace {

// Identities of the files written here, never one of the host's.
constexpr uint64_t kWrittenDevice = ~uint64_t{0};

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The directory part of a path, without its last separator (but for the
// root), and the name behind it.
std::pair<std::string, std::string> split_path(std::string_view path) {
  NameParts parts = name_parts(path);
  std::string name = parts.name + parts.ext;
  if (parts.dir.empty()) return {".", name};
  if (parts.dir.size() > 1 && is_separator(parts.dir.back())) parts.dir.pop_back();
  return {parts.dir, name};
}

}  // namespace

bool DryRunFileSystem::is_work_name(std::string_view path) {
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !is_separator(path[i]) && path[i] != ':') continue;
    const std::string part = dos_upper(path.substr(start, i - start));
    if (part == kArchiveWorkDir || (i == path.size() && (part == kArchiveCopyName || part == kArchiveRecordName))) {
      return true;
    }
    start = i + 1;
  }
  return false;
}

bool DryRunFileSystem::key_of(std::string_view path, Key* key) {
  auto [dir, name] = split_path(path);
  auto known = dirs_.find(dir);
  if (known == dirs_.end()) {
    FileId id;
    if (inner().identify(dir, &id) != 0) return false;
    known = dirs_.emplace(dir, std::make_pair(id.device, id.inode)).first;
  }
  *key = Key{known->second, dos_upper(name)};
  return true;
}

DryRunFileSystem::Node* DryRunFileSystem::node_of(std::string_view path) {
  if (is_work_name(path)) return nullptr;
  Key key;
  if (!key_of(path, &key)) return nullptr;
  auto it = nodes_.find(key);
  return it == nodes_.end() ? nullptr : &it->second;
}

DryRunFileSystem::Node* DryRunFileSystem::file_node(std::string_view path) {
  if (is_work_name(path)) return nullptr;
  Key key;
  if (!key_of(path, &key)) return nullptr;
  auto it = nodes_.find(key);
  if (it != nodes_.end()) return it->second.gone ? nullptr : &it->second;
  const std::vector<DirEntry> found = inner().find(path, kMaskFiles);
  if (found.empty()) return nullptr;
  Node node;
  node.source = std::string(path);
  node.size = found.front().size;
  node.attr = found.front().attr;
  node.time = found.front().time;
  node.id = found.front().id;
  node.spelling = inner().host_spelling(path);
  return &nodes_.emplace(key, std::move(node)).first->second;
}

bool DryRunFileSystem::exists(std::string_view path) {
  if (const Node* node = node_of(path)) return !node->gone;
  uint8_t attr = 0;
  return inner().get_attributes(path, &attr) == 0;
}

DryRunFileSystem::OpenFile* DryRunFileSystem::open_file(Handle h) {
  auto it = open_.find(h);
  return it == open_.end() ? nullptr : &it->second;
}

DirEntry DryRunFileSystem::entry_of(const std::string& name, const Node& node) const {
  DirEntry entry;
  entry.name = name;
  entry.size = node.size;
  entry.attr = node.attr;
  entry.time = node.time;
  entry.id = node.id;
  return entry;
}

std::vector<DirEntry> DryRunFileSystem::find(std::string_view pattern, uint8_t mask) {
  std::vector<DirEntry> found = ForwardingFileSystem::find(pattern, mask);
  Key dir_key;
  if (is_work_name(pattern) || nodes_.empty() || !key_of(pattern, &dir_key)) return found;
  // What the real search found, as this run has left it; then what only
  // this run has.
  std::set<std::string> seen;
  std::vector<DirEntry> out;
  for (DirEntry& entry : found) {
    seen.insert(entry.name);
    auto it = nodes_.find(Key{dir_key.first, entry.name});
    if (it == nodes_.end()) {
      out.push_back(std::move(entry));
    } else if (!it->second.gone) {
      DirEntry changed = entry_of(entry.name, it->second);
      changed.long_name = entry.long_name;
      out.push_back(std::move(changed));
    }
  }
  const std::string last = split_path(pattern).second;
  for (auto it = nodes_.lower_bound(Key{dir_key.first, ""}); it != nodes_.end() && it->first.first == dir_key.first;
       ++it) {
    const Node& node = it->second;
    const std::string& name = it->first.second;
    if (node.gone || seen.count(name) != 0) continue;
    if (!pattern_matches(last, name, node.spelling.empty() ? name : node.spelling)) continue;
    out.push_back(entry_of(name, node));
  }
  return out;
}

int DryRunFileSystem::get_attributes(std::string_view path, uint8_t* attr) {
  if (const Node* node = node_of(path)) {
    if (node->gone) return kDosFileNotFound;
    *attr = node->attr;
    return kDosOk;
  }
  return ForwardingFileSystem::get_attributes(path, attr);
}

int DryRunFileSystem::set_attributes(std::string_view path, uint8_t attr) {
  if (is_work_name(path)) return ForwardingFileSystem::set_attributes(path, attr);
  Node* node = file_node(path);
  if (node == nullptr) return exists(path) ? kDosOk : kDosFileNotFound;  // a directory stays as it is
  node->attr = static_cast<uint8_t>((attr & ~kAttrDirectory) | (keeps_archive_attribute() ? 0 : kAttrArchive));
  return kDosOk;
}

int DryRunFileSystem::may_write(std::string_view path, bool* allowed) {
  if (const Node* node = node_of(path)) {
    if (node->gone) return kDosFileNotFound;
    if (node->source.empty()) {
      *allowed = true;
      return kDosOk;
    }
    return ForwardingFileSystem::may_write(node->source, allowed);
  }
  return ForwardingFileSystem::may_write(path, allowed);
}

int DryRunFileSystem::open_read(std::string_view path, Handle* h) {
  const Node* node = node_of(path);
  if (node == nullptr) return ForwardingFileSystem::open_read(path, h);
  if (node->gone) return kDosFileNotFound;
  // A file this run only counted has no bytes to read.
  if (node->source.empty()) return kDosAccessDenied;
  const int error = ForwardingFileSystem::open_read(node->source, h);
  Key key;
  if (error == 0 && key_of(path, &key)) reading_[*h] = key;
  return error;
}

int DryRunFileSystem::create(std::string_view path, Handle* h) {
  if (is_work_name(path)) return ForwardingFileSystem::create(path, h);
  Key key;
  if (!key_of(path, &key)) return kDosPathNotFound;
  if (exists(path)) return kDosFileExists;
  Node node;
  node.attr = kAttrArchive;
  node.id = FileId{kWrittenDevice, next_inode_++};
  nodes_[key] = node;
  *h = next_handle_++;
  open_[*h] = OpenFile{key, 0};
  return kDosOk;
}

int DryRunFileSystem::read(Handle h, void* buf, size_t n, size_t* got) {
  if (open_file(h) != nullptr) return kDosAccessDenied;  // made for writing only
  return ForwardingFileSystem::read(h, buf, n, got);
}

int DryRunFileSystem::write(Handle h, const void* buf, size_t n, size_t* put) {
  OpenFile* file = open_file(h);
  if (file == nullptr) return ForwardingFileSystem::write(h, buf, n, put);
  file->pos += n;
  Node& node = nodes_[file->key];
  node.size = std::max(node.size, file->pos);
  *put = n;
  return kDosOk;
}

int DryRunFileSystem::seek(Handle h, uint64_t pos) {
  OpenFile* file = open_file(h);
  if (file == nullptr) return ForwardingFileSystem::seek(h, pos);
  file->pos = pos;
  return kDosOk;
}

int DryRunFileSystem::tell(Handle h, uint64_t* pos) {
  const OpenFile* file = open_file(h);
  if (file == nullptr) return ForwardingFileSystem::tell(h, pos);
  *pos = file->pos;
  return kDosOk;
}

int DryRunFileSystem::size(Handle h, uint64_t* size) {
  const OpenFile* file = open_file(h);
  if (file == nullptr) return ForwardingFileSystem::size(h, size);
  *size = nodes_[file->key].size;
  return kDosOk;
}

int DryRunFileSystem::flush(Handle h) {
  if (open_file(h) != nullptr) return kDosOk;
  return ForwardingFileSystem::flush(h);
}

int DryRunFileSystem::close(Handle h) {
  reading_.erase(h);
  if (open_.erase(h) != 0) return kDosOk;
  return ForwardingFileSystem::close(h);
}

int DryRunFileSystem::get_time(Handle h, uint32_t* packed) {
  const OpenFile* file = open_file(h);
  if (file == nullptr) return ForwardingFileSystem::get_time(h, packed);
  *packed = nodes_[file->key].time;
  return kDosOk;
}

int DryRunFileSystem::set_time(Handle h, uint32_t packed) {
  if (const OpenFile* file = open_file(h)) {
    nodes_[file->key].time = packed;
    return kDosOk;
  }
  // A real file read by a name of this run's is dated here only.
  if (auto it = reading_.find(h); it != reading_.end()) {
    nodes_[it->second].time = packed;
    return kDosOk;
  }
  return ForwardingFileSystem::set_time(h, packed);
}

int DryRunFileSystem::take_owner_of(Handle work, Handle model) {
  if (open_file(work) != nullptr) return kDosOk;
  return ForwardingFileSystem::take_owner_of(work, model);
}

int DryRunFileSystem::remove(std::string_view path) {
  if (is_work_name(path)) return ForwardingFileSystem::remove(path);
  Node* node = file_node(path);
  if (node == nullptr) return exists(path) ? kDosAccessDenied : kDosFileNotFound;  // a directory
  if ((node->attr & kAttrReadOnly) != 0) return kDosAccessDenied;
  *node = Node{};
  node->gone = true;
  return kDosOk;
}

int DryRunFileSystem::rename(std::string_view from, std::string_view to) {
  if (is_work_name(from) && is_work_name(to)) return ForwardingFileSystem::rename(from, to);
  // Between the real work names and the rest nothing moves in a dry run.
  if (is_work_name(from) || is_work_name(to)) return kDosAccessDenied;
  Key to_key;
  if (!key_of(to, &to_key)) return kDosPathNotFound;
  if (exists(to)) return kDosAccessDenied;
  Node* node = file_node(from);
  if (node == nullptr) return exists(from) ? kDosAccessDenied : kDosFileNotFound;
  Node moved = *node;
  moved.spelling.clear();  // a new name is written as DOS writes it
  *node = Node{};
  node->gone = true;
  nodes_[to_key] = std::move(moved);
  return kDosOk;
}

int DryRunFileSystem::link(std::string_view existing, std::string_view new_name) {
  if (is_work_name(existing) || is_work_name(new_name)) return kDosAccessDenied;
  Key key;
  if (!key_of(new_name, &key)) return kDosPathNotFound;
  if (exists(new_name)) return kDosAccessDenied;
  const Node* node = file_node(existing);
  if (node == nullptr) return kDosFileNotFound;
  Node second = *node;
  second.spelling.clear();
  nodes_[key] = std::move(second);
  return kDosOk;
}

int DryRunFileSystem::take_place(std::string_view work, std::string_view target, std::string_view model) {
  if (is_work_name(work)) return ForwardingFileSystem::take_place(work, target, model);
  Key target_key;
  if (!key_of(target, &target_key)) return kDosPathNotFound;
  Node* stamped = file_node(work);
  const Node* old = file_node(model);
  if (stamped == nullptr || old == nullptr) return kDosFileNotFound;
  Node placed = *stamped;
  // The model's permissions, writable by the owner, and its spelling, with
  // the target's extension in the letter case of the model's.
  placed.attr = static_cast<uint8_t>((old->attr & ~kAttrReadOnly) | kAttrArchive);
  const std::string spelled = old->spelling.empty() ? split_path(model).second : old->spelling;
  const HostNameParts parts = split_host_name(spelled);
  const std::string target_ext = name_parts(target).ext;
  placed.spelling = std::string(parts.stem);
  if (!target_ext.empty()) {
    placed.spelling.append(".").append(extension_in_case_of(target_ext.substr(1), parts.ext, parts.stem));
  }
  *stamped = Node{};
  stamped->gone = true;
  nodes_[target_key] = std::move(placed);
  return kDosOk;
}

int DryRunFileSystem::make_dir(std::string_view path) {
  if (is_work_name(path)) return ForwardingFileSystem::make_dir(path);
  return kDosAccessDenied;
}

int DryRunFileSystem::remove_dir(std::string_view path) {
  if (is_work_name(path)) return ForwardingFileSystem::remove_dir(path);
  return kDosAccessDenied;
}

int DryRunFileSystem::own_directory(std::string_view path) {
  if (const Node* node = node_of(path)) {
    return node->gone ? kDosFileNotFound : kDosAccessDenied;
  }
  return ForwardingFileSystem::own_directory(path);
}

int DryRunFileSystem::remove_tree(std::string_view path) {
  if (is_work_name(path)) return ForwardingFileSystem::remove_tree(path);
  return kDosAccessDenied;
}

int DryRunFileSystem::identify(std::string_view path, FileId* id) {
  if (const Node* node = node_of(path)) {
    if (node->gone) return kDosFileNotFound;
    *id = node->id;
    return kDosOk;
  }
  return ForwardingFileSystem::identify(path, id);
}

std::string DryRunFileSystem::host_spelling(std::string_view path) {
  if (const Node* node = node_of(path)) {
    if (node->gone) return "";
    return node->spelling.empty() ? split_path(path).second : node->spelling;
  }
  return ForwardingFileSystem::host_spelling(path);
}

int DryRunFileSystem::respell(std::string_view path, std::string_view spelling) {
  if (is_work_name(path)) return ForwardingFileSystem::respell(path, spelling);
  Node* node = file_node(path);
  if (node == nullptr) return kDosFileNotFound;
  const std::string have = node->spelling.empty() ? split_path(path).second : node->spelling;
  const HostNameParts had = split_host_name(have);
  const HostNameParts want = split_host_name(spelling);
  if (dos_upper(had.stem) != dos_upper(want.stem)) return kDosOk;
  std::string name(want.stem);
  if (!had.ext.empty()) name.append(".").append(extension_in_case_of(had.ext, want.ext, want.stem));
  node->spelling = name;
  return kDosOk;
}

}  // namespace plix
