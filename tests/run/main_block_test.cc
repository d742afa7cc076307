// The main block in-process: what several operands share and what each has
// of its own.
#include "run/main_block.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "dos/dos_names.h"
#include "fixtures/module_builders.h"
#include "support/memory_file_system.h"
#include "support/test_host.h"

namespace plix::testing {
namespace {

// The memory figures /X writes, in order.
std::vector<std::string> memory_figures(const std::string& out) {
  std::vector<std::string> figures;
  const std::regex line(" +[0-9]+ +[0-9]+\n");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it) {
    figures.push_back(it->str());
  }
  return figures;
}

TEST(MainBlock, EachOperandHasItsOwnListAndBuffer) {
  Sandbox box;
  write_text(box.path("PLIX.CFG"), "MOD x\n");
  for (const char* name : {"A.DAT", "B.DAT", "C.TXT"}) write_text(box.path(name), std::string(9000, 'x'));
  EXPECT_EQ(box.run({"*.DAT", "C.TXT", "/X"}), 0);
  const std::vector<std::string> figures = memory_figures(box.con.text());
  // Per operand: after the search, after the list, with the buffer.
  ASSERT_EQ(figures.size(), 6u) << box.con.text();
  EXPECT_EQ(figures[0], "   98272   98272\n");
  EXPECT_EQ(figures[1], "   98224   98224\n");  // two nodes of 24 bytes
  EXPECT_EQ(figures[2], "   32688   32688\n");
  // The first operand's nodes and buffer are given back before the second.
  EXPECT_EQ(figures[3], figures[0]);
  EXPECT_EQ(figures[4], "   98248   98248\n");
  EXPECT_EQ(figures[5], "   32712   32712\n");
}

TEST(MainBlock, AFileThatCannotBeIdentifiedIsStillHandled) {
  Sandbox box;
  write_text(box.path("PLIX.CFG"), "MOD x\n");
  write_text(box.path("A.DAT"), std::string(9000, 'x'));
  box.fs.fail_from(FsOp::kIdentify, 1);
  EXPECT_EQ(box.run({"A.DAT"}), 0);
  EXPECT_NE(box.con.text().find("Processing: A.DAT\n"), std::string::npos);
}

TEST(MainBlock, AnOperandThatCannotBeConvertedIsTakenAsTyped) {
  Sandbox box;
  write_text(box.path("PLIX.CFG"), "MOD x\n");
  write_text(box.path("a.dat"), std::string(9000, 'x'));
  box.fs.fail_from(FsOp::kDosPathOf, 1);
  EXPECT_EQ(box.run({"a.dat"}), 0);
  EXPECT_NE(box.con.text().find("Processing: A.DAT\n"), std::string::npos);
}

// Where files keep an archive attribute, a pattern with wildcards clears it
// on every file of the folder before the work; a name without wildcards
// clears nothing. A stamped module has it set.
TEST(MainBlock, AWildcardPatternClearsTheArchiveAttributes) {
  for (const char* pattern : {"*.MOD", "SONG.MOD"}) {
    MemoryFileSystem fs;
    ASSERT_TRUE(fs.keeps_archive_attribute());
    fs.put_file("PLIX.CFG", "MOD x\n");
    fs.put_file("SONG.MOD", fixtures::build_mod({}));
    fs.put_file("NOTES.TXT", "notes", kAttrArchive | kAttrReadOnly);
    RecordingConsole con;
    FakeProcess process;
    Host host{fs, process, con};
    EXPECT_EQ(run_plix(host, {pattern}), 0) << con.text();
    uint8_t attr = 0;
    ASSERT_EQ(fs.get_attributes("NOTES.TXT", &attr), kDosOk);
    const bool wild = std::string(pattern).find('*') != std::string::npos;
    EXPECT_EQ(attr, wild ? kAttrReadOnly : kAttrArchive | kAttrReadOnly) << pattern;
    ASSERT_EQ(fs.get_attributes("SONG.MOD", &attr), kDosOk);
    EXPECT_EQ(attr, kAttrArchive) << pattern;
    EXPECT_NE(con.text().find("OK !!"), std::string::npos) << con.text();
  }
}

// Files of zeros, no modules: each is listed and reported as unknown.
void put_unknown_files(MemoryFileSystem* fs, int count) {
  const MemoryFileSystem::Bytes zeros(8193, 0);
  for (int i = 0; i < count; ++i) fs->put_file(std::string("F").append(std::to_string(i)).append(".DAT"), zeros);
}

// The DOS budget holds about 1,180 list entries; on this host the list
// takes what the host has, and only a host that gives no more cuts it.
TEST(MainBlock, AListIsCutOnlyWhenTheHostGivesNoMoreMemory) {
  constexpr int kFiles = 2500;
  for (const bool host_runs_out : {false, true}) {
    MemoryFileSystem fs;
    fs.put_file("PLIX.CFG", "MOD x\n");
    put_unknown_files(&fs, kFiles);
    RecordingConsole con;
    FakeProcess process;
    Host host{fs, process, con};
    if (host_runs_out) host.heap_growth_limit = 0;
    const int level = run_plix(host, {"*.DAT", "/X"});
    const std::string& out = con.text();
    const size_t processed = count_of(out, "\nProcessing: ");
    const bool cut = out.find("\n\a          Not enough memory to process all files !!\n\n") != std::string::npos;
    EXPECT_EQ(cut, host_runs_out);
    EXPECT_EQ(level, host_runs_out ? 1 : 0);
    if (host_runs_out) {
      EXPECT_GT(processed, 1000u);
      EXPECT_LT(processed, 1250u);
    } else {
      EXPECT_EQ(processed, size_t{kFiles});
    }
    // The figures stay those of the arena: the buffer fits behind the
    // list, and takes its 65,536 bytes from the free memory.
    const std::vector<std::string> figures = memory_figures(out);
    ASSERT_EQ(figures.size(), 3u);
    unsigned long total_listed = 0, largest_listed = 0, total_buffer = 0, largest_buffer = 0;
    ASSERT_EQ(std::sscanf(figures[1].c_str(), "%lu %lu", &total_listed, &largest_listed), 2);
    ASSERT_EQ(std::sscanf(figures[2].c_str(), "%lu %lu", &total_buffer, &largest_buffer), 2);
    EXPECT_GE(largest_listed, 65536u);
    EXPECT_EQ(total_listed - total_buffer, 65536u);
  }
}

// A folder whose identity the walk has met already (a bind mount of the
// tree inside itself) is not entered again.
class MountedFileSystem : public MemoryFileSystem {
 public:
  int identify(std::string_view path, FileId* id) override {
    return MemoryFileSystem::identify(dos_upper(path) == "A/LOOP/" ? "" : path, id);
  }
};

TEST(MainBlock, ATreeWalkEntersEachFolderOnce) {
  MountedFileSystem fs;
  fs.put_file("PLIX.CFG", "MOD x\n");
  for (const char* dir : {"A", "A\\LOOP", "A\\EMPTY", "PLIXTMP.$$$"}) ASSERT_EQ(fs.make_dir(dir), kDosOk);
  for (const char* name : {"TOP.MOD", "A\\SONG.MOD", "A\\LOOP\\X.MOD", "PLIXTMP.$$$\\WORK.MOD"}) {
    fs.put_file(name, fixtures::build_mod({}));
  }
  RecordingConsole con;
  FakeProcess process;
  Host host{fs, process, con};
  EXPECT_EQ(run_plix(host, {"/R", "*.MOD"}), 0) << con.text();
  const std::string& out = con.text();
  EXPECT_EQ(count_of(out, "\nProcessing: "), 2u) << out;
  EXPECT_NE(out.find("\nProcessing: TOP.MOD\n"), std::string::npos);
  EXPECT_NE(out.find("\nProcessing: A/SONG.MOD\n"), std::string::npos);
  // Folders without a match say nothing; a tree without any does, once.
  EXPECT_EQ(out.find("NO VALID SOUND-MODULE"), std::string::npos);
  con.clear();
  EXPECT_EQ(run_plix(host, {"/R", "*.XM"}), 2);
  EXPECT_EQ(count_of(con.text(), "NO VALID SOUND-MODULE"), 1u) << con.text();
}

}  // namespace
}  // namespace plix::testing

