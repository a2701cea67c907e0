#include "shell/program_relaunch.h"

#include <cstdlib>

#include "gamedata/startup_values.h"
#include "platform/process_relaunch.h"
#include "platform/session_notices.h"
#include "shell/startup.h"
#include "shell/test_interface.h"

void RelaunchGame() {
  // The exit code of this run is not seen by anyone: the new run takes over
  // the process and ends it with its own.
  RunExitRoutine(0);
  setenv(RESTARTED_RUN_VARIABLE, "1", 1);
  // The new process belongs to the same session: what the player was told
  // (the exit routine's own notices included) is not told again.
  HandOnSessionNotices();
  RelaunchThisProgram(ExeFolder);
}
