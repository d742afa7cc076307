#include "platform/dos_errors_posix.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <utility>

namespace plix {
namespace {

TEST(PosixDosError, MapsHostErrors) {
  const std::pair<int, int> table[] = {
      {ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4},   {ENFILE, 4},    {EACCES, 5}, {EPERM, 5},
      {EROFS, 5},  {EEXIST, 5},  {EISDIR, 5},   {ENOTEMPTY, 5}, {EBUSY, 5},  {EBADF, 6},
      {ENOMEM, 8}, {EXDEV, 17},  {ENOSPC, 101}, {EIO, 5},       {ELOOP, 5},  {ENAMETOOLONG, 5},
  };
  for (const auto& [host, dos] : table) EXPECT_EQ(dos_error(host), dos) << host;
}

}  // namespace
}  // namespace plix
