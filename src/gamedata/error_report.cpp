/*
 * Builds the lines of an error report from the running command's position and passes them to the
 * installed hooks, or to standard error. ReportAtLocation gets its location line through
 * ErrorLocation and FormatErrorLocation, which read the shared GameErrorContext, so the context
 * must be current before a report is made. The two hooks are tested separately, so either may be
 * installed alone.
 */
#include "gamedata/error_report.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <utility>

#include "messages/messages.h"

Game_ErrorContext GameErrorContext;
ErrorReportHooks InstalledErrorReportHooks;

namespace {

template <size_t Capacity>
std::string FormatInto(const char* format, va_list args) {
  char buffer[Capacity];
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (n < 0) return {};
  // vsnprintf returns the length the whole text needs, not what it stored: for 1500 bytes in a
  // 1024-byte buffer, 1023 are kept.
  return std::string(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

}  // namespace


void ShowErrorOverlay(int flushSaves, std::string l1, std::string l2, std::string l3) {
  if (InstalledErrorReportHooks.show) return InstalledErrorReportHooks.show(flushSaves, std::move(l1), std::move(l2), std::move(l3));
  // No program to show it yet: it goes to standard error as every report of
  // an unattended run does.
  std::fprintf(stderr, "error: %s\n%s\n%s\n--------------------\n", l1.c_str(), l2.c_str(), l3.c_str());
}

void FormatErrorLocation(std::string& out) {
  if (InstalledErrorReportHooks.formatLocation) return InstalledErrorReportHooks.formatLocation(out);
  out = TranslateText("処理地点:【");
  if (GameErrorContext.mapEventId != -1) out += FormatReportLine(TranslateText("マップEv %d "), GameErrorContext.mapEventId);
  if (GameErrorContext.commonEventId != -1)
    out += FormatReportLine(TranslateText("コモンEv %d "), GameErrorContext.commonEventId);
  out += FormatReportLine(TranslateText("行 %d 】"), GameErrorContext.line);
}

std::string ErrorLocation() {
  std::string location;
  FormatErrorLocation(location);
  return location;
}

void ReportAtLocation(std::string line1) { ShowErrorOverlay(1, std::move(line1), ErrorLocation(), ""); }

void ReportAtLocation(std::string line1, std::string line2) {
  ShowErrorOverlay(1, std::move(line1), std::move(line2), ErrorLocation());
}

std::string DebugLocationSuffix() {
  const Game_ErrorContext& c = GameErrorContext;
  std::string s = " -->[";
  if (c.mapEventId != -1) s += FormatReportLine("MapEv%d/", c.mapEventId);
  if (c.commonEventId != -1) s += FormatReportLine(TranslateText("ｺﾓﾝ%d/"), c.commonEventId);
  s += FormatReportLine(TranslateText("%d行]"), c.line);
  return s;
}

// Formats often come through TranslateText, so a translation must keep conversions that match the
// arguments in type and order.
std::string FormatReportLine(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string line = FormatInto<1024>(format, args);
  va_end(args);
  return line;
}

std::string FormatLongReportLine(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string line = FormatInto<2048>(format, args);
  va_end(args);
  return line;
}
