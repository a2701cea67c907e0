// A game that restarts itself (extended operation 14) while the player stops
// it: a stop signal or a window close in the restart's own frame ends the
// run; one that comes while the new program is being started is held for it.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "platform/kit_state.h"
#include "platform/process_relaunch.h"
#include "platform/stop_signals.h"
#include "shell/game_reset.h"
#include "shell/startup.h"
#include "support/game_harness.h"
#include "support/temp_folder.h"

namespace {

using script::Command;

constexpr int32_t kExtendedOperation = 10001, kRestartOperation = 14;

// Whether the exec step ran, and whether a stop had been seen by then.
struct RelaunchSeen {
  bool execRan = false;
  bool stopSeenAtExec = false;
};
RelaunchSeen g_relaunchSeen;

void RecordExec(const std::vector<std::string>&, const std::string&) {
  g_relaunchSeen.execRan = true;
  g_relaunchSeen.stopSeenAtExec = StopSignalReceived();
}

class StopInRestartFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshProgramForStartUp(30);
    // The game restarts itself in its first frame.
    BuildGameFolder(script::Game({script::AutoStartOnce({Command(kExtendedOperation, {kRestartOperation})})}),
                    game_.path());
    InstallStopSignals();
    g_relaunchSeen = RelaunchSeen{};
    SetRelaunchExecForTests(&RecordExec);
  }
  void TearDown() override {
    ResetProgramState();
    // What the restart left for the new process is not this test program's.
    ::unsetenv("VESK_RESTARTED_RUN");
    ::unsetenv("VESK_NOTICES_SAID");
  }
  int RunTheGame() {
    ScopedCurrentFolder here(game_.path());
    ::testing::internal::CaptureStderr();
    const int code = RunProgram({});
    ::testing::internal::GetCapturedStderr();
    return code;
  }
  TempFolder game_;
};

TEST_F(StopInRestartFrame, AStopInThatFrameEndsTheRunInsteadOfTheRestart) {
  const struct {
    const char* what;
    RelaunchArrivalHook stop;
  } cases[] = {
      {"SIGTERM", [] { ::raise(SIGTERM); }},
      {"SIGINT", [] { ::raise(SIGINT); }},
      {"the window closed", [] { kit::S().quit = true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    SetRelaunchArrivalHookForTests(c.stop);
    EXPECT_EQ(RunTheGame(), 0);
    EXPECT_FALSE(g_relaunchSeen.execRan);
  }
}

TEST_F(StopInRestartFrame, WithoutAStopTheGameStartsAgain) {
  EXPECT_EQ(RunTheGame(), 1);  // only the test's exec step returns
  EXPECT_TRUE(g_relaunchSeen.execRan);
  EXPECT_FALSE(g_relaunchSeen.stopSeenAtExec);
}

TEST_F(StopInRestartFrame, AStopDuringTheStartIsHeldForTheNewRun) {
  SetRelaunchExecForTests([](const std::vector<std::string>& arguments, const std::string& folder) {
    ::raise(SIGTERM);  // held: this process would be gone in the real exec
    RecordExec(arguments, folder);
  });
  EXPECT_EQ(RunTheGame(), 1);
  EXPECT_TRUE(g_relaunchSeen.execRan);
  EXPECT_FALSE(g_relaunchSeen.stopSeenAtExec);
  // The new run inherits the held signal; its handlers take it when they are in.
  ResetStopSignals();
  HoldStopSignals();
  ::raise(SIGTERM);
  EXPECT_FALSE(StopSignalReceived());
  InstallStopSignals();
  EXPECT_TRUE(StopSignalReceived());
}

}  // namespace
