/*
 * Turns command lists into game descriptions, has the builder write them to a folder, and plays
 * the result in one of two ways. HeadlessGame plays in this process on the program's globals, so
 * it resets them before and after, and its Start must succeed before frames are run.
 * RunGameExecutable starts a separate process instead and learns the variables from the dump files
 * that process leaves in the game folder.
 */
#include "support/game_harness.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "gamebuild.h"
#include "gamedata/basic_data.h"
#include "gamedata/common_event.h"
#include "gamedata/data_reports.h"
#include "gamedata/database.h"
#include "gamedata/game_files.h"
#include "interpreter/common_event_names.h"
#include "interpreter/common_event_runner.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "messages/messages.h"
#include "platform/kit.h"
#include "presentation/game_screen.h"
#include "shell/error_overlay.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_input.h"
#include "shellstate/game_random.h"
#include "shell/game_scene.h"
#include "shellstate/game_system.h"
#include "shellstate/interpreter_link.h"
#include "shellstate/program_exit.h"
#include "shell/game_reset.h"
#include "shell/game_wiring.h"
#include "shell/startup.h"
#include "shell/test_interface.h"

namespace script {

// The options object is there even when empty, so a command has three elements in every case;
// indent 0 and an empty string list are simply left out of it.
json Command(int32_t code, std::vector<int32_t> args, int indent, std::vector<std::string> strings) {
  json options = json::object();
  if (indent) options["indent"] = indent;
  if (!strings.empty()) options["strings"] = strings;
  return json::array({code, args, options});
}

// The fourth argument packs three fields: assign from bit 8, calc from bit 12, options in the bits
// left over. Assign 1 with calc 2 gives 0x2100. Nothing is masked, so an assign above 15 would
// spill into calc.
json SetVariable(int32_t target, int32_t a, int32_t b, int assign, int calc, int32_t options, int indent) {
  return Command(121, {target, a, b, options | (assign << 8) | (calc << 12)}, indent);
}

// Bit 16 goes with the fifth argument, lastOffset; with assign 1 the packed word is 0x10100.
// Operand 2 is fixed at 0.
json SetVariableRun(int32_t first, int32_t lastOffset, int32_t a, int assign, int indent) {
  return Command(121, {first, a, 0, (1 << 16) | (assign << 8), lastOffset}, indent);
}

json SetString(int32_t target, int32_t a, int32_t b, int assign, int indent) {
  return Command(121, {target, a, b, assign << 8}, indent);
}

json EndGame(int indent) { return Command(175, {}, indent); }
json ReturnToTitle(int indent) { return Command(174, {}, indent); }
json Wait(int32_t frames, int indent) { return Command(180, {frames}, indent); }

// The list is a by-value copy, so adding the flag's command leaves the caller's list alone. Being
// last, that command is reached only if the ones before it let the list run to its end.
json AutoStartOnce(std::vector<json> commands, int32_t doneFlag, const std::string& name) {
  commands.push_back(SetVariable(doneFlag, 1));
  // Start kind 1 (automatic), comparison 2 (equal): runs while the flag is 0.
  return json{{"name", name}, {"trigger", 0x21}, {"condition_variable", doneFlag}, {"condition_value", 0},
              {"commands", commands}};
}

// The behaviourVersion parameter overwrites a "behaviour_version" in settings, while a "use_midi"
// given there is kept; without one, MIDI is off.
json Game(std::vector<json> commonEvents, int behaviourVersion, json settings) {
  settings["behaviour_version"] = behaviourVersion;
  if (!settings.contains("use_midi")) settings["use_midi"] = 0;
  return json{{"files",
               json::array({json{{"path", "Data/BasicData/Game.dat"}, {"format", "game_dat"}, {"settings", settings}},
                            json{{"path", "Data/BasicData/CommonEvent.dat"},
                                 {"format", "common_event"},
                                 {"events", commonEvents}}})}};
}

}  // namespace script

void BuildGameFolder(const nlohmann::json& description, const std::filesystem::path& folder) {
  gamebuild::BuildGame(description, folder.string());
}

