// Running a program as a child process (the built vesk-game, xvfb-run) with
// its own folder and environment, collecting its output.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

struct ProcessResult {
  bool started = false;   // false: the program could not be run at all
  bool timedOut = false;  // killed after the time limit
  int exitCode = -1;      // the exit status; -1 when it ended by a signal
  std::string output;     // standard output and standard error, interleaved
};

struct ProcessOptions {
  std::string workingDirectory;  // empty: the test's own
  // Environment changes: a value sets the variable, std::nullopt removes it.
  std::map<std::string, std::optional<std::string>> environment;
  int timeoutSeconds = 120;
  // The reader of the output pipe is gone before the program starts: every
  // write to standard output or error fails as on a closed pipe (SIGPIPE,
  // EPIPE), and nothing is captured.
  bool outputReaderGone = false;
};

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});
