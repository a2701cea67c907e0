// The program's own arguments, read before the game's command line: --help,
// --version, and a game folder to play instead of the current one.
#pragma once

#include <string>
#include <vector>

enum class ProgramAction { Play, ShowHelp, ShowVersion, BadFolder };

struct ProgramStart {
  ProgramAction action = ProgramAction::Play;
  // The game folder named on the command line; empty: the current folder.
  std::string gameFolder;
  // The arguments handed to the game (the program name and the folder left out).
  std::vector<std::string> gameArguments;
  // "--" came first: what follows is no option of the program's.
  bool optionsEnded = false;
};

// The words of the game's own command line that can stand first.
bool IsGameArgument(const std::string& word);

// Reads argv. The first argument names the game folder when it is an
// existing folder and not one of the game's own arguments; one that looks
// like a path (holds a '/') but names no folder is a mistake, not a game
// argument.
ProgramStart ReadProgramStart(int argc, const char* const* argv);

// The usage text of --help and the line of --version.
std::string ProgramUsageText();
std::string ProgramVersionText();

// The game's command line as one text: its arguments joined by single
// spaces, an empty one included. The options are read from the arguments
// themselves (ReadGameOptions), never from this text.
std::string JoinGameArguments(const std::vector<std::string>& arguments);

// Whether `folder` (ending in '/') holds a game read from `dataFolder`
// (ending in '/'), whatever the letter case of its names: the basic data as
// loose files in the data folder's BasicData folder, or the game's archives
// (the data folder's own beside it, or any inside it). False for a data
// folder that does not lie inside `folder` by its name (absolute, or
// climbing above it). Whether the data can be read is start-up's to say; this
// keeps a start in a folder without a game, another program's included, from
// writing its settings there.
bool FolderHoldsGameData(const std::string& folder, const std::string& dataFolder);
