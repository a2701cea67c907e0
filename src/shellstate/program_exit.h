// The end of a run. The end-game command, a damaged-data message, a map that
// cannot be set up and a restart end the run from deep inside a frame or a
// load; they do not end the process there. They throw ProgramEndRequest, which
// unwinds to the program's top, where every way of ending meets the frame
// loop's own end (a closed window, a stop signal, the frame limit) and the
// failed start: one exit path, which releases the game state in a fixed order
// before the process's own teardown.
#pragma once

// The exit code of a run that a damaged or missing data file ended, so that a
// script or a person running the game can tell that it failed.
constexpr int EXIT_CODE_DAMAGED_DATA = 1;

struct ProgramEndRequest {
  int code = 0;
  // The program starts again in place of this process once the exit path ran.
  bool relaunch = false;
};

// Ends the run with `code`: throws ProgramEndRequest{code}.
[[noreturn]] void ExitGame(int code);
// Ends the run and starts the program again.
[[noreturn]] void ExitAndRelaunchGame();
