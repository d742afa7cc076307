#include "support/faulty_file_system.h"

#include <gtest/gtest.h>

#include "platform/file_system_posix.h"
#include "scratch.h"

namespace plix::testing {
namespace {

class FaultyFileSystemTest : public ::testing::Test {
 protected:
  // Statuses of `count` one-byte writes to a fresh file.
  std::vector<int> write_statuses(int count) {
    Handle h = kNoHandle;
    real.remove(dir.path("OUT.BIN"));
    EXPECT_EQ(faulty.create(dir.path("OUT.BIN"), &h), kDosOk);
    std::vector<int> statuses;
    for (int i = 0; i < count; ++i) {
      size_t put = 0;
      statuses.push_back(faulty.write(h, "x", 1, &put));
    }
    faulty.close(h);
    return statuses;
  }

  Scratch dir;
  HostNames names;
  PosixFileSystem real{names};
  FaultyFileSystem faulty{real};
};

TEST_F(FaultyFileSystemTest, FailsTheNthCallCountedFromTheRule) {
  EXPECT_EQ(write_statuses(2), (std::vector<int>{0, 0}));
  faulty.fail_call(FsOp::kWrite, 2, kDosWriteFault);
  EXPECT_EQ(write_statuses(4), (std::vector<int>{0, 101, 0, 0}));
  EXPECT_EQ(faulty.calls(FsOp::kWrite), 6);
  EXPECT_EQ(dir.read("OUT.BIN"), "xxx");  // the failed write wrote nothing
  faulty.fail_from(FsOp::kWrite, 3);
  EXPECT_EQ(write_statuses(5), (std::vector<int>{0, 0, 5, 5, 5}));
  faulty.clear_faults();
  EXPECT_EQ(write_statuses(1), (std::vector<int>{0}));
}

TEST_F(FaultyFileSystemTest, ARuleMayNameTheFileItIsFor) {
  dir.write("a.mod", "aaaa");
  dir.write("b.mod", "bbbb");
  Handle a = kNoHandle, b = kNoHandle;
  // The second read of B.MOD, however many reads of A.MOD come between.
  faulty.fail_call(FsOp::kRead, 2, kDosReadFault, "b.mod");
  ASSERT_EQ(faulty.open_read(dir.path("A.MOD"), &a), kDosOk);
  ASSERT_EQ(faulty.open_read(dir.path("B.MOD"), &b), kDosOk);
  char buf[1];
  size_t got = 0;
  std::vector<int> statuses;
  for (Handle h : {b, a, a, b, a, b}) statuses.push_back(faulty.read(h, buf, 1, &got));
  EXPECT_EQ(statuses, (std::vector<int>{0, 0, 0, 100, 0, 0}));
  faulty.close(a);
  faulty.close(b);
  // A rename is about both its names; a path about its last component.
  faulty.fail_from(FsOp::kRename, 1, kDosAccessDenied, "C.MOD");
  EXPECT_EQ(faulty.rename(dir.path("A.MOD"), dir.path("C.MOD")), kDosAccessDenied);
  EXPECT_EQ(faulty.rename(dir.path("A.MOD"), dir.path("D.MOD")), kDosOk);
  EXPECT_EQ(faulty.rename(dir.path("D.MOD"), dir.path("c.mod")), kDosAccessDenied);
  EXPECT_EQ(faulty.calls(FsOp::kRename), 3);
}

TEST_F(FaultyFileSystemTest, AFailedCallIsNotPassedOn) {
  dir.write("a.txt", "a");
  faulty.fail_call(FsOp::kRename, 1);
  faulty.fail_call(FsOp::kRemove, 1, kDosFileNotFound);
  EXPECT_EQ(faulty.rename(dir.path("A.TXT"), dir.path("B.TXT")), kDosAccessDenied);
  EXPECT_EQ(faulty.remove(dir.path("A.TXT")), kDosFileNotFound);
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.txt"}));
  faulty.fail_call(FsOp::kFind, 1);
  EXPECT_TRUE(faulty.find(dir.path("*.*"), kMaskFiles).empty());
  EXPECT_EQ(faulty.find(dir.path("*.*"), kMaskFiles).size(), 1u);
}

TEST_F(FaultyFileSystemTest, ShortTransfersMoveOnlyThatMuch) {
  Handle h = kNoHandle;
  ASSERT_EQ(faulty.create(dir.path("OUT.BIN"), &h), kDosOk);
  faulty.cut_short(FsOp::kWrite, 1, 3);
  size_t put = 0;
  EXPECT_EQ(faulty.write(h, "abcdef", 6, &put), kDosOk);
  EXPECT_EQ(put, 3u);
  EXPECT_EQ(faulty.write(h, "XY", 2, &put), kDosOk);
  EXPECT_EQ(put, 2u);
  faulty.close(h);
  EXPECT_EQ(dir.read("OUT.BIN"), "abcXY");

  ASSERT_EQ(faulty.open_read(dir.path("OUT.BIN"), &h), kDosOk);
  faulty.cut_short(FsOp::kRead, 2, 1);
  char buf[8];
  size_t got = 0;
  EXPECT_EQ(faulty.read(h, buf, 2, &got), kDosOk);
  EXPECT_EQ(std::string(buf, got), "ab");
  EXPECT_EQ(faulty.read(h, buf, 8, &got), kDosOk);
  EXPECT_EQ(std::string(buf, got), "c");
  faulty.close(h);
}

TEST_F(FaultyFileSystemTest, AFailedCloseStillFreesTheHandle) {
  dir.write("a.txt", "a");
  Handle h = kNoHandle;
  ASSERT_EQ(faulty.open_read(dir.path("A.TXT"), &h), kDosOk);
  faulty.fail_call(FsOp::kClose, 1, kDosInvalidHandle);
  EXPECT_EQ(faulty.close(h), kDosInvalidHandle);
  EXPECT_EQ(real.close(h), kDosInvalidHandle);
}

TEST_F(FaultyFileSystemTest, AFailedOpenGivesNoHandle) {
  dir.write("a.txt", "a");
  const FsOp kinds[] = {FsOp::kOpen, FsOp::kCreate};
  for (FsOp op : kinds) {
    faulty.fail_call(op, 1, kDosTooManyOpenFiles);
    Handle h = 3;
    const int e = op == FsOp::kOpen ? faulty.open_read(dir.path("A.TXT"), &h) : faulty.create(dir.path("A.TXT"), &h);
    EXPECT_EQ(e, kDosTooManyOpenFiles);
    EXPECT_EQ(h, kNoHandle);
    EXPECT_EQ(faulty.calls(op), 1);
  }
  EXPECT_EQ(dir.read("a.txt"), "a");
}

}  // namespace
}  // namespace plix::testing
