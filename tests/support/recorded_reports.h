// Error reports caught in memory: tests check what a player would have seen
// in the message box instead of showing one.
#pragma once

#include <string>
#include <vector>

struct RecordedReport {
  int flush = 0;  // whether the report asked for saves to be flushed first
  std::string line1, line2, line3;
  // The three lines joined by "|", for comparing a report as one text.
  std::string Joined() const { return line1 + "|" + line2 + "|" + line3; }
  bool operator==(const RecordedReport&) const = default;
};

// The reports caught since the last RecordErrorReports().
std::vector<RecordedReport>& RecordedReports();
// Catches every error report from now on (replacing the show hook only) and
// forgets those caught before.
void RecordErrorReports();