void BuildGameWithSettings(const std::filesystem::path& folder, const nlohmann::json& settings) {
  const nlohmann::json gameDat = {{"path", "Data/BasicData/Game.dat"}, {"format", "game_dat"}, {"settings", settings}};
  gamebuild::BuildGame(nlohmann::json{{"files", nlohmann::json::array({gameDat})}}, folder.string());
}

nlohmann::json SettingsOfAMissingGameDat() { return {{"use_midi", 1}, {"message_language", 1}}; }

ProcessOptions HeadlessRunOptions(const std::filesystem::path& folder, std::optional<std::string> frames) {
  ProcessOptions o;
  o.workingDirectory = folder.string();
  // An entry without a value is a variable the child runs without, so one set in the test's own
  // environment does not leak in.
  o.environment = {{"VESK_HEADLESS", "1"},
                   {"VESK_FRAMES", std::move(frames)},
                   {"VESK_SCREENSHOT", std::nullopt},
                   {"VESK_INPUT", std::nullopt},
                   {"VESK_MSGBOX", std::nullopt}};
  return o;
}

// The hooks go in after the reset, which would otherwise unset them again.
void FreshProgram() {
  ResetProgramState();
  SelectKitBackend(KitBackend::Headless);
  InstallGameHooks();
}

int FreshProgramWithKit() {
  FreshProgram();
  return InitKit();
}

void FreshProgramForStartUp(int frameLimit) {
  ResetProgramState();
  SelectKitBackend(KitBackend::Headless);
  SetKitFrameLimit(frameLimit);
}

HeadlessGame::HeadlessGame(const nlohmann::json& description) {
  BuildGameFolder(description, folder_.path());
  FreshProgram();
}

// The scene goes while the globals it was played on are still as the run left them; only then are
// they reset. Afterwards here_ is destroyed before folder_, being declared later.
HeadlessGame::~HeadlessGame() {
  scene_.reset();
  FreshProgram();
}

bool HeadlessGame::Start(const std::vector<std::string>& gameArguments) {
  here_.emplace(folder_.path());
  ParseCommandLine(gameArguments);
  // The trailing slash matters: the paths below are joined by plain concatenation.
  ExeFolder = std::filesystem::current_path().string() + "/";
  BasePath = ExeFolder + DataFolder;
  LoadGameInfo(ExeFolder + DataFolder + "BasicData/Game.dat", true);
  const int frameRate = GameInfo.Byte(GIB_FrameRate);
  // A frame rate of 30 gives 2 and 60 gives 1. The inner max keeps a rate of 0 from dividing by
  // zero (it gives 60); the outer one lifts the 0 that rates above 60 would give to 1.
  FramesPerTick = std::max(1, 60 / std::max(1, frameRate));
  // After this failure there is no scene yet, so neither scene() nor RunFrames may be used.
  if (InitKit() != 0) return false;
  LoadDatabases(false);
  BuildDatabaseNameIndex();
  scene_ = std::make_unique<Game_Scene>();
  ++titlePoints_;
  return EnterTitlePoint(*scene_);
}

int HeadlessGame::RunFrames(int n) {
  int ran = 0;
  try {
    // The count is passed by reference so that it survives the exception: a run ended inside its
    // third frame arrives in the handler with 2 and returns 3.
    RunFramesUntilEnd(n, ran);
  } catch (const ProgramEndRequest&) {
    // The run ended from inside a frame, as the end-game command ends it.
    GameSystem.gameState = -1;
    ++ran;
  }
  return ran;
}

