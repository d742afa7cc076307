// A stamped work file takes the module's owner and mode: its permission
// bits with the owner's write bit, and its owner and group as far as the
// host lets this process give them. Each returns 0 or a DOS error number.
#pragma once

#include <sys/stat.h>

#include <string>

namespace plix {

// Through the open work file `fd`, whose state is `have`.
int give_owner_and_mode(int fd, const struct stat& have, const struct stat& model);

// The permission bits the work file takes from the model.
mode_t work_mode(const struct stat& model);

// Whether the work file has all take_owner_and_mode() gives it already.
bool owned_as(const struct stat& have, const struct stat& model);

// Through a descriptor opened without following links, so that nothing
// put in the work file's place changes hands.
int take_owner_and_mode(const std::string& work_path, const struct stat& model);

}  // namespace plix
