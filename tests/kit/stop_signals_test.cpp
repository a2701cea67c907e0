// The stop signals: the first asks the run to end; the next, of whichever
// kind, ends the process at once; one ignored from the start stays ignored.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include "platform/stop_signals.h"

namespace {

// In the death test's own process: the first signal is only noted (exit code
// 3 if it ended the process or went unnoted), the second must end it.
void SendTwoStopSignals(int first, int second) {
  InstallStopSignals();
  ::raise(first);
  if (!StopSignalReceived()) ::_exit(3);
  ::raise(second);
  ::_exit(0);
}

TEST(StopSignals, ASecondStopSignalOfAnyKindEndsTheProcess) {
  const struct {
    int first;
    int second;
  } cases[] = {{SIGTERM, SIGTERM}, {SIGTERM, SIGINT}, {SIGINT, SIGHUP}, {SIGHUP, SIGTERM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "signal " << c.first << " then " << c.second);
    EXPECT_EXIT(SendTwoStopSignals(c.first, c.second), ::testing::KilledBySignal(c.second), "");
  }
}

// Under nohup SIGHUP is ignored; a SIGTERM before it does not undo that.
TEST(StopSignals, ASignalIgnoredFromTheStartStaysIgnored) {
  const auto run = [] {
    ::signal(SIGHUP, SIG_IGN);
    SendTwoStopSignals(SIGTERM, SIGHUP);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
