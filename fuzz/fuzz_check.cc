#include "fuzz_check.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "core/module_job.h"
#include "run/main_block.h"
#include "support/memory_file_system.h"
#include "support/test_host.h"

namespace plix::fuzz {

namespace {

using stamp_rules::Expected;

constexpr size_t kListedSize = 8193;

struct Signature {
  Format format;
  size_t at;
  std::string_view bytes;
};
constexpr Signature kSignatures[] = {
    {Format::kS3m, 44, "SCRM"},         {Format::kDmf, 0, "DDMF"}, {Format::kXm, 0, "Extended Module:"},
    {Format::kUlt, 0, "MAS_UTrack_V"}, {Format::k669, 0, "if"},   {Format::kMtm, 0, "MTM"},
    {Format::kIt, 0, "IMPM"},
};

// The tags that make a file a 31-sample MOD.
constexpr std::string_view kModTags[] = {"M.K.", "M!K!", "4CHN", "6CHN", "8CHN", "FLT4", "FLT8", "10CH", "12CH"};

// Short and full-width lines, blanks inside and around, and one line of
// blanks only, which is itself a blank name.
std::vector<std::string> seventeen_values() {
  std::vector<std::string> values;
  for (int i = 1; i <= 17; ++i) values.push_back("stamp line " + std::to_string(i));
  values[4] = std::string(40, '#');
  values[8] = "    ";
  values[12] = " lead and trail ";
  return values;
}

std::string config_text(const char* keyword, const std::vector<std::string>& values) {
  std::string text = "; the fuzzing harness's stamp lines\r\n";
  for (const std::string& value : values) text += std::string(keyword) + " " + value + "\r\n";
  return text;
}

bool has_mod_tag(const Bytes& b) {
  if (b.size() < 1084) return false;
  const std::string_view tag(reinterpret_cast<const char*>(b.data()) + 1080, 4);
  return std::find(std::begin(kModTags), std::end(kModTags), tag) != std::end(kModTags);
}

std::string first_difference(const Bytes& want, const Bytes& got) {
  const size_t n = std::min(want.size(), got.size());
  size_t at = 0;
  while (at < n && want[at] == got[at]) ++at;
  std::string text = "sizes " + std::to_string(want.size()) + " (rules) and " + std::to_string(got.size());
  if (at < n) {
    text += ", first difference at byte " + std::to_string(at) + ": " + std::to_string(got[at]) + " where the rules give " +
            std::to_string(want[at]);
  }
  return text;
}

// The stamped module against one reading of the rules.
std::string against_rules(Format reading, const Bytes& before, const Bytes& after, const Configuration& c) {
  Expected e;
  try {
    e = stamp_rules::expect_stamp(reading, before, c.values, c.dont_kill);
  } catch (const std::exception& x) {
    return std::string("the rules cannot read the module: ") + x.what();
  }
  if (!e.may_stamp) return "stamped where the rules keep the module: " + e.why;
  std::string problem;
  try {
    if (e.image) {
      problem = *e.image == after ? "" : first_difference(*e.image, after);
    } else if (reading == Format::kS3m) {
      // The rest of the module moves by whole paragraphs.
      if (after.size() < before.size() || (after.size() - before.size()) % 16 != 0) {
        problem = "grew from " + std::to_string(before.size()) + " to " + std::to_string(after.size()) + " bytes";
      } else {
        problem = stamp_rules::check_s3m_structure(before, after, e, c.values);
      }
    } else if (e.any_slots) {
      problem = stamp_rules::check_lines_in_slots(before, after, e, c.values);
    } else {
      problem = "stamped, and the rules fix no bytes for it";
    }
  } catch (const std::out_of_range&) {
    problem = "the stamped module ends inside its own tables";
  }
  return problem.empty() ? "" : problem + " (the rules: " + e.why + ")";
}

// A MOD without a tag may be either layout; it must be stamped as one.
std::string check_stamped(Format format, const Bytes& before, const Bytes& after, const Configuration& c) {
  std::vector<Format> readings{format};
  if (format == Format::kMod && !has_mod_tag(before)) readings.push_back(Format::kMod15);
  std::string problems;
  for (Format reading : readings) {
    const std::string problem = against_rules(reading, before, after, c);
    if (problem.empty()) return "";
    problems += (problems.empty() ? "" : "; as a 15-sample module: ") + problem;
  }
  return problems;
}

// What a file of the work file's name holds: the run must leave it so.
constexpr std::string_view kPlantedWorkFile = "a file of the user's, named as the work file";

std::string run_once(Format format, const Bytes& module, const Configuration& c, bool work_name_taken) {
  const stamp_rules::FormatInfo& info = stamp_rules::format_info(format);
  const std::string name = std::string("FUZZ") + info.extension;
  testing::MemoryFileSystem fs;
  fs.put_file("PLIX.CFG", config_text(info.keyword, c.values));
  fs.put_file(name, module);
  if (work_name_taken) fs.put_file(kWorkFileName, kPlantedWorkFile);
  testing::RecordingConsole console;
  testing::FakeProcess process;
  Host host{fs, process, console};
  std::vector<std::string> params{name};
  if (c.dont_kill) params.push_back("/D");
  if (format == Format::kMod) params.push_back("/NO_MOD_SIG");
  const int level = run_plix(host, params);

  if (fs.open_handles() != 0) return std::to_string(fs.open_handles()) + " handles left open";
  std::vector<std::string> expected{name, "PLIX.CFG"};
  if (work_name_taken) expected.push_back(kWorkFileName);
  std::sort(expected.begin(), expected.end());
  const std::vector<std::string> names = fs.names("");
  if (names != expected) {
    std::string listed;
    for (const std::string& n : names) listed += " " + n;
    return "files after the run:" + listed;
  }
  if (!work_name_taken) return judge(format, c, module, *fs.file(name), level);
  // No module can be stamped, and what has the work file's name stays.
  if (*fs.file(kWorkFileName) != Bytes(kPlantedWorkFile.begin(), kPlantedWorkFile.end())) {
    return "the file named as the work file was written";
  }
  if (*fs.file(name) != module) return "stamped, though the work file's name was taken";
  return judge(format, c, module, module, level);
}

}  // namespace

const std::vector<Configuration>& configurations() {
  static const std::vector<Configuration> all = {
      {"three lines", {"plix fuzz", "0123456789abcdefghijklmnopqrstuvwxyzABCD", "  two  blanks  "}, false},
      {"seventeen lines under /D", seventeen_values(), true},
      {"seventeen lines", seventeen_values(), false},
  };
  return all;
}

std::string judge(Format format, const Configuration& c, const Bytes& before, const Bytes& after, int level) {
  if (after == before) {
    return level == 0 || level == 1 ? "" : "exit level " + std::to_string(level) + " for a module left as it was";
  }
  if (level != 0) return "the module changed, and the exit level is " + std::to_string(level);
  return check_stamped(format, before, after, c);
}

Bytes module_of(Format format, const uint8_t* data, size_t size) {
  Bytes module(data, data + size);
  if (module.size() < kListedSize) module.resize(kListedSize, 0);
  for (const Signature& s : kSignatures) {
    if (s.format == format) std::copy(s.bytes.begin(), s.bytes.end(), module.begin() + s.at);
  }
  return module;
}

std::string check_module(Format format, const Bytes& module) {
  for (const Configuration& c : configurations()) {
    const std::string problem = run_once(format, module, c, false);
    if (!problem.empty()) return std::string(c.name) + ": " + problem;
  }
  const Configuration& c = configurations().front();
  const std::string problem = run_once(format, module, c, true);
  return problem.empty() ? "" : std::string(c.name) + ", the work file's name taken: " + problem;
}

int fuzz_one(Format format, const uint8_t* data, size_t size) {
  const std::string problem = check_module(format, module_of(format, data, size));
  if (!problem.empty()) {
    std::fprintf(stderr, "\n%s: %s\n", stamp_rules::format_info(format).keyword, problem.c_str());
    std::abort();
  }
  return 0;
}

}  // namespace plix::fuzz
