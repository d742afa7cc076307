#include "modules/extension_check.h"

#include <string>

#include "modules/messages.h"

namespace plix {

namespace msg = module_messages;

void check_extension(ModuleJob& job, const char* canonical) {
  CurrentFile& file = job.file;
  Console& con = job.con;
  con.set_color(kLightGrey);
  con.write(msg::kW1Lead);
  con.write(file.name + file.ext);
  con.write(msg::kW1Tail);
  con.write("\n\n");
  // Any entry of that name counts: files of every attribute and directories.
  const bool taken = !job.fs.find(file.dir + file.name + canonical, kMaskEverything).empty();
  if (taken) {
    con.write("\n");
    con.write(msg::kW3);
    con.write("\n");
    return;
  }
  con.write(msg::kW2Lead);
  con.write(canonical);
  con.write(msg::kW2Mid);
  con.write(file.ext);
  con.write(msg::kW2Tail);
  con.write("\n\n");
  file.ext = canonical;
  con.pause(500);
}

}  // namespace plix
