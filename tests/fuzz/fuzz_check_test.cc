// The harnesses' verdict takes a module left as it was or stamped as the
// rules say, and nothing else.
#include "fuzz_check.h"

#include <gtest/gtest.h>

#include "fuzz_seeds.h"

namespace plix::fuzz {
namespace {

// Hands judge a module, the bytes taken as the outcome of a run and an exit level, and expects an
// empty string for an accepted outcome and some text for a refused one. The seed helper picks the
// starting module by name and passes it through module_of; an unknown name records a failure and
// gives empty bytes, so the caller still runs on. The stamped images come from stamp_rules, so
// judge is held against the rules, not against a run of the program.
Bytes seed(Format format, const std::string& name) {
  for (Seed& s : seeds_for(format)) {
    if (s.name == name) return module_of(format, s.bytes.data(), s.bytes.size());
  }
  ADD_FAILURE() << "no seed " << name;
  return {};
}

TEST(HarnessVerdict, AModuleLeftAsItWasPassesWithExitLevelZeroOrOne) {
  const Bytes module = seed(Format::kS3m, "named_10");
  const Configuration& c = configurations().front();
  EXPECT_EQ(judge(Format::kS3m, c, module, module, 0), "");
  EXPECT_EQ(judge(Format::kS3m, c, module, module, 1), "");
  EXPECT_NE(judge(Format::kS3m, c, module, module, 2), "");
}

TEST(HarnessVerdict, TheRulesStampedModulePassesAndNoOtherChange) {
  struct Case {
    Format format;
    const char* seed;
  };
  const Case cases[] = {{Format::kMod, "named_3"},       {Format::kMod, "fifteen_4"},   {Format::kXm, "blank_tail"},
                        {Format::kMtm, "samples_12_named_10"}, {Format::k669, "samples_8_named_3"},
                        {Format::kUlt, "version_4"},     {Format::kDmf, "info_message"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.seed);
    const Bytes module = seed(k.format, k.seed);
    int stamped_runs = 0;
    for (const Configuration& c : configurations()) {
      SCOPED_TRACE(c.name);
      // The rules are told that fifteen_4 reads as kMod15, while judge gets plain kMod below and
      // still has to accept the same image.
      const Format reading = k.format == Format::kMod && std::string(k.seed) == "fifteen_4" ? Format::kMod15 : k.format;
      const stamp_rules::Expected e = stamp_rules::expect_stamp(reading, module, c.values, c.dont_kill);
      // With no image, or one equal to the module, there is no stamp to judge. The count checked
      // after the loop fails a seed for which every configuration was skipped.
      if (!e.image || *e.image == module) continue;
      const Bytes& stamped = *e.image;
      ++stamped_runs;
      EXPECT_EQ(judge(k.format, c, module, stamped, 0), "");
      EXPECT_NE(judge(k.format, c, module, stamped, 1), "");
      Bytes changed = stamped;
      // One flipped bit keeps the size and changes the content; the zero appended below keeps the
      // content and changes the size.
      changed.back() ^= 1;
      EXPECT_NE(judge(k.format, c, module, changed, 0), "");
      Bytes longer = stamped;
      longer.push_back(0);
      EXPECT_NE(judge(k.format, c, module, longer, 0), "");
    }
    EXPECT_GT(stamped_runs, 0);
  }
}

TEST(HarnessVerdict, AnS3mIsReadThroughItsParapointers) {
  const Bytes module = seed(Format::kS3m, "named_10");
  const Configuration& c = configurations().front();
  Bytes orders = module;
  orders[96] ^= 1;  // the order list
  EXPECT_NE(judge(Format::kS3m, c, module, orders, 0), "");
  Bytes cut = module;
  // Sixteen bytes are one paragraph, the unit in which S3M parapointers count.
  cut.resize(cut.size() - 16);
  EXPECT_NE(judge(Format::kS3m, c, module, cut, 0), "");
}

}  // namespace
}  // namespace plix::fuzz
