#include "shell/program_start.h"
#include "shell/startup.h"

namespace {
// The command line's text has only so many words looked at; an empty
// argument adds no word to that text, so it is not counted.
constexpr size_t kExaminedArguments = 40;
}  // namespace

GameOptions ReadGameOptions(const std::vector<std::string>& arguments) {
  GameOptions options;
  size_t examined = 0;
  for (size_t i = 0; i < arguments.size() && examined < kExaminedArguments; ++i) {
    const std::string& argument = arguments[i];
    if (argument.empty()) continue;
    ++examined;
    if (argument == "Test_Of_Main") {
      options.testPlay = true;
    } else if (argument == "Use_Debug_Window") {
      options.debugWindow = true;
    } else if (argument == "-f") {
      // The shell has already split the words: the folder is the next
      // argument as it stands. A "-f" with no folder after it keeps the one
      // in force.
      if (i + 1 < arguments.size() && !arguments[i + 1].empty()) {
        options.dataFolder = arguments[i + 1];
        ++examined;
      }
      ++i;
    }
  }
  return options;
}

void ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLineText = JoinGameArguments(arguments);
  const GameOptions options = ReadGameOptions(arguments);
  TestPlayMode = options.testPlay ? 1 : 0;
  if (!options.dataFolder.empty()) DataFolder = options.dataFolder + "/";
}
