#include <cstdio>
#include <string>

#include "platform/stop_signals.h"
#include "platform/process_relaunch.h"
#include "shell/startup.h"
#include "shell/test_interface.h"

int main(int argc, char** argv) {
  // A restart starts the program again with exactly these arguments.
  RememberProgramArguments(argc, argv);
  std::string error;
  if (!ApplyTestInterface(&error)) {
    std::fprintf(stderr, "vesk-game: %s\n", error.c_str());
    return 2;
  }
  InstallStopSignals();
  // The game's command line: the arguments after the program name.
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  // Every record of the game is released by now: the process's own teardown
  // finds only program-load values.
  const int code = RunProgram(commandLine);
  std::fflush(nullptr);
  return code;
}
