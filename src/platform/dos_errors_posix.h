// The DOS error number for each failure the host reports.
#pragma once

namespace plix {

// The DOS error number for a host errno.
int dos_error(int host_errno);

}  // namespace plix
