// The data layer's message boxes and exit requests caught in memory, so that a
// test checks what a player would have been shown and whether the program
// would have ended, instead of showing a box or ending.
#pragma once

#include <string>
#include <vector>

struct CaughtDataBox {
  std::string text, caption;
  int buttons = 0;
  // Caption and text joined by "|", for comparing a box as one text.
  std::string Joined() const { return caption + "|" + text; }
};

// A fixture derives from it and starts catching in SetUp, after any reset of
// the program (the reset unsets both handlers). What it installed is unset
// when the fixture goes.
class CaughtDataReports {
 public:
  CaughtDataReports() = default;
  ~CaughtDataReports();
  CaughtDataReports(const CaughtDataReports&) = delete;
  CaughtDataReports& operator=(const CaughtDataReports&) = delete;

  // Every message box from now on goes into `boxes`, answered with OK.
  void CatchDataBoxes();
  // Every exit request from now on goes into `exitCodes`; the program goes on.
  void CatchDataExits();
  // The code of the last exit request; 0 when there was none.
  int LastExitCode() const { return exitCodes.empty() ? 0 : exitCodes.back(); }

  std::vector<CaughtDataBox> boxes;
  std::vector<int> exitCodes;

 private:
  bool catchingBoxes_ = false;
  bool catchingExits_ = false;
};
