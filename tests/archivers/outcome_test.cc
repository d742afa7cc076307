/*
 * Checks how the end of a run is put into codes and words. A fault, with the tool's own code
 * beside it, becomes the program's exit code, and a host errno becomes a fault. The text helpers
 * are checked here too: one makes output printable, the other picks its last lines. No program is
 * run.
 */
#include "archivers/outcome.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "archivers/tool.h"

namespace plix::archivers {
namespace {

// The values all differ, so a fault that picks the wrong field shows up as a wrong number.
constexpr ExitCodes kCodes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};

TEST(ExitCodes, AreTheProgramsOwnForEachFault) {
  const struct {
    Fault fault;
    int tool_code;
    int code;
  } table[] = {
      {Fault::kNone, 0, 0},
      {Fault::kBadParameters, 0, 1},
      {Fault::kCannotOpen, 0, 3},
      {Fault::kToolCode, 42, 42},  // a tool's code passed on
      {Fault::kToolCode, 0, 8},    // never success
      {Fault::kDamaged, 0, 8},
      {Fault::kNoFiles, 0, 9},
      {Fault::kDiskFull, 0, 12},
      {Fault::kWriteError, 0, 13},
      {Fault::kSourcesKept, 0, 16},
      {Fault::kInterrupted, 0, 18},
  };
  for (const auto& row : table) {
    Outcome o;
    o.fault = row.fault;
    o.tool_code = row.tool_code;
    EXPECT_EQ(exit_code(kCodes, o), row.code) << static_cast<int>(row.fault);
  }
}

TEST(ExitCodes, FollowTheHostError) {
  const std::pair<int, Fault> table[] = {
      {ENOSPC, Fault::kDiskFull}, {EDQUOT, Fault::kDiskFull},  {EIO, Fault::kWriteError},
      {ENOMEM, Fault::kNoMemory}, {EACCES, Fault::kHostError}, {EROFS, Fault::kHostError},
  };
  for (const auto& [e, fault] : table) EXPECT_EQ(fault_of_errno(e), fault) << e;
}

TEST(Printable, TurnsControlCodesIntoQuestionMarks) {
  // Escape, delete and the line break each become one question mark; the two UTF-8 bytes at the
  // end pass unchanged.
  EXPECT_EQ(printable("a\x1b[2Jb\x7f\n\xc3\xa9"), "a?[2Jb??\xc3\xa9");
}

TEST(LastLines, AreTheNonEmptyEndOfTheOutput) {
  // A carriage return ends a line too: with a count of 2, "progress 10%" is dropped and the empty
  // lines do not count.
  const struct {
    std::string output;
    size_t count;
    std::vector<std::string> lines;
  } table[] = {
      {"one\ntwo\nthree\n", 2, {"two", "three"}},
      {"progress 10%\rprogress 100%\r\nerror: bad\n\n", 2, {"progress 100%", "error: bad"}},
      {"", 3, {}},
      {"single", 3, {"single"}},
  };
  for (const auto& row : table) EXPECT_EQ(last_lines(row.output, row.count), row.lines) << row.output;
}

}  // namespace
}  // namespace plix::archivers
