// The program's own arguments: --help and --version answer without playing, a
// game folder named first is played as if started in it, and a start in a
// folder without a game leaves that folder as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "gamebuild.h"
#include "support/game_harness.h"
#include "support/run_process.h"
#include "support/temp_folder.h"

namespace {

ProcessOptions HeadlessIn(const TempFolder& folder) {
  ProcessOptions o = HeadlessRunOptions(folder.path(), "5");
  o.environment["VESK_VARDUMP"] = std::nullopt;
  return o;
}

void BuildSmallGame(const std::filesystem::path& folder, const std::string& dataFolder = "Data") {
  BuildGameWithSettings(folder, {{"use_midi", 0}, {"message_language", 1}});
  if (dataFolder != "Data") std::filesystem::rename(folder / "Data", folder / dataFolder);
}

bool IsEmptyFolder(const std::filesystem::path& folder) {
  return std::filesystem::directory_iterator(folder) == std::filesystem::directory_iterator();
}

TEST(ProgramArguments, HelpAndVersionAnswerWithoutPlaying) {
  const struct {
    const char* argument;
    const char* shown;
  } cases[] = {{"--help", "Usage: vesk-game [--] [GAME_FOLDER]"},
               {"-h", "Test_Of_Main"},
               {"--version", " (game data up to editor version 3.19)"}};
  for (const auto& c : cases) {
    TempFolder empty;
    const ProcessResult r = RunProcess({VESK_GAME_EXE, c.argument}, HeadlessIn(empty));
    EXPECT_EQ(r.exitCode, 0) << c.argument << "\n" << r.output;
    EXPECT_NE(r.output.find(c.shown), std::string::npos) << c.argument << "\n" << r.output;
    EXPECT_TRUE(IsEmptyFolder(empty.path())) << c.argument;
  }
}

// The game's own arguments follow the folder unchanged: test play writes its
// log, "-f" picks the data folder, and everything lands in the game folder.
TEST(ProgramArguments, ANamedGameFolderIsPlayedFromThere) {
  const struct {
    std::vector<std::string> gameArguments;
    const char* dataFolder;
    const char* written;
  } cases[] = {{{}, "Data", "Game.ini"},
               {{"Test_Of_Main"}, "Data", "Log.txt"},
               {{"-f", "Other"}, "Other", "Game.ini"},
               {{"Test_Of_Main", "-f", "Other"}, "Other", "Log.txt"},
               {{"-f", "Other/Sub/.."}, "Other", "Game.ini"}};
  for (const auto& c : cases) {
    TempFolder startedIn, game;
    BuildSmallGame(game.path(), c.dataFolder);
    std::vector<std::string> argv{VESK_GAME_EXE, game.str()};
    argv.insert(argv.end(), c.gameArguments.begin(), c.gameArguments.end());
    const ProcessResult r = RunProcess(argv, HeadlessIn(startedIn));
    EXPECT_EQ(r.exitCode, 0) << c.written << "\n" << r.output;
    EXPECT_TRUE(std::filesystem::exists(game.path() / c.written)) << c.written << "\n" << r.output;
    EXPECT_TRUE(IsEmptyFolder(startedIn.path())) << c.written;
  }
}

// An answer a script reads must not be lost silently: standard output full
// or closed fails the run.
TEST(ProgramArguments, AnAnswerThatCannotBeWrittenFails) {
  for (const char* redirect : {"> /dev/full", ">&-"}) {
    for (const char* argument : {"--help", "--version"}) {
      TempFolder empty;
      const std::string line = std::string("exec '") + VESK_GAME_EXE + "' " + argument + " " + redirect;
      const ProcessResult r = RunProcess({"/bin/sh", "-c", line}, HeadlessIn(empty));
      EXPECT_EQ(r.exitCode, 1) << line << "\n" << r.output;
      EXPECT_NE(r.output.find("vesk-game: write error: "), std::string::npos) << line << "\n" << r.output;
    }
  }
}

// The files named for an unattended run are the player's: relative names are
// taken from the folder the program was started in, not from the game folder
// it plays (which may not even be writable).
TEST(ProgramArguments, FilesNamedForAnUnattendedRunAreTakenFromTheStartFolder) {
  TempFolder startedIn, game;
  BuildSmallGame(game.path());
  startedIn.Write("keys.txt", "2 press Return\n3 release Return\n");
  ProcessOptions o = HeadlessIn(startedIn);
  const char* written[] = {"shot.png", "vars.txt", "run.wav"};
  o.environment["VESK_INPUT"] = "keys.txt";
  o.environment["VESK_SCREENSHOT"] = written[0];
  o.environment["VESK_VARDUMP"] = written[1];
  o.environment["VESK_AUDIO_WAV"] = written[2];
  const ProcessResult r = RunProcess({VESK_GAME_EXE, game.str()}, o);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const char* name : written) {
    EXPECT_TRUE(std::filesystem::is_regular_file(startedIn.path() / name)) << name << "\n" << r.output;
    EXPECT_FALSE(std::filesystem::exists(game.path() / name)) << name;
  }
}

