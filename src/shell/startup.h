// Start-up and exit of the runtime, and the process-wide values they set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/startup_values.h"
#include "platform/kit.h"
#include "shell/game_scene.h"
#include "shellstate/program_exit.h"

// What the game's own arguments ask of the runtime.
struct GameOptions {
  bool testPlay = false;     // "Test_Of_Main"
  std::string dataFolder;    // the FOLDER of the last "-f FOLDER" with a folder, "" when none
  bool debugWindow = false;  // "Use_Debug_Window"
};

// Reads the game's arguments as the shell handed them over, one option or
// value each: a value may hold spaces, quotes or any other byte, a folder
// after "-f" is taken whole even when it starts with '-' or is itself one of
// the words. Only the first 40 arguments that are not empty are examined; an
// empty argument is none of the words, and "-f" followed by an empty one
// names no folder.
GameOptions ReadGameOptions(const std::vector<std::string>& arguments);

// Keeps the arguments as the command line's text (joined by single spaces)
// and sets test play and the data folder from them.
void ParseCommandLine(const std::vector<std::string>& arguments);

// The whole run and its one exit path, whichever way the run ends (see
// shellstate/program_exit.h); returns the process's exit code. A restart
// starts the program again in place of this process.
int RunProgram(const std::vector<std::string>& gameArguments);
// Start-up, then title point and main loop until the game ends: 0 after the
// main loop ended, -1 after a start-up failure (already reported). A run that
// ends from inside a frame or a load leaves by ProgramEndRequest.
int RunGame(const std::vector<std::string>& gameArguments);
// The exit path without the end of the process: pending saves, the release of
// everything in a fixed order, the requested headless outputs; returns the
// exit code: `code`, or 1 when an output of the run cannot be written.
int RunExitRoutine(int code);

// The main loop: title point, then frames until the game returns to the title
// (the title point again) or ends. False when a title point failed.
bool RunMainLoop(Game_Scene& scene);

// Forgets a start that failed before it read "Game.ini" (a fresh process).
void ResetStartUpState();
// Unregisters the game's own fonts and closes the descriptors they were
// registered by (the exit, and the reset before the kit's).
void UnregisterGameFonts();

// The title point: fresh game state, game state 1. False when the common
// events cannot be read (the run must end).
bool EnterTitlePoint(Game_Scene& scene);

