#include "core/buffered_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"

namespace plix::testing {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kWindow = WindowReader::kWindow;

Bytes counting_bytes(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return b;
}

struct Step {
  enum Kind { kRead, kSkip, kSeek } kind;
  uint64_t n;  // bytes read or skipped, or the position sought
};

// Small reads, skips and seeks in and out of the window, and reads larger
// than it, give the file's bytes where they stand; a read past the end
// fails.
TEST(WindowReader, GivesTheBytesWhereverItIsMoved) {
  const Bytes file = counting_bytes(3 * kWindow + 123);
  MemoryFileSystem memory;
  ASSERT_TRUE(memory.put_file("MOD.XM", file));
  const std::vector<std::vector<Step>> cases = {
      {{Step::kRead, 4}, {Step::kRead, 259}, {Step::kRead, 40}, {Step::kRead, kWindow}},
      {{Step::kRead, 10}, {Step::kSkip, 5000}, {Step::kRead, 300}, {Step::kSeek, 10}, {Step::kRead, 20}},
      {{Step::kSeek, kWindow - 3}, {Step::kRead, 6}, {Step::kRead, 2 * kWindow}, {Step::kRead, 100}},
      {{Step::kRead, 100}, {Step::kSeek, 50}, {Step::kRead, 100}, {Step::kSkip, 0}, {Step::kRead, kWindow + 1}},
      {{Step::kSeek, file.size() - 10}, {Step::kRead, 10}},
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    Handle h = kNoHandle;
    ASSERT_EQ(memory.open_read("MOD.XM", &h), kDosOk);
    WindowReader in(memory, h, 0);
    uint64_t at = 0;
    for (const Step& step : cases[c]) {
      if (step.kind == Step::kSeek) {
        in.seek(step.n);
        at = step.n;
      } else if (step.kind == Step::kSkip) {
        in.skip(step.n);
        at += step.n;
      } else {
        Bytes got(step.n);
        ASSERT_TRUE(in.read(got.data(), got.size())) << "case " << c << " at " << at;
        EXPECT_EQ(got, Bytes(file.begin() + static_cast<ptrdiff_t>(at), file.begin() + static_cast<ptrdiff_t>(at + step.n)))
            << "case " << c << " at " << at;
        at += step.n;
      }
      EXPECT_EQ(in.tell(), at);
    }
    // Past the end, or across it.
    uint8_t past[10];
    in.seek(file.size());
    EXPECT_FALSE(in.read(past, 1)) << "case " << c;
    in.seek(file.size() - 5);
    EXPECT_FALSE(in.read(past, sizeof past)) << "case " << c;
    memory.close(h);
  }
}

// Headers read one by one cost one call for each window, and a failing
// read fails the read that needs it.
TEST(WindowReader, SmallReadsShareOneCallAndFailuresReachTheReader) {
  MemoryFileSystem memory;
  ASSERT_TRUE(memory.put_file("MOD.XM", counting_bytes(2 * kWindow)));
  FaultyFileSystem fs(memory);
  Handle h = kNoHandle;
  ASSERT_EQ(fs.open_read("MOD.XM", &h), kDosOk);
  WindowReader in(fs, h, 0);
  uint8_t header[40];
  for (size_t i = 0; i < kWindow / sizeof header; ++i) ASSERT_TRUE(in.read(header, sizeof header));
  EXPECT_EQ(fs.calls(FsOp::kRead), 1);
  fs.fail_call(FsOp::kRead, 1, kDosReadFault);
  EXPECT_FALSE(in.read(header, sizeof header));
  fs.close(h);
}

// Small writes reach the file once gathered, in order with large ones; a
// write that fails makes every later write and the flush fail.
TEST(GatheringWriter, WritesEverythingInOrderAndReportsAFailure) {
  MemoryFileSystem memory;
  FaultyFileSystem fs(memory);
  const Bytes big = counting_bytes(3 * GatheringWriter::kGather);
  Bytes expected;
  {
    Handle h = kNoHandle;
    ASSERT_EQ(fs.create("WORK.TMP", &h), kDosOk);
    GatheringWriter out(fs, h);
    for (size_t n : {size_t{4}, size_t{259}, size_t{40}, big.size(), size_t{40}, size_t{4000}, size_t{200}}) {
      ASSERT_TRUE(out.write(big.data(), n));
      expected.insert(expected.end(), big.begin(), big.begin() + static_cast<ptrdiff_t>(n));
    }
    ASSERT_TRUE(out.flush());
    fs.close(h);
  }
  EXPECT_EQ(memory.file("WORK.TMP"), expected);
  EXPECT_LE(fs.calls(FsOp::kWrite), 4);

  Handle h = kNoHandle;
  ASSERT_EQ(fs.create("FULL.TMP", &h), kDosOk);
  GatheringWriter out(fs, h);
  fs.cut_short(FsOp::kWrite, 1, 10);
  EXPECT_TRUE(out.write(big.data(), 100));  // gathered, not written yet
  EXPECT_FALSE(out.flush());
  EXPECT_FALSE(out.write(big.data(), 1));
  EXPECT_FALSE(out.flush());
  fs.close(h);
}

}  // namespace
}  // namespace plix::testing
