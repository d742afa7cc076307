#include "platform/interruption.h"

#include <csignal>

namespace plix {

namespace {
volatile std::sig_atomic_t g_stop_signal = 0;
}  // namespace

int stop_requested() { return g_stop_signal; }

void request_stop(int signal) {
  // The first request counts.
  if (g_stop_signal == 0) g_stop_signal = signal;
}

void clear_stop_request() { g_stop_signal = 0; }

}  // namespace plix
