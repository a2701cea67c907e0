#include "shell/program_relaunch.h"

#include <cstdlib>

#include "gamedata/startup_values.h"
#include "platform/kit.h"
#include "platform/process_relaunch.h"
#include "platform/session_notices.h"
#include "platform/stop_signals.h"
#include "shell/startup.h"
#include "shell/test_interface.h"

int RelaunchGame() {
  RunRelaunchArrivalHook();
  // From here a stop signal is held back: one that came before is seen
  // below, one that comes later reaches the new run, which lets it through
  // once its handlers are in. None falls between the two.
  HoldStopSignals();
  // The pump also takes a window close still queued, and reports a stop
  // signal or a close of this frame.
  const bool stopped = PumpWindowMessages() != 0;
  // The exit code of a restarted run is not seen by anyone: the new run
  // takes over the process and ends it with its own.
  const int code = RunExitRoutine(0);
  if (stopped) {
    LetStopSignalsThrough();
    return code;
  }
  setenv(RESTARTED_RUN_VARIABLE, "1", 1);
  // The new process belongs to the same session: what the player was told
  // (the exit routine's own notices included) is not told again.
  HandOnSessionNotices();
  RelaunchThisProgram(ExeFolder);
  LetStopSignalsThrough();
  return 1;
}
