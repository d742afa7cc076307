#include "core/module_job.h"

namespace plix {

bool create_work_file(ModuleJob& job) {
  CurrentFile& file = job.file;
  if (const int error = job.fs.create(file.work_path(), &file.work)) {
    file.work = kNoHandle;
    file.work_name_taken = error == kDosFileExists;
    return false;
  }
  file.work_created = true;
  return true;
}

}  // namespace plix
