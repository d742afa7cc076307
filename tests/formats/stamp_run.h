// For the stamper tests: one module run through the whole program, the
// report of a module that is not stamped, the read and write faults of the
// stampers that read the module themselves, and the name slots of the
// formats that are stamped in place.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures/module_builders.h"
#include "platform/file_system_posix.h"
#include "run/main_block.h"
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

// What a read of a run is for.
enum class ReadOf {
  kConfiguration,
  kFirstBlock,  // recognition's read of the module's start
  kModule,      // every later read of the module
};

struct ReadPlace {
  ReadOf of;
  uint64_t at;  // where in its file the read starts
};

// The host's file system, noting the file and the position of every read.
class ReadPlaceLog : public PosixFileSystem {
 public:
  using PosixFileSystem::PosixFileSystem;
  struct Entry {
    std::string path;  // as the program opened it
    uint64_t at;
  };

  int open_read(std::string_view path, Handle* h) override {
    const int error = PosixFileSystem::open_read(path, h);
    if (error == 0) paths_[*h] = std::string(path);
    return error;
  }
  int read(Handle h, void* buf, size_t n, size_t* got) override {
    Entry entry{paths_[h], 0};
    EXPECT_EQ(PosixFileSystem::tell(h, &entry.at), 0);
    entries_.push_back(entry);
    return PosixFileSystem::read(h, buf, n, got);
  }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::map<Handle, std::string> paths_;
  std::vector<Entry> entries_;
};

// The stampers that read the module themselves (ULT, DMF): a run of `file`
// with `lines` lines "<keyword> stamp k", the counts of a clean run, and the
// checks that no write cut short gets a module replaced and that each read
// faulted ends the run as it should.
struct CleanRun {
  int config_reads = 0;  // reads of the configuration alone
  int reads = 0;
  int writes = 0;
  fixtures::Bytes stamped;
  std::vector<ReadPlace> read_places;  // of the stamping run, the nth read at n - 1

  // The run's numbers (1 for its first read) of the module's reads behind
  // its first block that start in [from, to).
  std::vector<int> module_reads(uint64_t from, uint64_t to = UINT64_MAX) const {
    std::vector<int> found;
    for (size_t i = 0; i < read_places.size(); ++i) {
      const ReadPlace& p = read_places[i];
      if (p.of == ReadOf::kModule && p.at >= from && p.at < to) found.push_back(static_cast<int>(i + 1));
    }
    return found;
  }
};

// One read of a run faulted: the run's nth read, at that place.
struct ReadFault {
  int n;
  ReadPlace place;
  bool cut;  // cut short to one byte, else failing with a read fault
};

// What a run comes to: its exit level, and the module either as the clean
// run stamped it or byte for byte as it was.
struct RunEnd {
  int level;
  bool stamped;
};
inline constexpr RunEnd kStampedEnd{0, true};
inline constexpr RunEnd kRefusedEnd{1, false};
inline constexpr RunEnd kLeftAloneEnd{0, false};
// The exit level of a run whose configuration cannot be read.
inline constexpr int kConfigUnreadableLevel = 128;

// The same for every format: the configuration is read on past a short
// read; one byte of a first block has no signature, so there is no module.
// A failing read of either ends the run.
inline RunEnd end_before_the_stamper(const ReadFault& fault) {
  if (fault.place.of == ReadOf::kConfiguration) return fault.cut ? kStampedEnd : RunEnd{kConfigUnreadableLevel, false};
  return fault.cut ? kLeftAloneEnd : RunEnd{kDosReadFault, false};
}

struct MessageStamper {
  std::string keyword;  // "ULT"
  std::string file;     // "SONG.ULT"

  void write_files(Sandbox& box, const fixtures::Bytes& module, unsigned lines) const {
    std::string cfg;
    for (unsigned k = 1; k <= lines; ++k) cfg += keyword + " stamp " + std::to_string(k) + "\n";
    write_text(box.path("PLIX.CFG"), cfg);
    fixtures::write_file(box.path(file), module);
  }

  int stamp(Sandbox& box, const fixtures::Bytes& module, unsigned lines) const {
    write_files(box, module, lines);
    return box.run({file});
  }

