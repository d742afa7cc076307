// The lists of files a run stamps, loose ones of a folder and the members
// of an unpacked archive alike: which files of a directory search they
// take, what each costs on the heap, and the walk that hands each file to
// module recognition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/message.h"
#include "core/module_job.h"
#include "dos/heap.h"
#include "modules/recognition.h"
#include "platform/file_system.h"

namespace plix {

// One file of a list.
struct ListedFile {
  std::string_view dir;  // its folder's DOS path, kept by the list's owner for the whole walk
  std::string name;      // as the directory search reports it
  std::string shown;     // beside its DOS path: the host name behind an alias, or its path inside an archive
  FileId id;
};

// What one list takes beyond the rules every list keeps (larger than the
// smallest module, no backup): `takes` is asked last, with the name's
// extension; `reserve` is what the heap must keep free after each node.
struct ListRules {
  std::function<bool(const DirEntry& entry, const std::string& ext)> takes;
  size_t reserve;
};

// The entries a list takes, in the order found, each charged a list node
// (into `nodes`) while the heap keeps the reserve free or the host gives
// more; `keep` makes the listed file of each (and may move from the
// entry). False when the heap gave no more and the list was cut there.
bool list_files(std::vector<DirEntry>& entries, Heap& heap, const ListRules& rules, std::vector<uint8_t*>* nodes,
                const std::function<void(DirEntry& entry)>& keep);

// What the walk asks of the list's owner for each file: whether to pass it
// over (asked before anything is shown), and what follows recognition
// (the outcome's message and the end of the file's line).
struct FileWalk {
  const Message& start;  // shown before each file that is looked at
  std::function<bool(const ListedFile& file)> passes_over;
  std::function<void(const ListedFile& file, FileOutcome outcome)> then;
};

// Each file of `files` in order through module recognition, as job.file: a
// stop asked for ends the run before the next file.
void walk_files(ModuleJob& job, const std::vector<ListedFile>& files, const FileWalk& walk);
// The same for a list held otherwise: `file_at` gives each of its `count`
// files as the walk reaches it.
void walk_files(ModuleJob& job, size_t count, const std::function<ListedFile(size_t)>& file_at, const FileWalk& walk);

}  // namespace plix
