#include "platform/stop_signals.h"

#include <signal.h>

#include <atomic>
#include <cstddef>

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr size_t kStopSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];

std::atomic<bool> g_stopSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
// Which stop signals have this program's handler; set before any is installed.
volatile sig_atomic_t g_caught[kStopSignalCount] = {};
// What each caught one did before, for the reset.
struct sigaction g_actionBefore[kStopSignalCount] = {};

sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int number : kStopSignals) sigaddset(&set, number);
  return set;
}

// Only the flag: the frame loop does the rest where it is safe to. A player
// who sends another stop signal, of any of the three kinds (SIGTERM, then
// Ctrl+C on a game that hangs in a message box), means to end the process at
// once: each caught one gets its default action back.
void NoteStopSignal(int) {
  g_stopSignalled.store(true, std::memory_order_relaxed);
  for (size_t i = 0; i < kStopSignalCount; ++i)
    if (g_caught[i]) ::signal(kStopSignals[i], SIG_DFL);
}

void CatchStopSignal(size_t index) {
  const int number = kStopSignals[index];
  struct sigaction old {};
  if (::sigaction(number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  g_actionBefore[index] = old;
  g_caught[index] = 1;
  struct sigaction action {};
  action.sa_handler = &NoteStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  ::sigaction(number, &action, nullptr);
}

}  // namespace

void InstallStopSignals() {
  for (size_t i = 0; i < kStopSignalCount; ++i) CatchStopSignal(i);
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
  // The signal mask survives an exec: a restart hands on the stop signals
  // held back, and with them any that arrived while it started this run.
  LetStopSignalsThrough();
}

bool StopSignalReceived() { return g_stopSignalled.load(std::memory_order_relaxed); }

void HoldStopSignals() {
  const sigset_t set = StopSignalSet();
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
}

void LetStopSignalsThrough() {
  const sigset_t set = StopSignalSet();
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void ResetStopSignals() {
  // Let through first: one still pending meets the handler, not the default action.
  LetStopSignalsThrough();
  for (size_t i = 0; i < kStopSignalCount; ++i) {
    if (!g_caught[i]) continue;
    ::sigaction(kStopSignals[i], &g_actionBefore[i], nullptr);
    g_caught[i] = 0;
  }
  g_stopSignalled.store(false, std::memory_order_relaxed);
}
