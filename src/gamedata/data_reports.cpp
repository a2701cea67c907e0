/*
 * Puts up message boxes, ends the process and fills in message templates for the game-data code. A
 * box or an exit request goes to its installed handler and reaches the platform only when none is
 * set. Both handlers are plain globals without a lock.
 */
#include "gamedata/data_reports.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/kit_core.h"

namespace {
DataMessageBoxHandler g_boxHandler;
DataExitHandler g_exitHandler;
}  // namespace

int ShowDataMessageBox(const std::string& text, const std::string& caption, int buttons) {
  if (g_boxHandler) return g_boxHandler(text, caption, buttons);
  return ShowKitMessageBox(text.c_str(), caption.c_str(), buttons);
}

void SetDataMessageBoxHandler(DataMessageBoxHandler handler) { g_boxHandler = std::move(handler); }

void ExitForDamagedData(int code) {
  if (g_exitHandler) {
    g_exitHandler(code);
    return;
  }
  std::fflush(nullptr);
  std::exit(code);
}

void SetDataExitHandler(DataExitHandler handler) { g_exitHandler = std::move(handler); }
bool DataExitHandlerSet() { return static_cast<bool>(g_exitHandler); }

std::string FormatMessageText(std::string_view format, std::initializer_list<std::string_view> args) {
  std::vector<std::string_view> list(args);
  size_t next = 0;
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      char c = format[i + 1];
      if (c == '%') {
        out.push_back('%');
        ++i;
        continue;
      }
      // Argument text is appended without being scanned again, so a percent sign in it survives.
      // An unknown pair such as %x is copied and takes no argument.
      if (c == 's' || c == 'd') {
        if (next < list.size()) out.append(list[next]);
        ++next;
        ++i;
        continue;
      }
    }
    out.push_back(format[i]);
  }
  return out;
}
