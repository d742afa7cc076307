// The main block in-process: what several operands share and what each has
// of its own.
#include "run/main_block.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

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

}  // namespace
}  // namespace plix::testing
