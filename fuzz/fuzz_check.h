// What the fuzzing harnesses share: how an input becomes a module file, and
// the check every run of the real program on it must pass. The regression
// tests run kept inputs through the same check.
//
// A module is run under a few configurations (stamp lines of its format in
// PLIX.CFG, with and without /D) on a memory file system. Afterwards no
// handle is open and the directory holds PLIX.CFG and the module only (no
// work file, no backup). A module that is byte for byte as it was counts as
// not stamped, whatever the exit level (0 or 1); a changed one must have exit
// level 0 and be what the stamp rules (tests/support/stamp_rules.h) make of
// it, read independently of the stampers. One run more finds a file of the
// work file's name beside the module, which the memory file system never
// opens for writing: the module and that file must come out as they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/stamp_rules.h"

namespace plix::fuzz {

using stamp_rules::Bytes;
using stamp_rules::Format;

struct FuzzedFormat {
  Format format;
  const char* name;  // of its harness, seed folder and kept inputs: "mod", "s3m", ...
};
inline constexpr FuzzedFormat kFuzzedFormats[] = {
    {Format::kMod, "mod"}, {Format::kS3m, "s3m"}, {Format::kXm, "xm"},   {Format::kMtm, "mtm"},
    {Format::k669, "669"}, {Format::kUlt, "ult"}, {Format::kDmf, "dmf"}, {Format::kIt, "it"},
};

// A run's stamp lines and switches.
struct Configuration {
  const char* name;
  std::vector<std::string> values;  // of the stamp lines, as written in PLIX.CFG
  bool dont_kill;                   // /D
};
const std::vector<Configuration>& configurations();

// The module file made of an input: its bytes with the format's signature
// written over them, and zero bytes behind them up to 8,193 bytes, the
// smallest module the program lists. MOD keeps the input's tag: its harness
// runs with /NO_MOD_SIG, so the .MOD extension takes any input as MOD, tagged
// or in the 15-sample layout.
Bytes module_of(Format format, const uint8_t* data, size_t size);

// "" when every run of the module passes, else what went wrong.
std::string check_module(Format format, const Bytes& module);

// The verdict on the module after one run that left no other file: ""
// when it is as it was (exit level 0 or 1) or stamped as the rules say for
// the configuration (exit level 0).
std::string judge(Format format, const Configuration& c, const Bytes& before, const Bytes& after, int level);

// The body of LLVMFuzzerTestOneInput: a failed check is reported and ends
// the process, so that libFuzzer keeps the input.
int fuzz_one(Format format, const uint8_t* data, size_t size);

}  // namespace plix::fuzz
