// Start-up and exit of the runtime, and the process-wide values they set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "shell/game_scene.h"

extern std::string CommandLineText;   // the whole command line, kept for a relaunch
extern int TestPlayMode;              // 1 with "Test_Of_Main"
extern std::string DataFolder;        // relative to ExeFolder, ends in "/"
extern std::string ExeFolder;         // the game folder (current directory at start), "/" separators, ends in "/"
extern std::string BasePath;          // ExeFolder + DataFolder
extern std::string ArchiveExtension;  // with its dot
extern int TestPlayDebugFlags;
extern int ChipSize;
extern int WindowScale;
extern int ScreenPixelWidth;
extern int ScreenPixelHeight;
extern int FramesPerTick;
extern int MidiAvailable;
extern int MainWindowMaximised;
extern KitRect StartMonitorRect;
extern std::string StartClipboardText;
extern std::vector<std::string> PreloadedArchives;
extern std::vector<std::string> PrivateFontFiles;
extern int ResetHistory;

// The command line split at white space into at most 50 tokens of up to 255 bytes.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
// Keeps the command line and reads "Test_Of_Main" and "-f FOLDER" from its
// first 40 tokens, stopping at the first empty one.
void ParseCommandLine(const std::string& commandLine);

// Start-up, then title point and main loop until the game ends: 0 after the
// main loop ended, -1 after a start-up failure (already reported).
int RunGame(const std::string& commandLine);
// The exit routine without the end of the process; returns the exit code:
// `code`, or 1 when the screenshot of the run cannot be written.
int RunExitRoutine(int code);
// The exit routine, then the end of the process with its exit code.
[[noreturn]] void ExitGame(int code);

// The main loop: title point, then frames until the game returns to the title
// (the title point again) or ends. False when a title point failed.
bool RunMainLoop(Game_Scene& scene);

// The title point: fresh game state, game state 1. False when the common
// events cannot be read (the run must end).
bool EnterTitlePoint(Game_Scene& scene);

// Puts every value above back to its program-load default (tests).
void ResetStartupGlobals();
