#include "platform/file_owner_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_errors_posix.h"
#include "platform/file_system.h"

namespace plix {

namespace {

// Whether the file now has the model's owner and group. The owner goes
// where the host lets this process give a file away (as root), else the
// group alone where the process's user belongs to it.
bool give_owner_and_group(int fd, const struct stat& have, const struct stat& model) {
  if (have.st_uid == model.st_uid && have.st_gid == model.st_gid) return true;
  if (::fchown(fd, model.st_uid, model.st_gid) == 0) return true;
  if (have.st_gid != model.st_gid && ::fchown(fd, static_cast<uid_t>(-1), model.st_gid) != 0) return false;
  return have.st_uid == model.st_uid;
}

}  // namespace

// The model's, writable by the owner.
mode_t work_mode(const struct stat& model) { return (model.st_mode & 0777) | S_IWUSR; }

bool owned_as(const struct stat& have, const struct stat& model) {
  return S_ISREG(have.st_mode) && have.st_uid == model.st_uid && have.st_gid == model.st_gid &&
         (have.st_mode & 07777) == work_mode(model);
}

int give_owner_and_mode(int fd, const struct stat& have, const struct stat& model) {
  if (!S_ISREG(have.st_mode)) return kDosAccessDenied;
  give_owner_and_group(fd, have, model);  // what the host refuses is no failure
  // After the owner: a change of owner may clear mode bits.
  return ::fchmod(fd, work_mode(model)) != 0 ? dos_error(errno) : kDosOk;
}

int take_owner_and_mode(const std::string& work_path, const struct stat& model) {
  const int fd = ::open(work_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return dos_error(errno);
  struct stat st;
  const int error = ::fstat(fd, &st) != 0 ? dos_error(errno) : give_owner_and_mode(fd, st, model);
  ::close(fd);
  return error;
}

}  // namespace plix
