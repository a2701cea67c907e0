// The file, restart and extended operations. A restart ends the running
// game and starts the program again; that belongs to the program, which
// installs it here at start-up.
#pragma once

// Called after pending save files are written; does not return in the game.
using RelaunchRoutine = void (*)();
void SetRelaunchRoutine(RelaunchRoutine routine);
RelaunchRoutine GetRelaunchRoutine();
