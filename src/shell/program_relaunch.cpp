#include "shell/program_relaunch.h"

#include "gamedata/startup_values.h"
#include "platform/process_relaunch.h"
#include "shell/startup.h"

void RelaunchGame() {
  // The exit code of this run is not seen by anyone: the new run takes over
  // the process and ends it with its own.
  RunExitRoutine(0);
  RelaunchThisProgram(ExeFolder);
}
