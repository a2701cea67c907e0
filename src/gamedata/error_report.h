// How every layer reports an error in game data or scripts. The report itself
// (the overlay drawn over the game, the error log, the wait for the player) is
// the program's; it installs itself here at start-up. Until it has, a report
// goes to standard error, so no report is ever lost silently.
#pragma once

#include <string>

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
// writes pending save files first.
void ShowErrorOverlay(int flushSaves, std::string line1, std::string line2, std::string line3);

// The location of the running command: "処理地点:【" with the map event, the
// common event, the line and, for a called interpreter, the call chain.
void FormatErrorLocation(std::string& out);
// The same, returned.
std::string ErrorLocation();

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

// The program's side of a report, installed at start-up.
struct ErrorReportHooks {
  void (*show)(int flushSaves, std::string line1, std::string line2, std::string line3) = nullptr;
  void (*formatLocation)(std::string& out) = nullptr;
};
extern ErrorReportHooks InstalledErrorReportHooks;
