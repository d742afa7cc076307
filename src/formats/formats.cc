#include "formats/formats.h"

#include <array>

namespace plix {

namespace {

// In module-type order: recognition prefers the earlier type on equal
// scores. Every stamper reads the module through the handle recognition
// opened; the XM stamper walks it again from its first byte (the first
// block from memory), the IT stamper copies it whole.
constexpr std::array<Stamper, kModuleTypeCount> kStampers = {{
    {kS3m, probe_s3m, stamp_s3m, AfterStamp::kFinish},
    {kMod, probe_mod, stamp_mod, AfterStamp::kWriteBufferThenFinish},
    {kDmf, probe_dmf, stamp_dmf, AfterStamp::kFinish},
    {kUlt, probe_ult, stamp_ult, AfterStamp::kFinish},
    {kXm, probe_xm, stamp_xm, AfterStamp::kReplace},
    {kMtm, probe_mtm, stamp_mtm, AfterStamp::kWriteBufferThenFinish},
    {k669, probe_six69, stamp_six69, AfterStamp::kWriteBufferThenFinish},
    {kIt, probe_it, stamp_it, AfterStamp::kReplace},
}};

constexpr bool in_type_order() {
  for (size_t t = 0; t < kStampers.size(); ++t) {
    if (kStampers[t].type != t) return false;
  }
  return true;
}
static_assert(in_type_order());

}  // namespace

const Stamper& stamper_for(ModuleType type) { return kStampers[type]; }

}  // namespace plix
