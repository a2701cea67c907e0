// How the game-data layer tells the player about files it cannot use: message
// boxes (shown even before the window exists) and the process exit after a
// damaged file. Both can be replaced so that tests can watch them.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

// Shows a message box through the platform kit; buttons and result as in
// platform/kit_core.h.
int ShowDataMessageBox(const std::string& text, const std::string& caption, int buttons);

using DataMessageBoxHandler = std::function<int(const std::string& text, const std::string& caption, int buttons)>;
// Null restores the platform's message box.
void SetDataMessageBoxHandler(DataMessageBoxHandler handler);

// Ends the program after a damaged data file. The program's handler unwinds
// to its top (it never ends the process from inside a load); a test's handler
// may return, and the reader then fails its load.
void ExitForDamagedData(int code);
using DataExitHandler = std::function<void(int code)>;
// Null restores the process exit (tools that read data files).
void SetDataExitHandler(DataExitHandler handler);
bool DataExitHandlerSet();

// Fills the conversions of a message template in order: "%s" and "%d" each take
// the next argument as it stands, "%%" gives "%". Missing arguments are empty.
std::string FormatMessageText(std::string_view format, std::initializer_list<std::string_view> args);