// A game folder's name is the player's: whatever bytes it holds (a backslash
// included, which in a game's own paths separates folders), the game reads
// its data and writes its settings there, named by a relative path or
// through a link with a trailing slash.
TEST(ProgramArguments, OddlyNamedGameFoldersArePlayed) {
  const std::string names[] = {"with space", "\xC3\xBCn\xC3\xAF \xE6\x97\xA5\xE6\x9C\xAC", "bad\xFF\xFE",
                               "-dash", "new\nline", "back\\slash", "RPG: The Quest", "--help"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    TempFolder startedIn;
    const std::filesystem::path game = startedIn.path() / name;
    BuildGameFolder(
        script::Game({script::AutoStartOnce({script::SetVariable(script::kVariable0, 7), script::EndGame()})}), game);
    std::filesystem::create_directory_symlink(name, startedIn.path() / "link");
    for (const std::string& named : {name, std::string("link/")}) {
      ProcessOptions o = HeadlessIn(startedIn);
      o.environment["VESK_VARDUMP"] = "vars.txt";
      // A folder named like an option is named after "--", which ends the program's own.
      const ProcessResult r = name.rfind("--", 0) == 0 ? RunProcess({VESK_GAME_EXE, "--", named}, o)
                                                        : RunProcess({VESK_GAME_EXE, named}, o);
      EXPECT_EQ(r.exitCode, 0) << named << "\n" << r.output;
      std::map<int64_t, std::string> variables;
      ASSERT_TRUE(ReadVariableDump(startedIn.path() / "vars.txt", variables)) << named << "\n" << r.output;
      EXPECT_EQ(variables[script::kVariable0], "7") << named;
      EXPECT_TRUE(std::filesystem::is_regular_file(game / "Game.ini")) << named;
    }
  }
}

// Nothing is written where no game is, whatever names it; the player is told
// what went wrong and where to read more.
TEST(ProgramArguments, AFolderWithoutAGameIsLeftUntouched) {
  const struct {
    std::vector<std::string> arguments;
    const char* said;
  } cases[] = {{{}, "no game found"},
               {{"Test_Of_Main"}, "no game found"},
               {{"-f", "Data"}, "no game found"},
               {{"./no/such/game"}, "no/such/game: no such folder"},
               // Meant for the program, as no game is there to take them.
               {{"MyGame"}, "vesk-game: MyGame: no such folder"},
               {{"--fullscreen"}, "vesk-game: unknown option '--fullscreen'"},
               // After "--" the player named a folder, not an option.
               {{"--", "--fullscreen"}, "vesk-game: --fullscreen: no such folder"},
               {{"--", "-dash"}, "vesk-game: -dash: no such folder"},
               // The game reads nothing outside its folder.
               {{"-f", "../Data"}, "-f ../Data: the data folder must lie inside the game folder"}};
  for (const auto& c : cases) {
    TempFolder empty;
    std::vector<std::string> argv{VESK_GAME_EXE};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const ProcessResult r = RunProcess(argv, HeadlessIn(empty));
    EXPECT_NE(r.exitCode, 0) << c.said << "\n" << r.output;
    EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("--help"), std::string::npos) << r.output;
    EXPECT_TRUE(IsEmptyFolder(empty.path())) << c.said;
  }
}

// Started from the desktop's menu (no terminal, a display, no folder named) in
// a folder without a game: one box tells the player how to start a game, in
// words that need no command line.
TEST(ProgramArguments, AStartFromTheMenuWithoutAGameSaysHowToStartOne) {
  TempFolder home;
  ProcessOptions o = HeadlessIn(home);
  o.environment["VESK_HEADLESS"] = std::nullopt;
  o.environment["DISPLAY"] = ":0";
  o.environment["VESK_MSGBOX"] = "ok";
  const ProcessResult r = RunProcess({VESK_GAME_EXE}, o);
  EXPECT_EQ(r.exitCode, 2) << r.output;
  const size_t box = r.output.find("[message box] VESK Game\n");
  ASSERT_NE(box, std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("[message box]", box + 1), std::string::npos) << r.output;
  const std::string said = r.output.substr(box, r.output.find("[answered", box) - box);
  EXPECT_NE(said.find("open the game's folder with VESK Game from your file manager"), std::string::npos) << said;
  EXPECT_NE(said.find("vesk-game FOLDER"), std::string::npos) << said;
  EXPECT_EQ(said.find("--help"), std::string::npos) << said;
  EXPECT_EQ(said.find("Data.vesk"), std::string::npos) << said;
  EXPECT_TRUE(IsEmptyFolder(home.path()));
}

