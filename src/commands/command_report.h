// A command's error report: three lines on the error overlay, saves flushed.
#pragma once

#include <string>
#include <utility>

#include "gamedata/error_report.h"

inline void ReportCommandError(std::string line1, std::string line2, std::string line3) {
  ShowErrorOverlay(1, std::move(line1), std::move(line2), std::move(line3));
}
