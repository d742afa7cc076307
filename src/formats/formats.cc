#include "formats/formats.h"

#include <array>

namespace plix {

namespace {

// In module-type order: recognition prefers the earlier type on equal
// scores. The XM stamper reads the whole module afresh from its first byte;
// the IT stamper copies the whole module from the open file.
constexpr std::array<Stamper, kModuleTypeCount> kStampers = {{
    {kS3m, probe_s3m, stamp_s3m, AfterStamp::kFinish, false},
    {kMod, probe_mod, stamp_mod, AfterStamp::kWriteBufferThenFinish, false},
    {kDmf, probe_dmf, stamp_dmf, AfterStamp::kFinish, false},
    {kUlt, probe_ult, stamp_ult, AfterStamp::kFinish, false},
    {kXm, probe_xm, stamp_xm, AfterStamp::kReplace, false},
    {kMtm, probe_mtm, stamp_mtm, AfterStamp::kWriteBufferThenFinish, false},
    {k669, probe_six69, stamp_six69, AfterStamp::kWriteBufferThenFinish, false},
    {kIt, probe_it, stamp_it, AfterStamp::kReplace, false},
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
