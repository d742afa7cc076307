#include "core/module_job.h"

namespace plix {

bool create_work_file(ModuleJob& job) {
  CurrentFile& file = job.file;
  if (const int error = job.fs.create(file.work_path(), &file.work)) {
    file.work = kNoHandle;
    file.work_error = error;
    return false;
  }
  file.work_created = true;
  return true;
}

void note_why(CurrentFile& file, const Message& why, std::string_view arg, int error) {
  if (file.why != nullptr) return;
  file.why = &why;
  file.why_arg = std::string(arg);
  file.why_error = error;
}

}  // namespace plix
