// For the stamper tests: one module run through the whole program, the
// report of a module that is not stamped, and the name slots of the formats
// that are stamped in place.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/module_builders.h"
#include "support/test_host.h"

namespace plix::testing {

struct StampRun {
  int level;
  std::string out;
  fixtures::Bytes after;           // the module file afterwards
  std::vector<std::string> files;  // the directory afterwards
};

// "line 1" to "line n".
inline std::vector<std::string> numbered_lines(unsigned n) {
  std::vector<std::string> lines;
  for (unsigned i = 1; i <= n; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

// Writes `module` as `file` and a PLIX.CFG giving `lines` under `keyword`,
// then runs plix on the file; `prepare` may set faults first.
inline StampRun stamp_file(const std::string& file, const fixtures::Bytes& module, const std::string& keyword,
                           const std::vector<std::string>& lines, const std::vector<std::string>& switches = {},
                           const std::function<void(Sandbox&)>& prepare = {}) {
  Sandbox box;
  std::string config;
  for (const std::string& line : lines) config += keyword + " " + line + "\n";
  write_text(box.path("PLIX.CFG"), config);
  fixtures::write_file(box.path(file), module);
  if (prepare) prepare(box);
  std::vector<std::string> params{file};
  params.insert(params.end(), switches.begin(), switches.end());
  const int level = box.run(params);
  return {level, box.con.text(), fixtures::read_file(box.path(file)), box.dir.names()};
}

// The stampers that read the module themselves (ULT, DMF): a run of `file`
// with `lines` lines "<keyword> stamp k", the counts of a clean run, and the
// check that no write cut short gets a module replaced.
struct CleanRun {
  int config_reads = 0;  // reads of the configuration alone
  int reads = 0;
  int writes = 0;
  fixtures::Bytes stamped;
};

struct MessageStamper {
  std::string keyword;  // "ULT"
  std::string file;     // "SONG.ULT"

  int stamp(Sandbox& box, const fixtures::Bytes& module, unsigned lines) const {
    std::string cfg;
    for (unsigned k = 1; k <= lines; ++k) cfg += keyword + " stamp " + std::to_string(k) + "\n";
    write_text(box.path("PLIX.CFG"), cfg);
    fixtures::write_file(box.path(file), module);
    return box.run({file});
  }

  // The directory of a run that left the module alone.
  std::vector<std::string> untouched() const { return {"PLIX.CFG", file}; }

  CleanRun clean_run(const fixtures::Bytes& module) const {
    CleanRun counts;
    {
      Sandbox box;
      write_text(box.path("PLIX.CFG"), keyword + " stamp 1\n");
      EXPECT_EQ(box.run({"NONE" + file.substr(file.find('.'))}), 2);
      counts.config_reads = box.fs.calls(FsOp::kRead);
    }
    Sandbox box;
    EXPECT_EQ(stamp(box, module, 2), 0);
    counts.reads = box.fs.calls(FsOp::kRead);
    counts.writes = box.fs.calls(FsOp::kWrite);
    counts.stamped = fixtures::read_file(box.path(file));
    return counts;
  }

  void expect_writes_cut_short_refused(const fixtures::Bytes& module, int writes) const {
    for (int n = 1; n <= writes; ++n) {
      Sandbox box;
      box.fs.cut_short(FsOp::kWrite, n, 1);
      EXPECT_EQ(stamp(box, module, 2), 1) << n;
      EXPECT_EQ(fixtures::read_file(box.path(file)), module) << n;
      EXPECT_EQ(box.dir.names(), untouched()) << n;
    }
  }
};

inline const std::string kRefusalText =
    "Working... \n\n          Module will not be stamped, Sample-Lines would be overwritten !\n";

// Exit level 1, the module byte for byte as it was, no work file left, and
// `lead` printed right before the failure report.
inline void expect_not_stamped(const StampRun& got, const std::string& file, const fixtures::Bytes& module,
                               const std::string& lead = "Working... ") {
  const std::string report = "\n\a                   " + file +
                             " COULD NOT BE STAMPED CORRECTLY !!!\n"
                             "                      THE MODULE WILL NOT BE PROCESSED !!!!\a\n"
                             "                       (The module remains untouched !!!)\n";
  EXPECT_EQ(got.level, 1);
  EXPECT_TRUE(got.after == module) << "a module that is not stamped must stay byte for byte the same";
  EXPECT_EQ(got.files, (std::vector<std::string>{"PLIX.CFG", file}));
  EXPECT_NE(got.out.find(lead + report), std::string::npos) << got.out;
  EXPECT_EQ(got.out.find("OK !!"), std::string::npos) << got.out;
}

// A table of name slots of one width, slot n at first + stride * (n - 1).
struct NameSlots {
  size_t first, stride, width;

  size_t at(unsigned n) const { return first + stride * (n - 1); }

  // The names of slots 1 to count, without their NUL filling.
  std::vector<std::string> names(const fixtures::Bytes& module, unsigned count) const {
    std::vector<std::string> names;
    for (unsigned n = 1; n <= count; ++n) {
      std::string name(reinterpret_cast<const char*>(module.data() + at(n)), width);
      names.push_back(name.substr(0, name.find_last_not_of('\0') + 1));
    }
    return names;
  }

  // The module with lines[i], as a stamp line keeps it (cut to the width,
  // NUL-filled), in slot chosen[i].
  fixtures::Bytes with_lines(fixtures::Bytes module, const std::vector<std::string>& lines,
                             const std::vector<unsigned>& chosen) const {
    for (size_t i = 0; i < chosen.size(); ++i) {
      std::string line = lines[i].substr(0, width);
      line.resize(width, '\0');
      std::memcpy(module.data() + at(chosen[i]), line.data(), width);
    }
    return module;
  }
};

inline std::vector<unsigned> slot_range(unsigned first, unsigned last) {
  std::vector<unsigned> slots;
  for (unsigned n = first; n <= last; ++n) slots.push_back(n);
  return slots;
}

// Names for slots 1 to the highest one given: "sample n" at the given
// slots, blank elsewhere.
inline std::vector<std::string> named(std::initializer_list<unsigned> slots) {
  std::vector<std::string> names;
  for (unsigned n : slots) {
    if (names.size() < n) names.resize(n);
    names[n - 1] = "sample " + std::to_string(n);
  }
  return names;
}

// Exit level 0, lines[i] in slot chosen[i] and every other byte of the
// module as it was, no work file left.
inline void expect_stamped_in(const StampRun& got, const std::string& file, const fixtures::Bytes& module,
                              const NameSlots& slots, unsigned count, const std::vector<std::string>& lines,
                              const std::vector<unsigned>& chosen) {
  const fixtures::Bytes want = slots.with_lines(module, lines, chosen);
  EXPECT_EQ(got.level, 0) << got.out;
  EXPECT_EQ(slots.names(got.after, count), slots.names(want, count));
  EXPECT_TRUE(got.after == want) << "bytes outside the chosen name slots changed";
  EXPECT_EQ(got.files, (std::vector<std::string>{"PLIX.CFG", file}));
  EXPECT_NE(got.out.find("Working... OK !!\n"), std::string::npos) << got.out;
}

// With `chosen` empty the module is not stamped (under /D refused with the
// message); otherwise lines[i] goes into slot chosen[i].
inline void expect_slots(const StampRun& got, const std::string& file, const fixtures::Bytes& module,
                         const NameSlots& slots, unsigned count, const std::vector<std::string>& lines,
                         const std::vector<unsigned>& chosen, bool dont_kill) {
  if (chosen.empty()) {
    expect_not_stamped(got, file, module, dont_kill ? kRefusalText : "Working... ");
  } else {
    expect_stamped_in(got, file, module, slots, count, lines, chosen);
  }
}

}  // namespace plix::testing
