#include "modules/stamper.h"

#include <string>

#include "formats/formats.h"
#include "modules/messages.h"

namespace plix {

const Stamper& stamper_for(ModuleType type) {
  switch (type) {
    case kS3m: return s3m_stamper();
    case kMod: return mod_stamper();
    case kDmf: return dmf_stamper();
    case kUlt: return ult_stamper();
    case kXm: return xm_stamper();
    case kMtm: return mtm_stamper();
    case k669: return six69_stamper();
    case kModuleTypeCount: break;
  }
  return mod_stamper();
}

bool create_work_file(ModuleJob& job) {
  CurrentFile& file = job.file;
  if (job.fs.create(file.work_path(), &file.work) != 0) {
    file.work = kNoHandle;
    return false;
  }
  file.work_created = true;
  return true;
}

void write_refusal(Console& con) {
  con.set_color(kRed);
  con.write("\n\n");
  con.write(module_messages::kRefusal);
  con.write("\n");
  con.set_color(kLightGrey);
}

void write_nonzero_bytes(Console& con, const uint8_t* bytes, size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) {
    if (bytes[i] != 0) text.push_back(static_cast<char>(bytes[i]));
  }
  con.write_module_text(text);
}

void write_text_to_nul(Console& con, const uint8_t* bytes, size_t n) {
  size_t len = 0;
  while (len < n && bytes[len] != 0) ++len;
  con.write_module_text(std::string_view(reinterpret_cast<const char*>(bytes), len));
}

}  // namespace plix
