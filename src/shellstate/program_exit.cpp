/*
 * Both functions end a run by throwing, so destructors run.
 */
#include "shellstate/program_exit.h"

void ExitGame(int code) { throw ProgramEndRequest{code, false}; }

void ExitAndRelaunchGame() { throw ProgramEndRequest{0, true}; }
