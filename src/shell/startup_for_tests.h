// The program never calls this from outside start-up: tests run the main loop with a frame routine of their own.
#pragma once

#include "shell/game_scene.h"

// The main loop: title point, then frames until the game returns to the title
// (the title point again) or ends. False when a title point failed.
bool RunMainLoop(Game_Scene& scene);