// Every entry below a folder with the content of each file.
std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    entries[entry.path().lexically_relative(folder).string()] =
        entry.is_regular_file() ? ReadFileText(entry.path()) : std::string("<folder>");
  return entries;
}

// A data folder is not yet a game: another engine's game (its own Game.ini
// beside a Data/ folder of its own files) or an empty Data/ is left exactly
// as it was, its settings file included.
TEST(ProgramArguments, AFolderWithADataFolderButNoGameDataIsLeftUntouched) {
  const struct {
    const char* what;
    std::map<std::string, std::string> files;
  } cases[] = {
      {"another engine's game",
       {{"Game.ini", "[Game]\r\nLibrary=RGSS104E.dll\r\nScripts=Data\\Scripts.rxdata\r\nTitle=Other Game\r\n"},
        {"Data/Scripts.rxdata", "fake"}}},
      {"an empty data folder", {{"data/", ""}}},
      {"an empty basic data folder", {{"Data/BasicData/", ""}, {"Game.ini", "[DEFAULT]\r\nFrameSkip=1\r\n"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder game;
    for (const auto& [name, content] : c.files) {
      if (name.back() == '/')
        std::filesystem::create_directories(game.path() / name);
      else
        game.Write(name, content);
    }
    const std::map<std::string, std::string> before = FolderSnapshot(game.path());
    const ProcessResult r = RunProcess({VESK_GAME_EXE}, HeadlessIn(game));
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("no game found"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Read Error"), std::string::npos) << r.output;
    EXPECT_EQ(FolderSnapshot(game.path()), before);
  }
}

// The runtime updates its own keys in a game's Game.ini and keeps the rest:
// a section of the game's author and a key it does not know.
TEST(ProgramArguments, APlayedGameKeepsWhatItsGameIniHoldsBesideTheSettings) {
  TempFolder game;
  BuildSmallGame(game.path());
  const std::string launcher = "\r\n[Launcher]\r\nLanguage=ja\r\nStart=5\r\n";
  game.Write("Game.ini", "[DEFAULT]\r\nStart=0\r\nFrameSkip=1\r\nTheme=dark\r\nF12_Reset=0\r\n" + launcher);
  const ProcessResult r = RunProcess({VESK_GAME_EXE}, HeadlessIn(game));
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const std::string ini = ReadFileText(game.path() / "Game.ini");
  EXPECT_EQ(ini.rfind("[DEFAULT]\r\nStart=0\r\nSoftModeFlag=0\r\n", 0), 0u) << ini;
  EXPECT_NE(ini.find("\r\nFrameSkip=1\r\nProxy=\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("\r\nTheme=dark\r\nF12_Reset=0\r\nDisplay_Number=0\r\n"), std::string::npos) << ini;
  EXPECT_EQ(ini.substr(ini.size() - launcher.size()), launcher) << ini;
}

// A game folder that may be entered but not listed: the player is told it
// cannot be read, not that no game is there.
TEST(ProgramArguments, AFolderThatCannotBeListedIsSaidToBeUnreadable) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions refuse root nothing";
  TempFolder startedIn, game;
  BuildSmallGame(game.path());
  std::filesystem::permissions(game.path(), std::filesystem::perms::owner_exec);
  const ProcessResult r = RunProcess({VESK_GAME_EXE, game.str()}, HeadlessIn(startedIn));
  std::filesystem::permissions(game.path(), std::filesystem::perms::owner_all);
  EXPECT_EQ(r.exitCode, 2) << r.output;
  EXPECT_NE(r.output.find(": the folder cannot be read: "), std::string::npos) << r.output;
}

// The game's Game.exe named in place of its folder: the player is told it is
// a file, not that nothing is there.
TEST(ProgramArguments, AFileNamedForTheFolderIsSaidToBeOne) {
  TempFolder game;
  game.Write("Game.exe", "");
  const ProcessResult r = RunProcess({VESK_GAME_EXE, (game.path() / "Game.exe").string()}, HeadlessIn(game));
  EXPECT_EQ(r.exitCode, 2) << r.output;
  EXPECT_NE(r.output.find("Game.exe: not a folder"), std::string::npos) << r.output;
}

// A data archive named after the data folder is a game too (whether it can
// be read is start-up's to say, in its own message).
TEST(ProgramArguments, AnArchiveBesideTheGameCountsAsAGame) {
  TempFolder game;
  game.Write("DATA.vesk", "not an archive");
  const ProcessResult r = RunProcess({VESK_GAME_EXE}, HeadlessIn(game));
  EXPECT_EQ(r.output.find("no game found"), std::string::npos) << r.output;
}

}  // namespace
