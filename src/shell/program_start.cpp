#include "shell/program_start.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "gamedata/archive/archive_keyfile.h"
#include "gamedata/archive/archive_paths.h"
#include "gamedata/basic_data.h"
#include "gamedata/game_files.h"
#include "gamedata/game_folder_access.h"
#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"

namespace {

bool IsExistingFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

// Names are matched without regard to letter case, as every game file is.
bool IsRegularGameFile(const std::string& name) {
  struct stat status;
  return StatGameFolderEntry(name, &status) && S_ISREG(status.st_mode);
}

// Whether a folder holds a file whose name `wanted` accepts.
bool FolderHoldsFile(const std::string& name, const std::function<bool(const std::string&)>& wanted) {
  std::vector<std::string> entries;
  if (!ListGameFolder(name, &entries)) return false;
  for (const std::string& entry : entries)
    if (wanted(entry) && IsRegularGameFile(name + entry)) return true;
  return false;
}

// The archive extensions start-up may look for the data with: the default,
// and the ones a key file beside the game or in the data folder names.
std::vector<std::string> PossibleArchiveExtensions(const std::string& folder, const std::string& dataFolder) {
  std::vector<std::string> extensions{ArchiveExtension};
  for (const int keyFilePlace : {-1, 0}) {
    std::string named;
    LoadArchiveKeyFile(keyFilePlace, folder, dataFolder, &named);
    if (!named.empty()) extensions.push_back(named);
  }
  // Without its dot, as the archive layer takes it.
  std::vector<std::string> names;
  for (const std::string& extension : extensions)
    if (extension.size() > 1 && std::find(names.begin(), names.end(), extension.substr(1)) == names.end())
      names.push_back(extension.substr(1));
  return names;
}

// Archives of the game whose data folder is `data` (normal form): one the
// look-up would read the basic data from ("Data.vesk" beside the game,
// "Data/BasicData.vesk"), or any in the data folder, all of which start-up
// probes.
bool HoldsGameArchive(const std::string& folder, const std::string& data) {
  for (const std::string& extension : PossibleArchiveExtensions(folder, data + "/")) {
    for (const std::string& archive : ArchivesThatMayHold(data + "/" + BASIC_DATA_FOLDER_NAME, extension))
      if (IsRegularGameFile(folder + archive)) return true;
    const std::string pattern = "*." + extension;
    const auto isArchive = [&](const std::string& name) { return MatchGameFilePattern(pattern, name); };
    if (FolderHoldsFile(folder + data + "/", isArchive)) return true;
  }
  return false;
}

}  // namespace

bool IsGameArgument(const std::string& word) {
  return word == "Test_Of_Main" || word == "-f" || word == "Use_Debug_Window";
}

ProgramStart ReadProgramStart(int argc, const char* const* argv) {
  ProgramStart start;
  for (int i = 1; i < argc && argv[i]; ++i) start.gameArguments.emplace_back(argv[i]);
  if (start.gameArguments.empty()) return start;
  // "--" ends the program's own options, as on any command line: a game
  // folder named like one ("--help") follows it.
  start.optionsEnded = start.gameArguments.front() == "--";
  if (start.optionsEnded) start.gameArguments.erase(start.gameArguments.begin());
  if (start.gameArguments.empty()) return start;
  const std::string first = start.gameArguments.front();
  if (!start.optionsEnded && (first == "--help" || first == "-h")) {
    start.action = ProgramAction::ShowHelp;
  } else if (!start.optionsEnded && first == "--version") {
    start.action = ProgramAction::ShowVersion;
  } else if (!IsGameArgument(first) && IsExistingFolder(first)) {
    start.gameFolder = first;
    start.gameArguments.erase(start.gameArguments.begin());
  } else if (!IsGameArgument(first) && first.find('/') != std::string::npos) {
    start.action = ProgramAction::BadFolder;
    start.gameFolder = first;
  }
  return start;
}

std::string ProgramUsageText() {
  return "Usage: vesk-game [--] [GAME_FOLDER] [GAME_ARGUMENT...]\n"
         "       vesk-game --help | --version\n"
         "\n"
         "Plays a game made with the VESK RPG Editor. The game folder holds the game's\n"
         "Data/ folder or its Data.vesk archive; without GAME_FOLDER it is the current\n"
         "folder. The game writes its settings (Game.ini), saves and screenshots there.\n"
         "A game folder named like an option (--help) follows \"--\".\n"
         "\n"
         "Game arguments, handed to the game unchanged:\n"
         "  Test_Of_Main       test play: the debug keys (F3, F7, F9) and Log.txt\n"
         "  -f FOLDER          read the game data from FOLDER/ instead of Data/\n"
         "  Use_Debug_Window   in test play and a window, open the debug window at once\n"
         "\n"
         "Environment: VESK_HEADLESS=1 runs without a window or sound device;\n"
         "VESK_FRAMES, VESK_INPUT, VESK_SCREENSHOT, VESK_AUDIO_WAV, VESK_SOUNDFONT and\n"
         "the other VESK_* variables are described in the README.\n";
}

std::string ProgramVersionText() {
  const int editor = GAME_INFO_RUNTIME_VERSION;
  return std::string("vesk-game ") + PROGRAM_VERSION_TEXT + " (game data up to editor version " +
         std::to_string(editor / 100) + "." + std::to_string(editor % 100 / 10) + std::to_string(editor % 10) +
         ")\n";
}

std::string JoinGameArguments(const std::vector<std::string>& arguments) {
  std::string line;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) line += ' ';
    line += arguments[i];
  }
  return line;
}

bool FolderHoldsGameData(const std::string& folder, const std::string& dataFolder) {
  // The data folder as the game reads it: "\\" as "/", "." and ".." resolved.
  const std::optional<std::string> normal = NormaliseRelativePath(dataFolder);
  if (!normal || normal->empty()) return false;
  // The basic data as loose files. One is enough: a game whose Game.dat went
  // missing still starts, on the defaults, and says so. A data folder of
  // another program, or an empty one, holds neither these nor archives.
  const std::string basicData = folder + *normal + "/" + BASIC_DATA_FOLDER_NAME;
  return FolderHoldsFile(basicData, [](const std::string&) { return true; }) || HoldsGameArchive(folder, *normal);
}
