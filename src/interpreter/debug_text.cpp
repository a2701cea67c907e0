/*
 * Holds the debug window's state as plain globals, while the log text itself lives in
 * GameErrorContext.
 */
#include "interpreter/debug_text.h"

#include "gamedata/basic_data.h"
#include "gamedata/error_report.h"
#include "gamedata/text_codec.h"

bool DebugWindowOpen = false;
bool DebugLogChanged = false;
std::set<int32_t> WatchedVariables;
std::set<int32_t> WatchedPictures;

void AppendDebugLogEntry(const std::string& utf8) {
  GameErrorContext.debugLog += ConvertUtf8ToLocale(CurrentLocaleName(), utf8) + "\r\n";
  DebugLogChanged = true;
}

// Text already in the log stays; only its changed mark is dropped.
void ResetDebugText() {
  DebugWindowOpen = false;
  DebugLogChanged = false;
  WatchedVariables.clear();
  WatchedPictures.clear();
}
