#include <cstdio>
#include <string>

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
  // The game's command line: the arguments after the program name.
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  const int result = RunGame(commandLine);
  ExitGame(result == 0 ? 0 : 1);
}
