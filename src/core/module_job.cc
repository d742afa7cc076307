#include "core/module_job.h"

#include <algorithm>

namespace plix {

bool create_work_file(ModuleJob& job) {
  CurrentFile& file = job.file;
  if (job.fs.create(file.work_path(), &file.work) != 0) {
    file.work = kNoHandle;
    return false;
  }
  file.work_created = true;
  return true;
}

bool BackupsMade::contains(const FileId& id) const { return std::find(ids_.begin(), ids_.end(), id) != ids_.end(); }

void BackupsMade::forget(const FileId& id) { std::erase(ids_, id); }

}  // namespace plix
