#include "gamedata/data_reports.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/kit_core.h"

// The kit's message box may not be part of every program this library links
// into (the builder and some tests have no kit); without it the text goes to
// standard error and the box counts as answered with OK.
extern "C++" int ShowKitMessageBox(const char* textUtf8, const char* captionUtf8, int buttons)
    __attribute__((weak));

namespace {
DataMessageBoxHandler g_boxHandler;
DataExitHandler g_exitHandler;
}  // namespace

int ShowDataMessageBox(const std::string& text, const std::string& caption, int buttons) {
  if (g_boxHandler) return g_boxHandler(text, caption, buttons);
  if (&ShowKitMessageBox != nullptr) return ShowKitMessageBox(text.c_str(), caption.c_str(), buttons);
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  return buttons == KIT_MB_YESNO ? KIT_ID_YES : KIT_ID_OK;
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
