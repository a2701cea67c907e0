/*
 * Installs data-layer handlers that append message boxes and exit requests to the object's own
 * vectors.
 */
#include "support/caught_data_reports.h"

#include "gamedata/data_reports.h"
#include "platform/kit_core.h"

// The handlers hold `this`, so they must not outlive it; a kind never caught here is left
// untouched.
CaughtDataReports::~CaughtDataReports() {
  if (catchingBoxes_) SetDataMessageBoxHandler(nullptr);
  if (catchingExits_) SetDataExitHandler(nullptr);
}

void CaughtDataReports::CatchDataBoxes() {
  catchingBoxes_ = true;
  SetDataMessageBoxHandler([this](const std::string& text, const std::string& caption, int buttons) {
    boxes.push_back({text, caption, buttons});
    return static_cast<int>(KIT_ID_OK);
  });
}

void CaughtDataReports::CatchDataExits() {
  catchingExits_ = true;
  SetDataExitHandler([this](int code) { exitCodes.push_back(code); });
}
