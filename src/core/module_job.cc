#include "core/module_job.h"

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

}  // namespace plix
