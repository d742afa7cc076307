#include "platform/dos_errors_posix.h"

#include <cerrno>

#include "platform/file_system.h"

namespace plix {

int dos_error(int host_errno) {
  switch (host_errno) {
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EBADF:
      return kDosInvalidHandle;
    case ENOMEM:
      return kDosNotEnoughMemory;
    case EXDEV:
      return kDosNotSameDevice;
    case ENOSPC:
      return kDosWriteFault;
    default:  // EACCES, EPERM, EROFS, EEXIST, EISDIR, ENOTEMPTY, EBUSY and the rest
      return kDosAccessDenied;
  }
}

}  // namespace plix
