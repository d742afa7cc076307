// The table of stampers: one per module type, in type order, each knowing
// its own signature and no other.
#include "formats/formats.h"

#include <gtest/gtest.h>

#include "fixtures/module_builders.h"

namespace plix {
namespace {

TEST(Formats, EachStamperKnowsItsOwnSignatureOnly) {
  fixtures::S3mSpec s3m;
  s3m.sample_length = 9000;
  const std::pair<ModuleType, fixtures::Bytes> modules[] = {
      {kS3m, fixtures::build_s3m(s3m)}, {kMod, fixtures::build_mod({})}, {kDmf, fixtures::build_dmf({})},
      {kUlt, fixtures::build_ult({})},  {kXm, fixtures::build_xm({})},   {kMtm, fixtures::build_mtm({})},
      {k669, fixtures::build_669({})},  {kIt, fixtures::build_it({})},
  };
  for (const auto& [type, bytes] : modules) {
    for (size_t t = 0; t < kModuleTypeCount; ++t) {
      const Stamper& stamper = stamper_for(static_cast<ModuleType>(t));
      EXPECT_EQ(stamper.type, t);
      EXPECT_EQ(stamper.probe(bytes.data(), bytes.size()), t == type)
          << kModuleTypes[t].keyword << " on a " << kModuleTypes[type].keyword << " module";
    }
  }
  // Too few bytes for a signature is no signature.
  const fixtures::Bytes nothing(4, 0);
  for (size_t t = 0; t < kModuleTypeCount; ++t) {
    EXPECT_FALSE(stamper_for(static_cast<ModuleType>(t)).probe(nothing.data(), 0)) << kModuleTypes[t].keyword;
  }
}

// XM walks the open module again from its first byte; IT copies it whole.
TEST(Formats, OnlyXmAndItWriteTheWholeModule) {
  for (size_t t = 0; t < kModuleTypeCount; ++t) {
    const Stamper& stamper = stamper_for(static_cast<ModuleType>(t));
    EXPECT_EQ(stamper.after_stamp == AfterStamp::kReplace, t == kXm || t == kIt) << kModuleTypes[t].keyword;
  }
}

// MPTM modules carry the IT signature and a version of 0x0889 to 0x0FFF.
TEST(Formats, MptmModulesAreNoIt) {
  for (const uint16_t version : {0x0214, 0x0888, 0x0889, 0x0FFF, 0x1000, 0x5129}) {
    fixtures::ItSpec recipe;
    recipe.version = version;
    const fixtures::Bytes it = fixtures::build_it(recipe);
    EXPECT_EQ(stamper_for(kIt).probe(it.data(), it.size()), version < 0x0889 || version > 0x0FFF) << version;
  }
}

}  // namespace
}  // namespace plix
