#include "modules/extension_check.h"

#include <string>

#include "modules/messages.h"

namespace plix {

namespace msg = module_messages;

void check_extension(ModuleJob& job, const char* canonical) {
  CurrentFile& file = job.file;
  Console& con = job.con;
  show(con, msg::kWrongExtension, {text_arg(file.name + file.ext)});
  // Any entry of that name counts: files of every attribute and directories.
  const bool taken = !job.fs.find(file.dir + file.name + canonical, kMaskEverything).empty();
  if (taken) {
    show(con, msg::kCannotRename);
    return;
  }
  show(con, msg::kWillRename, {text_arg(canonical), text_arg(file.ext)});
  file.ext = canonical;
}

}  // namespace plix
