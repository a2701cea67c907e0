// The in-game report of errors in game data and scripts: drawn over the
// current picture, written to "Game_ErrorLog.txt" and to the debug log; the
// game goes on after the player has acknowledged it. Every layer reports
// through gamedata/error_report.h, which start-up points here.
#pragma once

#include <string>

#include "gamedata/error_report.h"
#include "shellstate/interpreter_link.h"

// The report itself (what ShowErrorOverlay does once start-up has installed
// it). Dropped while a reset is in progress or the game state is 0 or less,
// except during start-up and the title point, when reports go to the error
// log, standard error and a message box. Headless runs write every report to
// standard error, dropped ones included.
void RunErrorOverlay(int flushSaves, std::string line1, std::string line2, std::string line3);

// The location of the running interpreter, with its call chain (what
// FormatErrorLocation does once start-up has installed it).
void FormatRunningLocation(std::string& out);

// The chain of calls through `interpreter`: upward to the outermost caller
// (" <- " between items) or downward from it to the innermost call (" -> ").
// Empty when the interpreter is gone.
void FormatCallChain(std::string& out, InterpreterRef interpreter, bool upward);

// The font of the overlay's text.
void SetErrorFont();

// While on, reports are those of the loaders of start-up and the title point:
// they are kept even though the game state is not yet 1.
void SetLoaderReportPhase(bool on);

// Back to the state of program load (tests).
void ResetErrorOverlay();