void HeadlessGame::RunFramesUntilEnd(int n, int& ran) {
  for (; ran < n; ++ran) {
    if (GameSystem.gameState == -1) break;
    if (GameSystem.gameState == 0) {
      // As the main loop does: the title point, then the first frame completes the reset.
      GameSystem.resetInProgress = true;
      ++titlePoints_;
      if (!EnterTitlePoint(*scene_)) break;
    }
    PumpWindowMessages();
    GameInput.Sample();
    int64_t* ring = GameSystem.frame.startRing;
    // Shifts the last start times by one place and drops the oldest: 50, 40, 30, 20, 10 becomes
    // now, 50, 40, 30, 20. The ranges overlap, so the copy must run from the back; a forward one
    // could overwrite entries before they are moved.
    std::copy_backward(ring, ring + 4, ring + 5);
    ring[0] = GetTickMicroseconds();
    scene_->drawFlag = 1;
    scene_->UpdateAndDrawFrame();
    // Reached when the frame left the running state normally; a ProgramEndRequest skips it. The
    // windows are thus closed before the next pass enters the title point.
    if (GameSystem.gameState != 1) {
      scene_->messageWindow.Close();
      scene_->choiceWindow.Close();
    }
  }
}

int32_t HeadlessGame::Number(int32_t id) const { return GameVariables.GetNumber(id); }
std::string HeadlessGame::String(int32_t id) const { return GameVariables.GetString(id); }

// Entries are added to `out` without clearing it, and a repeated ID keeps its last value. After a
// false return `out` may hold the lines before the bad one. An empty file counts as read.
bool ReadVariableDump(const std::filesystem::path& file, std::map<int64_t, std::string>& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    // Only the first equals sign separates, so 2000000=a=b gives the value a=b.
    const size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    int64_t id = 0;
    try {
      size_t used = 0;
      id = std::stoll(line.substr(0, eq), &used);
      // stoll stops quietly at the first non-digit; comparing the length it used refuses an ID
      // such as 12x.
      if (used != eq) return false;
    } catch (...) {
      return false;
    }
    std::string value;
    for (size_t i = eq + 1; i < line.size(); ++i) {
      if (line[i] != '\\') {
        value += line[i];
        continue;
      }
      // A backslash at the end of the line has nothing to escape and makes the dump unreadable.
      if (++i >= line.size()) return false;
      switch (line[i]) {
        case '\\': value += '\\'; break;
        case 'r': value += '\r'; break;
        case 'n': value += '\n'; break;
        default: return false;
      }
    }
    out[id] = value;
  }
  return true;
}

GameRunResult RunGameExecutable(const std::string& executable, const std::filesystem::path& folder, int frames,
                                std::map<std::string, std::optional<std::string>> environment,
                                const GameRunOptions& options) {
  const std::filesystem::path dump = folder / "vardump.txt";
  auto frameDump = [&](int frame) { return dump.string() + "." + std::to_string(frame); };
  // Dumps left by an earlier run in the same folder must not pass for this run's.
  std::error_code ignored;
  std::filesystem::remove(dump, ignored);
  // Dump frames 10 and 30 give the list 10,30 and are read back from vardump.txt.10 and
  // vardump.txt.30.
  std::string frameList;
  for (int frame : options.dumpFrames) {
    std::filesystem::remove(frameDump(frame), ignored);
    frameList += (frameList.empty() ? "" : ",") + std::to_string(frame);
  }
  ProcessOptions o =
      HeadlessRunOptions(folder, frames > 0 ? std::optional<std::string>(std::to_string(frames)) : std::nullopt);
  o.environment["VESK_VARDUMP"] = "vardump.txt";
  o.environment["VESK_VARDUMP_FRAMES"] = frameList.empty() ? std::nullopt : std::optional<std::string>(frameList);
  // The caller's entries come last and so win over the defaults. Redirecting VESK_VARDUMP this way
  // does not change the path read below.
  for (auto& [k, v] : environment) o.environment[k] = v;
  o.timeoutSeconds = options.timeoutSeconds;
  GameRunResult r;
  r.process = RunProcess({executable}, o);
  r.dumpRead = ReadVariableDump(dump, r.variables);
  for (int frame : options.dumpFrames) {
    std::map<int64_t, std::string> values;
    // Read into a temporary first, so a dump that breaks off halfway leaves no partial entry.
    if (ReadVariableDump(frameDump(frame), values)) r.frameDumps[frame] = std::move(values);
  }
  return r;
}
