/*
 * Filters a directory search into a list charged to the heap, then takes listed files through
 * module recognition one at a time. The walk refills the path fields of the shared job.file before
 * recognition reads them.
 */
#include "modules/file_lists.h"

#include "core/end_run.h"
#include "dos/dos_names.h"
#include "dos/work_names.h"

namespace plix {

bool list_files(std::vector<DirEntry>& entries, Heap& heap, const ListRules& rules, std::vector<uint8_t*>* nodes,
                const std::function<void(DirEntry& entry)>& keep) {
  for (DirEntry& entry : entries) {
    const std::string ext = name_parts(entry.name).ext;
    // An entry of exactly the minimum size is left out too.
    if (entry.size <= kMinimumModuleSize || ext == ".BAK") continue;
    if (!rules.takes(entry, ext)) continue;
    // The list takes what the host has; it is cut only when the host gives
    // no more.
    if (heap.largest_free() < rules.reserve && !heap.make_room(rules.reserve)) return false;
    // When a later entry cuts the list, the nodes charged and entries kept so far stay.
    nodes->push_back(heap.allocate(kListNodeSize));
    keep(entry);
  }
  return true;
}

void walk_files(ModuleJob& job, const std::vector<ListedFile>& files, const FileWalk& walk) {
  walk_files(job, files.size(), [&](size_t i) { return files[i]; }, walk);
}

void walk_files(ModuleJob& job, size_t count, const std::function<ListedFile(size_t)>& file_at, const FileWalk& walk) {
  for (size_t i = 0; i < count; ++i) {
    const ListedFile listed = file_at(i);
    stop_if_asked();
    // An unset passes_over skips nothing; `then` is called without such a test, so it must be set.
    if (walk.passes_over && walk.passes_over(listed)) continue;
    show(job.con, walk.start);
    NameParts parts = name_parts(listed.name);
    job.file.dir = listed.dir;
    job.file.name = std::move(parts.name);
    job.file.ext = std::move(parts.ext);
    job.file.long_name = listed.shown;
    // Recognition may change job.file.ext; `listed` still holds the name as the search found it.
    walk.then(listed, recognize_module(job));
  }
}

}  // namespace plix