namespace plix::testing {
namespace {

// The summary on standard error, its numbers in thousands, and nothing of
// it on standard output.
TEST(MainBlock, TheSummaryGoesToStandardError) {
  MemoryFileSystem fs;
  fs.put_file("PLIX.CFG", "MOD x\n");
  put_unknown_files(&fs, 1234);
  fs.put_file("SONG.MOD", fixtures::build_mod({}));
  RecordingConsole con, errors;
  FakeProcess process;
  Host host{fs, process, con, &errors};
  EXPECT_EQ(run_plix(host, {"*.*"}), 0);
  EXPECT_EQ(errors.text(), "plix: 1 stamped, 1,234 other files skipped\n");
  EXPECT_EQ(con.text().find("plix:"), std::string::npos);
  errors.clear();
  EXPECT_EQ(run_plix(host, {"*.MOD"}), 0);
  EXPECT_EQ(errors.text(), "plix: 1 already stamped\n");
  // No file met: nothing to sum up; no standard error: nothing told.
  errors.clear();
  EXPECT_EQ(run_plix(host, {"*.XM"}), 2);
  EXPECT_EQ(errors.text(), "");
  Host without{fs, process, con};
  EXPECT_EQ(run_plix(without, {"*.MOD"}), 0);
}

// The pauses after messages, which a terminal would wait through, are left
// out with --no-pause and NO_PAUSE; the text stays the same.
TEST(MainBlock, NoPauseLeavesOutEveryPause) {
  fixtures::ModSpec refused;
  refused.song_length_override = 129;
  std::string texts[3];
  for (int way = 0; way < 3; ++way) {
    MemoryFileSystem fs;
    fs.put_file("PLIX.CFG", way == 2 ? "MOD x\nNO_PAUSE\n" : "MOD x\n");
    fs.put_file("BAD.MOD", fixtures::build_mod(refused));  // the failure path: 1,000 ms
    put_unknown_files(&fs, 1);                            // unknown: 300 ms
    RecordingConsole con;
    FakeProcess process;
    Host host{fs, process, con};
    std::vector<std::string> params = {"*.*"};
    if (way == 1) params.push_back("--no-pause");
    EXPECT_EQ(run_plix(host, params), 1);
    EXPECT_EQ(con.pauses(), way == 0 ? (std::vector<unsigned>{300, 1000}) : std::vector<unsigned>{}) << way;
    texts[way] = con.text();
  }
  EXPECT_EQ(texts[1], texts[0]);
}

}  // namespace
}  // namespace plix::testing

