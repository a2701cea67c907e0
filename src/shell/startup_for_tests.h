// The program never calls these from outside start-up: tests run the main loop with a frame routine of their own
// and compare start-up's state with program load.
#pragma once

#include "shell/game_scene.h"

// The main loop: title point, then frames until the game returns to the title
// (the title point again) or ends. False when a title point failed.
bool RunMainLoop(Game_Scene& scene);

// Whether a start is under way that has not read "Game.ini" yet (a failed
// start leaves it so until its exit routine).
bool StartUpSettingsNotYetRead();
