// Runs part of a test as another user: a forked child takes the user's ids
// before the part runs, so that files of other owners can be met as a user
// meets them. Only root can become another user; tests skip otherwise.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

namespace plix::testing {

// Ids no account on a test machine is expected to have.
inline constexpr uid_t kRunnerUid = 12345;
inline constexpr gid_t kRunnerGid = 12345;
inline constexpr uid_t kOtherUid = 12346;
inline constexpr gid_t kOtherGid = 12346;
inline constexpr gid_t kSharedGid = 12347;  // a group the runner belongs to

struct UserIds {
  uid_t uid = kRunnerUid;
  gid_t gid = kRunnerGid;
  std::vector<gid_t> groups{kSharedGid};  // supplementary groups
};

inline bool may_become_other_users() { return ::geteuid() == 0; }

struct ChildRun {
  int status = -1;  // the part's result, or -1 when the child did not get to end it
  std::string out;  // what the part handed back
};

// Runs `part` in a child process as `user`; the part returns its result
// (0 to 124) and may append text for the parent to `out`.
inline ChildRun run_as(const UserIds& user, const std::function<int(std::string* out)>& part) {
  constexpr int kNotBecome = 125;
  ChildRun run;
  int fds[2];
  if (::pipe(fds) != 0) return run;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return run;
  }
  if (pid == 0) {
    ::close(fds[0]);
    int status = kNotBecome;
    if (::setgroups(user.groups.size(), user.groups.data()) == 0 && ::setgid(user.gid) == 0 &&
        ::setuid(user.uid) == 0) {
      std::string out;
      status = part(&out);
      for (size_t done = 0; done < out.size();) {
        const ssize_t w = ::write(fds[1], out.data() + done, out.size() - done);
        if (w <= 0 && errno != EINTR) break;
        if (w > 0) done += static_cast<size_t>(w);
      }
    }
    ::_exit(status);
  }
  ::close(fds[1]);
  char buf[4096];
  for (ssize_t r; (r = ::read(fds[0], buf, sizeof buf)) != 0;) {
    if (r > 0) {
      run.out.append(buf, static_cast<size_t>(r));
    } else if (errno != EINTR) {
      break;
    }
  }
  ::close(fds[0]);
  int wstatus = 0;
  pid_t ended = 0;
  do {
    ended = ::waitpid(pid, &wstatus, 0);
  } while (ended < 0 && errno == EINTR);
  if (ended == pid && WIFEXITED(wstatus) && WEXITSTATUS(wstatus) != kNotBecome) run.status = WEXITSTATUS(wstatus);
  return run;
}

}  // namespace plix::testing
