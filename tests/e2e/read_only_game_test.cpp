// A game installed where the player cannot write: the built vesk-game saves
// into the fallback below the data home, says so on standard error, and a
// second run loads that save back; the game folder is left as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/game_harness.h"
#include "support/run_process.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using script::Command;
using script::SetVariable;
using script::kVariable0;

// Each run: V0 = the count in slot 1's save, plus one, saved back; then the
// game ends.
void BuildSavingCounter(const fs::path& game) {
  constexpr int32_t done = kVariable0 + 99;
  BuildGameFolder(script::Game({script::AutoStartOnce(
                      {
                          SetVariable(done, 1),
                          Command(221, {kVariable0, 1, kVariable0}),
                          SetVariable(kVariable0, 1, 0, 1),
                          Command(222, {kVariable0, 1, kVariable0}),
                          script::EndGame(),
                      },
                      done)}),
                  game);
}

std::map<std::string, uintmax_t> FilesBelow(const fs::path& folder) {
  std::map<std::string, uintmax_t> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    files[e.path().lexically_relative(folder).string()] = e.is_regular_file() ? e.file_size() : 0;
  return files;
}

TEST(ReadOnlyGame, SavesGoToTheDataHomeAndLoadBackInTheNextRun) {
  TempFolder root;
  const fs::path game = root.path() / "game", dataHome = root.path() / "data-home";
  BuildSavingCounter(game);
  const std::map<std::string, uintmax_t> gameBefore = FilesBelow(game);
  fs::permissions(game, fs::perms(0555));
  std::map<std::string, std::optional<std::string>> environment = {
      {"XDG_DATA_HOME", dataHome.string()}, {"VESK_VARDUMP", (root.path() / "vars.txt").string()}};
  // Root is refused nothing by permissions: the program is told instead.
  if (::access(game.c_str(), W_OK) == 0) environment["VESK_READ_ONLY_GAME_FOLDER"] = "1";

  for (const char* expected : {"1", "2"}) {
    SCOPED_TRACE(std::string("run that counts ") + expected);
    const GameRunResult r = RunGameBinary(game, 0, environment);
    ASSERT_FALSE(r.process.timedOut) << r.process.output;
    EXPECT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_NE(r.process.output.find("cannot be written; saves and settings go to " + dataHome.string() +
                                    "/vesk-game/game-"),
              std::string::npos)
        << r.process.output;
    std::map<int64_t, std::string> variables;
    ASSERT_TRUE(ReadVariableDump(root.path() / "vars.txt", variables)) << r.process.output;
    EXPECT_EQ(variables[kVariable0], expected);
  }
  fs::permissions(game, fs::perms(0755));
  EXPECT_EQ(FilesBelow(game), gameBefore);
  ASSERT_TRUE(fs::is_directory(dataHome / "vesk-game"));
  const fs::directory_entry fallback = *fs::directory_iterator(dataHome / "vesk-game");
  EXPECT_TRUE(fs::is_regular_file(fallback.path() / "Save" / "SaveData01.sav"));
}

// The logs of a game that cannot write its folder land in the fallback like
// its saves: test play's Log.txt from its first line, and an error log that
// holds only the reports of the run that wrote it.
TEST(ReadOnlyGame, LogsGoToTheDataHomeAndStartAfreshEachRun) {
  TempFolder root;
  const fs::path game = root.path() / "game", dataHome = root.path() / "data-home";
  BuildGameFolder(script::Game({script::AutoStartOnce({
                                    nlohmann::json{{"picture", "show"}, {"id", 1}, {"file", "Picture/none.png"}},
                                    script::EndGame(),
                                })},
                               10000, nlohmann::json{{"message_language", 1}}),
                  game);
  fs::permissions(game, fs::perms(0555));
  ProcessOptions options = HeadlessRunOptions(game);
  options.environment["XDG_DATA_HOME"] = dataHome.string();
  if (::access(game.c_str(), W_OK) == 0) options.environment["VESK_READ_ONLY_GAME_FOLDER"] = "1";

  std::string firstErrorLog;
  for (const char* run : {"first", "second"}) {
    SCOPED_TRACE(std::string(run) + " run");
    const ProcessResult r = RunProcess({VESK_GAME_EXE, "Test_Of_Main"}, options);
    ASSERT_FALSE(r.timedOut) << r.output;
    const size_t said = r.output.find("cannot be written; saves and settings go to");
    EXPECT_NE(said, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("cannot be written", said + 1), std::string::npos) << "said twice:\n" << r.output;
    ASSERT_TRUE(fs::is_directory(dataHome / "vesk-game")) << r.output;
    const fs::path fallback = fs::directory_iterator(dataHome / "vesk-game")->path();
    EXPECT_EQ(ReadFileText(fallback / "Log.txt").rfind("Main initialization start\n", 0), 0u) << r.output;
    const std::string errorLog = ReadFileText(fallback / "Game_ErrorLog.txt");
    EXPECT_NE(errorLog.find("none.png"), std::string::npos) << r.output;
    if (firstErrorLog.empty()) firstErrorLog = errorLog;
    EXPECT_EQ(errorLog, firstErrorLog);
  }
  fs::permissions(game, fs::perms(0755));
  EXPECT_FALSE(fs::exists(game / "Log.txt"));
  EXPECT_FALSE(fs::exists(game / "Game_ErrorLog.txt"));
}


size_t TimesInRunOutput(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Nothing can be written: neither the game folder nor a fallback below the
// data home. Start-up and exit write "Game.ini" three times, and each write
// fails alike: the player is told once, and the game plays on.
TEST(ReadOnlyGame, WithNowhereToWriteTheSettingsFailureIsSaidOnce) {
  TempFolder root;
  const fs::path game = root.path() / "game";
  BuildGameFolder(script::Game({script::AutoStartOnce({script::EndGame()})}, 10000,
                               nlohmann::json{{"message_language", 1}}),
                  game);
  root.Write("file", "not a folder");
  const struct {
    const char* name;
    std::map<std::string, std::optional<std::string>> environment;
  } homes[] = {
      {"no data home", {{"HOME", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}}},
      {"a data home that cannot be made", {{"XDG_DATA_HOME", (root.path() / "file" / "data").string()}}},
  };
  fs::permissions(game, fs::perms(0555));
  for (const auto& home : homes) {
    SCOPED_TRACE(home.name);
    std::map<std::string, std::optional<std::string>> environment = home.environment;
    environment["VESK_READ_ONLY_GAME_FOLDER"] = "1";
    const GameRunResult r = RunGameBinary(game, 0, environment);
    ASSERT_FALSE(r.process.timedOut) << r.process.output;
    EXPECT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(TimesInRunOutput(r.process.output, "saves and settings are not kept"), 1u) << r.process.output;
    EXPECT_EQ(TimesInRunOutput(r.process.output, "Could not write Game.ini."), 1u) << r.process.output;
  }
  fs::permissions(game, fs::perms(0755));
  EXPECT_FALSE(fs::exists(game / "Game.ini"));
}

}  // namespace
