// The restart commands' end of the running game: everything the exit routine
// does (pending save files, "Game.ini", fonts, the kit), then the program
// starts again in the game folder with its own arguments, in place of this
// process. A stop that came in the restart's frame (a stop signal, the window
// closed) ends the run instead: the player who stopped the game does not see
// it start again.
#pragma once

// Does not return in the game when it starts again. Returns the exit code
// when a stop ended the run instead, and 1 when a test replaced the exec step
// (SetRelaunchExecForTests) and it returned.
int RelaunchGame();
