#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/game_folder_access.h"
#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"
#include "platform/kit_core.h"
#include "platform/process_relaunch.h"
#include "platform/session_notices.h"
#include "platform/stop_signals.h"
#include "shell/program_start.h"
#include "shell/startup.h"
#include "shell/test_interface.h"

namespace {

// The answer of --help or --version; 1 when it could not be written whole
// (standard output closed, a full disk), which a script must learn.
int PrintAnswer(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "vesk-game: write error: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

// Why the program ends without playing, on standard error. A start from the
// desktop's menu or file manager has no terminal that shows standard error,
// and the player would see nothing happen: there the text shows in a box too.
// The box may say it in other words than the terminal: a player who started
// the program from the menu has no command line to try.
void SayWhyNothingIsPlayed(const std::string& text, const std::string& boxText) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  if (isatty(STDERR_FILENO) || KitIsHeadless()) return;
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return;
  ShowKitMessageBox(boxText.c_str(), "VESK Game", KIT_MB_OK);
}
void SayWhyNothingIsPlayed(const std::string& text) { SayWhyNothingIsPlayed(text, text); }

constexpr char kTryHelp[] = "Try 'vesk-game --help'.";

// --help, --version and a folder that cannot be played end here: 0 for the
// first two, 2 for the mistake.
int AnswerWithoutPlaying(const ProgramStart& start) {
  if (start.action == ProgramAction::ShowHelp) return PrintAnswer(ProgramUsageText());
  if (start.action == ProgramAction::ShowVersion) return PrintAnswer(ProgramVersionText());
  // A file named in place of its folder (the game's Game.exe, say) is the
  // likely mistake: say which it is.
  std::error_code ec;
  const bool exists = std::filesystem::exists(start.gameFolder, ec);
  SayWhyNothingIsPlayed("vesk-game: " + start.gameFolder + ": " +
                        (exists ? "not a folder: name the folder that holds the game" : "no such folder") + "\n" +
                        kTryHelp + "\n");
  return 2;
}

// How to start a game, for a player who started the program from the desktop's
// menu (no folder named, none of the game's own arguments given).
constexpr char kHowToStartAGame[] =
    "To play a game, open the game's folder with VESK Game from your file manager "
    "(right-click the folder, then Open With), or name the folder in a terminal: vesk-game FOLDER";

// Why no game is in the current folder, and in `box` what a box says instead
// where that differs. A first argument that the game does not know was meant
// for the program: a folder misspelt, or an option it does not have.
std::string WhyNoGameIsHere(const ProgramStart& start, std::string* box) {
  const std::string help = std::string(kTryHelp) + "\n";
  const std::string dataFolder = DataFolder.substr(0, DataFolder.size() - 1);
  // The game reads nothing outside its folder, its data included.
  if (!NormaliseRelativePath(DataFolder))
    return "vesk-game: -f " + dataFolder +
           ": the data folder must lie inside the game folder (a relative name that does not climb above it)\n" +
           help;
  const std::string first = start.gameArguments.empty() ? std::string() : start.gameArguments.front();
  if (!first.empty() && !IsGameArgument(first)) {
    // After "--" the player said it is a folder, however it looks.
    if (first[0] == '-' && !start.optionsEnded) return "vesk-game: unknown option '" + first + "'\n" + help;
    return "vesk-game: " + first + ": no such folder\n" + help;
  }
  std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  const std::string here = cwd ? cwd.get() : ".";
  // A folder that may be entered but not read cannot show what it holds.
  std::error_code unreadable;
  std::filesystem::directory_iterator listing(".", unreadable);
  if (unreadable) return "vesk-game: " + here + ": the folder cannot be read: " + unreadable.message() + "\n";
  const std::string noGame = "vesk-game: no game found in " + here + " (no game data in a " + DataFolder +
                             " folder or a " + dataFolder + ".vesk archive).\n";
  if (start.gameFolder.empty() && start.gameArguments.empty()) {
    *box = std::string("There is no game to play here.\n") + kHowToStartAGame;
    return noGame + kHowToStartAGame + "\n" + help;
  }
  return noGame + "Start it in a game folder or name one: vesk-game GAME_FOLDER. " + help;
}

// A start in a folder without a game, another program's game included, would
// write its settings file there.
bool CurrentFolderHoldsGame(const ProgramStart& start) {
  ParseCommandLine(start.gameArguments);  // the data folder of "-f"
  if (FolderHoldsGameData("./", DataFolder)) return true;
  // A data folder that is there but refused (a link round in a loop) makes
  // this a game folder all the same: start-up says why its data is not read.
  if (NormaliseRelativePath(DataFolder) && GameFolderNameLeadsOutside(DataFolder)) return true;
  std::string box;
  const std::string why = WhyNoGameIsHere(start, &box);
  SayWhyNothingIsPlayed(why, box.empty() ? why : box);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything can be said: a process a restart started does not repeat
  // the notices of the one before.
  TakeOverSessionNotices();
  const ProgramStart start = ReadProgramStart(argc, argv);
  if (start.action != ProgramAction::Play) return AnswerWithoutPlaying(start);
  // The named game folder is the current folder from here on, as if the
  // program had been started in it; the files named for unattended runs stay
  // where the player meant them.
  if (!start.gameFolder.empty()) {
    std::unique_ptr<char, decltype(&std::free)> startFolder(getcwd(nullptr, 0), &std::free);
    if (startFolder) AnchorTestInterfacePaths(startFolder.get());
  }
  if (!start.gameFolder.empty() && chdir(start.gameFolder.c_str()) != 0) {
    SayWhyNothingIsPlayed("vesk-game: " + start.gameFolder + ": " + std::strerror(errno) + "\n");
    return 2;
  }
  // A restart starts the program again in the game folder with the game's own
  // arguments, each handed on as it came (no shell splits them again). The
  // folder is named first all the same, as ".": a first game argument such as
  // "--help", the name of a folder or a path would otherwise be taken for the
  // program's own.
  std::vector<const char*> remembered{argv[0], "."};
  for (const std::string& a : start.gameArguments) remembered.push_back(a.c_str());
  RememberProgramArguments(static_cast<int>(remembered.size()), remembered.data());
  std::string error;
  if (!ApplyTestInterface(&error)) {
    std::fprintf(stderr, "vesk-game: %s\n", error.c_str());
    return 2;
  }
  if (!CurrentFolderHoldsGame(start)) return 2;
  InstallStopSignals();
  // Every record of the game is released by now: the process's own teardown
  // finds only program-load values.
  const int code = RunProgram(start.gameArguments);
  std::fflush(nullptr);
  return code;
}
