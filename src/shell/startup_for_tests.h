// The program never calls this: the program-reset test compares start-up's state with program load.
#pragma once

// Whether a start is under way that has not read "Game.ini" yet (a failed
// start leaves it so until its exit routine).
bool StartUpSettingsNotYetRead();
