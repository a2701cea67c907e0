// Start-up and exit of the runtime, and the process-wide values they set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/startup_values.h"
#include "platform/kit.h"
#include "shell/game_scene.h"
#include "shellstate/program_exit.h"

// The command line split at white space into at most 50 tokens of up to 255 bytes.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
// Keeps the command line and reads "Test_Of_Main" and "-f FOLDER" from its
// first 40 tokens, stopping at the first empty one.
void ParseCommandLine(const std::string& commandLine);

// The whole run and its one exit path, whichever way the run ends (see
// shellstate/program_exit.h); returns the process's exit code. A restart
// starts the program again in place of this process.
int RunProgram(const std::string& commandLine);
// Start-up, then title point and main loop until the game ends: 0 after the
// main loop ended, -1 after a start-up failure (already reported). A run that
// ends from inside a frame or a load leaves by ProgramEndRequest.
int RunGame(const std::string& commandLine);
// The exit path without the end of the process: pending saves, the release of
// everything in a fixed order, the requested headless outputs; returns the
// exit code: `code`, or 1 when an output of the run cannot be written.
int RunExitRoutine(int code);

// The main loop: title point, then frames until the game returns to the title
// (the title point again) or ends. False when a title point failed.
bool RunMainLoop(Game_Scene& scene);

// The title point: fresh game state, game state 1. False when the common
// events cannot be read (the run must end).
bool EnterTitlePoint(Game_Scene& scene);

