// A command's error report: three lines on the error overlay, saves flushed.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "gamedata/error_report.h"
#include "presentation/text_codes.h"

// The longest text a command stores (256 MiB). No game needs texts near it; a
// script that doubles a text every frame meets the command's report long
// before the copies of one command outgrow the memory of the machine. Text
// codes expand as far, so that no text a command could keep is refused.
constexpr size_t LONGEST_STORED_STRING = LONGEST_EXPANSION;

inline void ReportCommandError(std::string line1, std::string line2, std::string line3) {
  ShowErrorOverlay(1, std::move(line1), std::move(line2), std::move(line3));
}
