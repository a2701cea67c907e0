// The restart commands' end of the running game: everything the exit routine
// does (pending save files, "Game.ini", fonts, the kit), then the program
// starts again in the game folder with its own arguments, in place of this
// process.
#pragma once

// Does not return in the game; returns only when a test replaced the exec
// step (SetRelaunchExecForTests).
void RelaunchGame();
