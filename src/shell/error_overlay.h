// In-game reports of errors in game data and scripts: shown over the current
// picture, written to "Game_ErrorLog.txt" and to the debug log; the game goes
// on after the player has acknowledged them.
#pragma once

#include <string>

class Game_Interpreter;

// Where the running command is, and the logs of the reports.
struct Game_ErrorContext {
  int mapEventId = -1;     // of the running command, -1 none
  int commonEventId = -1;  // -1 none
  int line = 0;
  std::string debugLog;       // in the game's code page; shown by the debug window
  std::string lastErrorText;  // UTF-8: the three lines of the last report joined with "\n"
};

extern Game_ErrorContext GameErrorContext;

// Shows a three-line report (UTF-8) over the current picture, appends it to
// "Game_ErrorLog.txt" and the debug log, and waits for the player. `flushSaves`
// writes pending save files first. Dropped while a reset is in progress or the
// game state is 0 or less, except during start-up and the title point, when
// reports go to the error log, standard error and a message box. Headless runs
// write every report to standard error, dropped ones included.
void ShowErrorOverlay(int flushSaves, std::string line1, std::string line2, std::string line3);

// The location of the running command: "処理地点:【" with the map event, the
// common event, the line and, for a called interpreter, the call chain.
void FormatErrorLocation(std::string& out);
// The same, returned.
std::string ErrorLocation();
// The chain of calls through `interpreter`: upward to the outermost caller
// (" <- " between items) or downward from it to the innermost call (" -> ").
void FormatCallChain(std::string& out, const Game_Interpreter* interpreter, bool upward);

// Reports `line1` with the location of the running command as its second line
// (and an empty third), or `line1` and `line2` with the location as the third;
// pending save files are written first.
void ReportAtLocation(std::string line1);
void ReportAtLocation(std::string line1, std::string line2);

// " -->[MapEv%d/ｺﾓﾝ%d/%d行]": the location of the error context, as the debug
// log ends its entries.
std::string DebugLocationSuffix();

// A printf-style line of a report or of the debug log, cut to 1023 bytes.
std::string FormatReportLine(const char* format, ...);
// The same for lines that carry texts of the game, cut to 2047 bytes.
std::string FormatLongReportLine(const char* format, ...);

// The font of the overlay's text.
void SetErrorFont();

// While on, reports are those of the loaders of start-up and the title point:
// they are kept even though the game state is not yet 1.
void SetLoaderReportPhase(bool on);

// Headless runs acknowledge each report as soon as it has been drawn once.
// -1 (default): so in headless runs only; 0: always wait for the player; 1: never wait.
void SetErrorOverlayAutoAcknowledge(int mode);

// Back to the state of program load (tests).
void ResetErrorOverlay();
