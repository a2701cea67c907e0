// The interpreter's side of the test-play debug window: the watched variables
// and pictures, and the debug log entries of debug texts and watched writes.
#pragma once

#include <cstdint>
#include <set>
#include <string>

// True while the debug window is open; the system keys switch it. Debug
// texts and the watch trace are logged only then.
extern bool DebugWindowOpen;
// Set whenever the debug log text changed; the debug window clears it when it refreshes.
extern bool DebugLogChanged;
// Absolute variable IDs whose writes are traced ("ValWatch:").
extern std::set<int32_t> WatchedVariables;
// Picture numbers whose changes the picture commands log ("PictureWatch:").
extern std::set<int32_t> WatchedPictures;

// Appends one entry (UTF-8) to the debug log in the game's code page,
// followed by "\r\n", and marks the log changed.
void AppendDebugLogEntry(const std::string& utf8);

// Both watch sets emptied, the window closed (tests).
void ResetDebugText();
