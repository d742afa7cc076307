// A request to stop the run, from a signal (Ctrl-C, SIGTERM, SIGHUP). The
// signal only leaves its number here; the run looks at it where it can
// stop without leaving a file half done.
#pragma once

namespace plix {

// The signal that asked the run to stop, or 0.
int stop_requested();
// Safe to call from a signal handler.
void request_stop(int signal);
void clear_stop_request();

// The exit level of a run that stopped for `signal`, as shells report it.
inline int stop_level(int signal) { return 128 + signal; }

}  // namespace plix
