// The end of the process, which the end-game command and the error overlay
// ask for from inside a frame: the program's exit routine (installed at
// start-up), then the process ends with its exit code.
#pragma once

// Runs the exit routine, then ends the process with the code it gives.
[[noreturn]] void ExitGame(int code);

// The program's exit routine: releases everything and gives the exit code.
using ExitRoutine = int (*)(int code);
void SetExitRoutine(ExitRoutine routine);
ExitRoutine GetExitRoutine();