  // Where each read of a clean two-line run starts, and what it is for.
  std::vector<ReadPlace> read_places(const fixtures::Bytes& module) const {
    Sandbox box;
    write_files(box, module, 2);
    HostNames names;
    ReadPlaceLog log{names};
    Host host{log, box.process, box.con};
    EXPECT_EQ(run_plix(host, {file}), 0);
    std::vector<ReadPlace> places;
    bool first_block = true;
    for (const ReadPlaceLog::Entry& read : log.entries()) {
      if (read.path == file) {
        places.push_back({first_block ? ReadOf::kFirstBlock : ReadOf::kModule, read.at});
        first_block = false;
      } else {
        EXPECT_EQ(read.path, "PLIX.CFG");
        places.push_back({ReadOf::kConfiguration, read.at});
      }
    }
    return places;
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
    counts.read_places = read_places(module);
    EXPECT_EQ(counts.read_places.size(), static_cast<size_t>(counts.reads));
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

  // Every read of the clean run in turn cut short, then failing: the run
  // ends as `stamper_end` says for the module's reads behind its first
  // block, as end_before_the_stamper says for the others, and never leaves
  // a work file.
  void expect_each_read_faulted(const fixtures::Bytes& module, const CleanRun& clean,
                                const std::function<RunEnd(const ReadFault&)>& stamper_end) const {
    for (size_t i = 0; i < clean.read_places.size(); ++i) {
      for (bool cut : {true, false}) {
        const ReadFault fault{static_cast<int>(i + 1), clean.read_places[i], cut};
        const std::string what = "read " + std::to_string(fault.n) + " at " + std::to_string(fault.place.at) +
                                 (cut ? " short" : " fails");
        Sandbox box;
        if (cut) {
          box.fs.cut_short(FsOp::kRead, fault.n, 1);
        } else {
          box.fs.fail_call(FsOp::kRead, fault.n, kDosReadFault);
        }
        const RunEnd want = fault.place.of == ReadOf::kModule ? stamper_end(fault) : end_before_the_stamper(fault);
        EXPECT_EQ(stamp(box, module, 2), want.level) << what;
        EXPECT_EQ(fixtures::read_file(box.path(file)), want.stamped ? clean.stamped : module) << what;
        EXPECT_EQ(box.dir.names(), untouched()) << what;
      }
    }
  }
};

// What a module that already carries the run's lines gets behind its
// "Working... ".
inline const std::string kAlreadyStampedText =
    "\n\n                  Module is already stamped with these lines !\n"
    "                       (The module remains untouched !!!)\n";

// A second run over the module a first run with `first` left, with `second`
// as the lines; both runs in one directory.
struct Rerun {
  StampRun once;
  StampRun again;
};
inline Rerun stamp_twice(const std::string& file, const fixtures::Bytes& module, const std::string& keyword,
                         const std::vector<std::string>& first, const std::vector<std::string>& second,
                         const std::vector<std::string>& switches = {}) {
  Sandbox box;
  fixtures::write_file(box.path(file), module);
  Rerun got;
  for (const auto* lines : {&first, &second}) {
    std::string config;
    for (const std::string& line : *lines) config += keyword + " " + line + "\n";
    write_text(box.path("PLIX.CFG"), config);
    std::vector<std::string> params{file};
    params.insert(params.end(), switches.begin(), switches.end());
    box.con.clear();
    const int level = box.run(params);
    StampRun& run = lines == &first ? got.once : got.again;
    run = {level, box.con.text(), fixtures::read_file(box.path(file)), box.dir.names()};
  }
  return got;
}

// Exit level 0, the module byte for byte as it was, no work file left, and
// the message of its own, not "OK !!", behind `lead`.
inline void expect_already_stamped(const StampRun& got, const std::string& file, const fixtures::Bytes& module,
                                   const std::string& lead = "Working... ") {
  EXPECT_EQ(got.level, 0) << got.out;
  EXPECT_TRUE(got.after == module) << "an already stamped module must stay byte for byte the same";
  EXPECT_EQ(got.files, (std::vector<std::string>{"PLIX.CFG", file}));
  EXPECT_NE(got.out.find(lead + kAlreadyStampedText), std::string::npos) << got.out;
  EXPECT_EQ(got.out.find("OK !!"), std::string::npos) << got.out;
  EXPECT_EQ(got.out.find("COULD NOT BE STAMPED"), std::string::npos) << got.out;
}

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
// module as it was, no work file left; every name written over is told
// (the names these tests give have no NULs inside and no blanks behind).
inline void expect_stamped_in(const StampRun& got, const std::string& file, const fixtures::Bytes& module,
                              const NameSlots& slots, unsigned count, const std::vector<std::string>& lines,
                              const std::vector<unsigned>& chosen) {
  const fixtures::Bytes want = slots.with_lines(module, lines, chosen);
  EXPECT_EQ(got.level, 0) << got.out;
  EXPECT_EQ(slots.names(got.after, count), slots.names(want, count));
  EXPECT_TRUE(got.after == want) << "bytes outside the chosen name slots changed";
  EXPECT_EQ(got.files, (std::vector<std::string>{"PLIX.CFG", file}));
  std::string told;
  for (unsigned n : chosen) {
    const std::string name = slots.names(module, n).back();
    if (name.find_first_not_of(std::string(" \0", 2)) != std::string::npos) {
      told += "\n          Replaced: \"" + name + "\"";
    }
  }
  if (!told.empty()) told += "\n";
  EXPECT_NE(got.out.find("Working... " + told + "OK !!\n"), std::string::npos) << got.out;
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
