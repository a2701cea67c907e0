// The test-play debug window: a small window beside the game that shows the
// end of the debug log and saves the whole log to "DebugLog.txt". It is drawn
// in memory and shown through the kit's side window, so headless runs and
// tests read its pixels.
#pragma once

#include <string>

// The window's client size and its save button.
constexpr int DEBUG_WINDOW_WIDTH = 480;
constexpr int DEBUG_WINDOW_HEIGHT = 320;
constexpr int DEBUG_WINDOW_BUTTON_LEFT = 380, DEBUG_WINDOW_BUTTON_TOP = 290;
constexpr int DEBUG_WINDOW_BUTTON_RIGHT = 472, DEBUG_WINDOW_BUTTON_BOTTOM = 314;
// The window shows this many characters from the end of the log.
constexpr size_t DEBUG_WINDOW_SHOWN_CHARACTERS = 2000;
// The log keeps its newest bytes up to this size, cut at a line start.
constexpr size_t DEBUG_LOG_MAX_BYTES = 16u * 1024u * 1024u;

bool DebugWindowIsOpen();
// The window's close button.
void OnDebugWindowClose();
// Writes the log to "DebugLog.txt" in the game folder, opens it with the
// desktop's program and says so in the error overlay.
void SaveDebugLog();
// The text the window shows (UTF-8): the last characters of the log.
std::string DebugWindowText();
// Drops the oldest lines of the log above DEBUG_LOG_MAX_BYTES.
void TrimDebugLog(std::string& log);
// Closed, nothing pending (a fresh process).
void ResetDebugWindow();