#include "support/faulty_file_system.h"

namespace plix::testing {
namespace {

// What stamping one more module of a format asks of the file system, call
// by call: the least its work needs (one open, one read of the whole small
// module, one write of the stamped one, the steps that put it in place),
// so that a call added to every file's path shows here. Counted over the
// in-memory host, as the difference between runs over three modules and
// over one.
TEST(MainBlock, EachModuleCostsTheCallsItsWorkNeeds) {
  struct Case {
    const char* ext;
    fixtures::Bytes module;
    std::vector<std::pair<FsOp, int>> calls;  // every other kind: none
  };
  fixtures::S3mSpec s3m;
  s3m.instrument_names = std::vector<std::string>(4);
  s3m.sample_length = 4000;
  fixtures::XmSpec xm;
  xm.instrument_names = std::vector<std::string>(4);
  xm.sample_length = 4000;
  // Every format: the listing's one find is shared; then per module the
  // module opened and its time read, the work file made, its time and
  // owner given, flushed, both closed, the module's writability and
  // read-only state asked, the work file put in its place, the stamped
  // module's identity noted; and on this host, which keeps an archive
  // attribute, that attribute cleared before the work and set after it.
  const std::vector<std::pair<FsOp, int>> common = {
      {FsOp::kOpen, 1},          {FsOp::kGetTime, 1},       {FsOp::kCreate, 1},    {FsOp::kSetTime, 1},
      {FsOp::kTakeOwnerOf, 1},   {FsOp::kFlush, 1},         {FsOp::kClose, 2},     {FsOp::kMayWrite, 1},
      {FsOp::kGetAttributes, 2}, {FsOp::kSetAttributes, 2}, {FsOp::kTakePlace, 1}, {FsOp::kIdentify, 1}};
  auto with = [&common](std::vector<std::pair<FsOp, int>> own) {
    own.insert(own.end(), common.begin(), common.end());
    return own;
  };
  // The first read takes the whole small module; the copy that finishes
  // it reads once more to meet the end and compares where it stands with
  // the module's size.
  const std::vector<std::pair<FsOp, int>> copied = {{FsOp::kRead, 2}, {FsOp::kTell, 2}, {FsOp::kSize, 1}};
  auto plus = [](std::vector<std::pair<FsOp, int>> a, const std::vector<std::pair<FsOp, int>>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<Case> cases = {
      // The MOD stamper asks the size for the sample data's end.
      {"MOD", fixtures::build_mod({}), with(plus(copied, {{FsOp::kWrite, 1}, {FsOp::kSize, 1}}))},
      {"669", fixtures::build_669({}), with(plus(copied, {{FsOp::kWrite, 1}}))},
      {"MTM", fixtures::build_mtm({}), with(plus(copied, {{FsOp::kWrite, 1}}))},
      // The song message: read again from the first byte, the header, the
      // message chunks and the lines written piece by piece (the host
      // gathers them).
      {"ULT", fixtures::build_ult({}), with(plus(copied, {{FsOp::kWrite, 4}, {FsOp::kSeek, 1}, {FsOp::kRead, 3}}))},
      {"DMF", fixtures::build_dmf({}), with(plus(copied, {{FsOp::kWrite, 5}, {FsOp::kSeek, 1}, {FsOp::kRead, 4}}))},
      // The front rebuilt and written, the copy going on behind its old end.
      {"S3M", fixtures::build_s3m(s3m), with(plus(copied, {{FsOp::kWrite, 2}, {FsOp::kSeek, 1}, {FsOp::kRead, 1}}))},
      // Walked header by header from the first byte, through windows of
      // the module and gathered writes, the module and work file sizes
      // compared, the grown count written at its place.
      {"XM", fixtures::build_xm(xm), with({{FsOp::kRead, 10}, {FsOp::kWrite, 8}, {FsOp::kSeek, 5}, {FsOp::kSize, 2}})},
  };
  const std::string config = "MOD a\nMOD b\n669 a\n669 b\nMTM a\nMTM b\nULT a\nULT b\nDMF a\nDMF b\nS3M a\nS3M b\nXM a\nXM b\n";
  for (const Case& c : cases) {
    std::array<int, static_cast<size_t>(FsOp::kCount)> counted[2]{};
    for (const int modules : {1, 3}) {
      MemoryFileSystem memory;
      memory.put_file("PLIX.CFG", config);
      for (int i = 0; i < modules; ++i) memory.put_file(std::string(1, char('A' + i)) + "." + c.ext, c.module);
      FaultyFileSystem fs(memory);
      RecordingConsole con;
      FakeProcess process;
      Host host{fs, process, con};
      ASSERT_EQ(run_plix(host, {"*.*"}), 0) << c.ext << "\n" << con.text();
      ASSERT_EQ(count_of(con.text(), "OK !!"), size_t(modules)) << c.ext << "\n" << con.text();
      for (size_t op = 0; op < counted[0].size(); ++op) counted[modules == 3][op] = fs.calls(static_cast<FsOp>(op));
    }
    std::array<int, static_cast<size_t>(FsOp::kCount)> expected{};
    for (const auto& [op, n] : c.calls) expected[static_cast<size_t>(op)] += n;
    for (size_t op = 0; op < expected.size(); ++op) {
      const int per_module = (counted[1][op] - counted[0][op]) / 2;
      EXPECT_EQ(per_module, expected[op]) << c.ext << ": calls of kind " << op << " per module";
    }
  }
}

}  // namespace
}  // namespace plix::testing

#include "platform/forwarding_file_system.h"

namespace plix::testing {
namespace {

// The searches a run makes, by pattern.
class SearchLog : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  std::vector<DirEntry> find(std::string_view pattern, uint8_t mask) override {
    patterns.emplace_back(pattern);
    return ForwardingFileSystem::find(pattern, mask);
  }
  size_t searches_in(const std::string& dir) const {
    size_t n = 0;
    for (const std::string& p : patterns) n += dos_upper(p).rfind(dir, 0) == 0 ? 1 : 0;
    return n;
  }
  std::vector<std::string> patterns;
};

// The archiver programs are looked for along PATH only when the run meets
// a file that may be an archive, and then once; the output is the same.
TEST(MainBlock, TheArchiversAreSearchedAtTheFirstFileThatMayBeAnArchive) {
  for (const bool with_other_file : {false, true}) {
    MemoryFileSystem memory;
    ASSERT_EQ(memory.make_dir("BIN"), kDosOk);
    memory.put_file("PLIX.CFG", "MOD x\n");
    memory.put_file("A.MOD", fixtures::build_mod({}));
    memory.put_file("B.MOD", fixtures::build_mod({}));
    if (with_other_file) {
      memory.put_file("C.DAT", std::string(9000, 'x'));
      memory.put_file("D.DAT", std::string(9000, 'y'));
    }
    SearchLog fs(memory);
    RecordingConsole con;
    FakeProcess process;
    process.path = "\\BIN";
    Host host{fs, process, con};
    run_plix(host, {"*.*"});
    EXPECT_EQ(count_of(con.text(), "OK !!"), 2u) << con.text();
    const size_t searched = fs.searches_in("\\BIN");
    if (with_other_file) {
      EXPECT_GT(searched, 0u);
      // Once for the run: a second file that may be an archive asks no more
      // than one alone.
      fs.patterns.clear();
      con.clear();
      run_plix(host, {"C.DAT"});
      EXPECT_EQ(fs.searches_in("\\BIN"), searched) << "one search per run";
    } else {
      EXPECT_EQ(searched, 0u);
    }
  }
}

}  // namespace
}  // namespace plix::testing
