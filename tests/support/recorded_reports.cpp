/*
 * Replaces the show hook with one that moves each report into a single function-local static list,
 * which tests read and may change through the reference.
 */
#include "support/recorded_reports.h"

#include <utility>

#include "gamedata/error_report.h"

std::vector<RecordedReport>& RecordedReports() {
  static std::vector<RecordedReport> reports;
  return reports;
}

void RecordErrorReports() {
  ErrorReportHooks hooks = InstalledErrorReportHooks;
  hooks.show = [](int flush, std::string l1, std::string l2, std::string l3) {
    RecordedReports().push_back({flush, std::move(l1), std::move(l2), std::move(l3)});
  };
  InstalledErrorReportHooks = hooks;
  RecordedReports().clear();
}
