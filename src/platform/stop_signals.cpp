#include "platform/stop_signals.h"

#include <signal.h>

#include <atomic>

namespace {

std::atomic<bool> g_stopSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// Only the flag: the frame loop does the rest where it is safe to.
void NoteStopSignal(int) { g_stopSignalled.store(true, std::memory_order_relaxed); }

void CatchStopSignal(int number) {
  struct sigaction old {};
  if (::sigaction(number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = &NoteStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  ::sigaction(number, &action, nullptr);
}

}  // namespace

void InstallStopSignals() {
  for (int number : {SIGTERM, SIGINT, SIGHUP}) CatchStopSignal(number);
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
}

bool StopSignalReceived() { return g_stopSignalled.load(std::memory_order_relaxed); }
