// Playing a game built by the game-data builder headless, in this process or
// by running vesk-game, and reading its variables afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/run_process.h"
#include "support/temp_folder.h"

class Game_Scene;

namespace script {
using nlohmann::json;

// The id of normal variable 0: scripts and variable dumps count from it.
constexpr int32_t kVariable0 = 2000000;

// One command of a command list as the builder takes it.
json Command(int32_t code, std::vector<int32_t> args, int indent = 0, std::vector<std::string> strings = {});
// Set-variable: target, operand 1, operand 2, assignment operator, calculation and further option bits.
json SetVariable(int32_t target, int32_t a, int32_t b = 0, int assign = 0, int calc = 0, int32_t options = 0,
                 int indent = 0);
json SetVariableRun(int32_t first, int32_t lastOffset, int32_t a, int assign, int indent = 0);
// A string target set from string variables (or joined: calc 0 with operand 2).
json SetString(int32_t target, int32_t a, int32_t b = 0, int assign = 0, int indent = 0);
json EndGame(int indent = 0);
json ReturnToTitle(int indent = 0);
json Wait(int32_t frames, int indent = 0);

// A common event that starts on the main interpreter once the game runs and
// does not start again (its condition: variable `doneFlag` is 0; the last
// command sets it to 1).
json AutoStartOnce(std::vector<json> commands, int32_t doneFlag = 2000099, const std::string& name = "");
// A description whose common events are the given ones (in number order),
// with the behaviour version and any further "Game.dat" settings.
json Game(std::vector<json> commonEvents, int behaviourVersion = 10000, json settings = json::object());
}  // namespace script

// A game folder built from a description, played headless in this process:
// start-up's reads, the title point, then frames as the frame loop runs them
// (back through the title point when the game returns to it). Every global of
// the game is put back to its program-load state before and after. The
// run may end itself from inside a frame (the end-game command, a damaged
// file): RunFrames then stops with the game state at -1.
class HeadlessGame {
 public:
  explicit HeadlessGame(const nlohmann::json& description);
  ~HeadlessGame();
  HeadlessGame(const HeadlessGame&) = delete;
  HeadlessGame& operator=(const HeadlessGame&) = delete;

  // Start-up's reads and the first title point; false when it failed.
  bool Start(const std::vector<std::string>& gameArguments = {});
  // Runs up to n frames; stops early when the game ends (game state -1).
  // Returns the number of frames run.
  int RunFrames(int n);
  // How often the title point was entered (the first one included).
  int TitlePoints() const { return titlePoints_; }

  int32_t Number(int32_t id) const;
  std::string String(int32_t id) const;

  const TempFolder& folder() const { return folder_; }
  Game_Scene& scene() { return *scene_; }

 private:
  TempFolder folder_;
  std::optional<ScopedCurrentFolder> here_;
  std::unique_ptr<Game_Scene> scene_;
  int titlePoints_ = 0;

  void RunFramesUntilEnd(int n, int& ran);
};

// Builds the description into the folder (with the builder's defaults).
void BuildGameFolder(const nlohmann::json& description, const std::filesystem::path& folder);
// The builder's default game in the folder, its "Game.dat" with these settings.
void BuildGameWithSettings(const std::filesystem::path& folder, const nlohmann::json& settings);
// The settings a missing "Game.dat" leaves: MIDI asked for, messages in
// English.
nlohmann::json SettingsOfAMissingGameDat();

// The state every test starts from: the program as it is just after load
// (ResetProgramState), with the headless kit chosen and every hook installed
// as start-up installs them (InstallGameHooks).
void FreshProgram();
// FreshProgram() with the headless kit started: InitKit()'s result, 0 when it
// started (a fixture asserts it).
[[nodiscard]] int FreshProgramWithKit();
// The program as just loaded with the headless kit chosen and no hook
// installed, for tests that run start-up itself (which installs them); the
// main loop then stops after `frameLimit` frames.
void FreshProgramForStartUp(int frameLimit);

// Runs vesk-game headless in the folder with VESK_VARDUMP set; `frames` 0 runs
// until the game ends itself (a time limit guards it).
struct GameRunResult {
  ProcessResult process;
  std::map<int64_t, std::string> variables;  // the dump, unescaped
  bool dumpRead = false;
  // The dumps asked for with GameRunOptions::dumpFrames, by frame; a frame
  // whose dump is missing or unreadable has no entry.
  std::map<int, std::map<int64_t, std::string>> frameDumps;
};
struct GameRunOptions {
  // Frames at whose end the game also dumps its variables, so one long run
  // serves checks of several moments.
  std::vector<int> dumpFrames;
  // A guard against a hung game, not a speed test: long walks under the
  // sanitizers need more.
  int timeoutSeconds = 120;
};
// How a test runs vesk-game headless in the folder: for `frames` frames (none:
// until the game ends itself), without the screenshot, input script or
// message-box answers of the test's own environment; a test sets those it wants.
ProcessOptions HeadlessRunOptions(const std::filesystem::path& folder,
                                  std::optional<std::string> frames = std::nullopt);
GameRunResult RunGameExecutable(const std::string& executable, const std::filesystem::path& folder, int frames,
                                std::map<std::string, std::optional<std::string>> environment,
                                const GameRunOptions& options = {});
#ifdef VESK_GAME_EXE
inline GameRunResult RunGameBinary(const std::filesystem::path& folder, int frames = 0,
                                   std::map<std::string, std::optional<std::string>> environment = {},
                                   const GameRunOptions& options = {}) {
  return RunGameExecutable(VESK_GAME_EXE, folder, frames, std::move(environment), options);
}
#endif

// Reads a VESK_VARDUMP file: ID -> value, strings unescaped; false when the
// file is missing or a line is not "ID=value".
bool ReadVariableDump(const std::filesystem::path& file, std::map<int64_t, std::string>& out);
