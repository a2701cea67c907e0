// Every way a run of vesk-game ends, each from a moment when the game holds
// all it can: a transfer's screen capture and the map's own capture, save
// snapshots (one of them from a save that failed), a picture, music, and a
// parallel common event running. Whatever ends the run, the saves are on disk,
// the headless outputs are finished, the exit code says how it ended, and in
// the sanitizer tree nothing is freed twice or read after it was freed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/address_space.h"
#include "support/game_harness.h"
#include "support/run_process.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using script::Command;
using script::kVariable0;
using script::SetVariable;

constexpr int32_t kFrames = kVariable0 + 5;  // counted by the parallel common event
constexpr int32_t kSetUp = kVariable0 + 6;   // 1 once everything is alive
constexpr int32_t kLampSteps = kVariable0 + 7;  // counted by a parallel map event
constexpr int32_t kString0 = 3000000;

json TextToFile(const std::string& file, const std::string& text, int indent = 0) {
  return json::array({Command(122, {kString0 + 34, 0, 0}, indent, {text}),
                      Command(122, {kString0 + 34, 1536, 0}, indent, {file})});
}

// How the run is made to end: the commands after the set-up, what is done to
// the folder before the run, the environment and how the program is started.
struct Ending {
  const char* name;
  std::vector<json> commands;
  std::function<void(const fs::path&)> prepare{};
  std::map<std::string, std::optional<std::string>> environment{};
  const char* signal = nullptr;  // sent once the game wrote "ready.txt"
  int exitCode = 0;
  bool setUpDone = true;  // the run got past the set-up
  const char* limit = nullptr;  // a shell's ulimit the game runs under
};

// The set-up: a picture, saves to slots 2 and 1, a transfer with a transition
// to map 1 (whose music starts), then the ending's own commands.
json EndingGame(const Ending& ending) {
  std::vector<json> commands{
      json{{"picture", "show"}, {"id", 1}, {"file", "Picture/dot.png"}, {"x", 40}, {"y", 40}},
      Command(220, {0, 2}),
      Command(220, {0, 1}),
      Command(130, {-1, 2, 2, 1, 16}),
      script::Wait(20),
      SetVariable(kSetUp, 1),
  };
  for (const json& c : ending.commands) {
    if (c.is_array() && !c.empty() && c[0].is_array())
      for (const json& inner : c) commands.push_back(inner);
    else
      commands.push_back(c);
  }
  json game = script::Game({script::AutoStartOnce(commands),
                            json{{"name", "Count frames"},
                                 {"trigger", 3},
                                 {"commands", json::array({SetVariable(kFrames, 1, 0, 1)})}}},
                           10000, json{{"message_language", 1}});
  game["map_rows"] = json::array({json{{"name", "Start"}, {"file", "MapData/Map000.mps"}},
                                  json{{"name", "Hall"}, {"file", "MapData/Map001.mps"}, {"music", -3},
                                       {"music_file", "BGM/hum.ogg"}},
                                  json{{"name", "Huge"}, {"file", "MapData/Map002.mps"}},
                                  json{{"name", "Summed"}, {"file", "MapData/Map003.mps"}},
                                  json{{"name", "Vast"}, {"file", "MapData/Map004.mps"}}});
  // Map events keep the bytes of their map file; a save snapshot holds them too.
  const json page = {{"trigger", 2}, {"commands", {SetVariable(kLampSteps, 1, 0, 1)}}};
  const json lamp = json::array({json{{"id", 0}, {"name", "Lamp"}, {"x", 3}, {"y", 3}, {"pages", {page}}}});
  json& files = game["files"];
  // The start map is the largest data file, so that the spare file buffer
  // of the loader is smaller than the one its events keep.
  files.push_back(json{{"path", "Data/MapData/Map000.mps"}, {"format", "map"}, {"width", 80}, {"height", 80},
                       {"layers", {0, 100000, 100000}}, {"events", lamp}});
  files.push_back(json{{"path", "Data/MapData/Map001.mps"}, {"format", "map"}, {"layers", {1, 100000, 100000}},
                       {"events", lamp}});
  // A size no map can have: the reader refuses it as damaged.
  files.push_back(
      json{{"path", "Data/MapData/Map002.mps"}, {"format", "map"}, {"width", 65536}, {"height", 65536}});
  // A checked map; the test changes one of its tile bytes, which the checksum finds.
  files.push_back(json{{"path", "Data/MapData/Map003.mps"},
                       {"format", "map"},
                       {"envelope", {{"seeds", {11, 22, 33}}}},
                       {"layers", {0, 100000, 100000}}});
  files.push_back(json{{"path", "Data/Picture/dot.png"}, {"format", "image"}, {"width", 8}, {"height", 8},
                       {"fill", {255, 0, 0, 255}}});
  files.push_back(json{{"path", "Data/BGM/hum.ogg"},
                       {"format", "ogg_vorbis"},
                       {"parts", {{{"wave", "sine"}, {"frequency", 220}, {"ms", 400}}}},
                       {"loop_start", 0},
                       {"loop_length", 19200}});
  return game;
}

void DamageTileByte(const fs::path& game) {
  const fs::path map = game / "Data/MapData/Map003.mps";
  std::fstream f(map, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(200);
  const char c = static_cast<char>(f.get() ^ 0x55);
  f.seekp(200);
  f.put(c);
}

// The data size a WAV header states and the bytes after the header.
std::pair<uint64_t, uint64_t> WavDataSizes(const fs::path& wav) {
  std::ifstream in(wav, std::ios::binary);
  unsigned char h[44] = {};
  if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return {0, 1};
  const uint64_t stated = h[40] | (h[41] << 8) | (h[42] << 16) | (static_cast<uint64_t>(h[43]) << 24);
  return {stated, fs::file_size(wav) - sizeof h};
}

// Runs the game; a signal is sent (by a shell, without any timing) once the
// game has written "ready.txt".
ProcessResult RunEnding(const fs::path& folder, const Ending& ending) {
  ProcessOptions o = HeadlessRunOptions(folder);
  o.environment["VESK_VARDUMP"] = "vardump.txt";
  o.environment["VESK_SCREENSHOT"] = "last.png";
  o.environment["VESK_AUDIO_WAV"] = "run.wav";
  for (const auto& [k, v] : ending.environment) o.environment[k] = v;
  if (!ending.signal && !ending.limit) return RunProcess({VESK_GAME_EXE}, o);
  // The game takes the shell's place (and its process id); a background
  // watcher sends the signal. A background job would start with SIGINT ignored.
  std::string script = ending.limit ? std::string(ending.limit) + " && " : std::string();
  if (ending.signal)
    script += std::string("(until [ -e ready.txt ] || ! kill -0 $$ 2>/dev/null; do sleep 0.05; done; kill -") +
              ending.signal + " $$) & ";
  script += "exec \"$0\"";
  return RunProcess({"/bin/sh", "-c", script, VESK_GAME_EXE}, o);
}

std::vector<Ending> Endings() {
  const auto waitForSignal = [] {
    return std::vector<json>{TextToFile("ready.txt", "ready"), script::Wait(1000000)};
  };
  const auto noSaveFile = [](const fs::path& game) { fs::create_directories(game / "Save/SaveData01.sav"); };
  const auto removeDatabase = [](const fs::path& game) { fs::remove(game / "Data/BasicData/DataBase.dat"); };
  // A map file of 1.5 GiB (a hole, no disk taken) that a run held to 1 GiB of
  // address space cannot read into memory.
  const auto vastMap = [](const fs::path& game) {
    std::ofstream(game / "Data/MapData/Map004.mps", std::ios::binary);
    fs::resize_file(game / "Data/MapData/Map004.mps", uintmax_t{3} << 29);
  };
  return {
      {"the frame limit, as a closed window", {}, nullptr, {{"VESK_FRAMES", "90"}}},
      {"the end-game command", {script::EndGame()}},
      {"the end-game command after a save that could not be written", {script::EndGame()}, noSaveFile},
      {"the frame limit after a save that could not be written", {}, noSaveFile, {{"VESK_FRAMES", "90"}}},
      {"a map refused as damaged in a transfer",
       {Command(130, {-1, 1, 1, 2, 0}), script::Wait(5)}, nullptr, {}, nullptr, 1},
      {"a map whose checksum fails in a transfer",
       {Command(130, {-1, 1, 1, 3, 0}), script::Wait(5)}, DamageTileByte, {}, nullptr, 1},
      {"a database that is missing at start-up", {}, removeDatabase, {}, nullptr, 1, false},
      // Memory that runs out outside a command (the transfer is made between
      // the frame's scripts and its drawing) ends the run as a closed window.
      {"memory running out in a transfer",
       {Command(130, {-1, 1, 1, 4, 0}), script::Wait(5)}, vastMap, {}, nullptr, 1, true,
       "ulimit -v 1048576"},
      {"SIGTERM", waitForSignal(), nullptr, {}, "TERM"},
      {"SIGINT", waitForSignal(), nullptr, {}, "INT"},
      {"SIGHUP", waitForSignal(), nullptr, {}, "HUP"},
      // Each step of the loop reads through an ID below a million, which is
      // reported and acknowledged at once in a run without a window: the
      // frame would not end before millions of reports.
      {"SIGTERM while a script reports at every step",
       {TextToFile("ready.txt", "ready"), Command(170, {}), SetVariable(kVariable0 + 8, 5, 0, 0, 0, 1 << 5, 1),
        Command(498, {})},
       nullptr, {}, "TERM"},
      {"a restart, then the end-game command in the new process",
       {Command(122, {kString0 + 33, 1280, 0}, 0, {"restarted.txt"}), Command(112, {1, kString0 + 33}, 0, {"<NoFile>"}),
        Command(401, {1}), TextToFile("restarted.txt", "restarted", 1), Command(10001, {14}, 1), Command(401, {0}),
        script::EndGame(1), Command(499, {})}},
  };
}

TEST(ProgramEnd, EveryWayOfEndingFinishesTheRunInOneOrder) {
  for (const Ending& ending : Endings()) {
    SCOPED_TRACE(ending.name);
    TempFolder game;
    BuildGameFolder(EndingGame(ending), game.path());
    if (ending.limit && test_support::kUnderAddressSanitizer) continue;  // its shadow memory needs more
    if (ending.prepare) ending.prepare(game.path());
    const ProcessResult r = RunEnding(game.path(), ending);
    ASSERT_TRUE(r.started);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, ending.exitCode) << r.output;
    std::map<int64_t, std::string> variables;
    if (!ReadVariableDump(game.path() / "vardump.txt", variables)) {
      ADD_FAILURE() << "no variable dump\n" << r.output;
      continue;
    }
    const auto [stated, written] = WavDataSizes(game.path() / "run.wav");
    EXPECT_EQ(stated, written);
    if (!ending.setUpDone) continue;
    EXPECT_EQ(variables[kSetUp], "1") << r.output;
    EXPECT_NE(variables[kFrames], "") << r.output;
    EXPECT_NE(variables[kLampSteps], "") << r.output;
    EXPECT_GT(written, 0u);
    EXPECT_TRUE(fs::is_regular_file(game.path() / "Save/SaveData02.sav"));
    EXPECT_TRUE(fs::is_regular_file(game.path() / "last.png")) << r.output;
  }
}

// A reader of the game's messages that went away (`vesk-game 2>&1 | head`)
// does not end the game: it reports into the closed pipe, plays on, and ends
// as it would have, with its outputs.
TEST(ProgramEnd, AClosedMessagePipeDoesNotEndTheGame) {
  TempFolder game;
  BuildGameFolder(script::Game({script::AutoStartOnce({
                                    json{{"picture", "show"}, {"id", 1}, {"file", "Picture/none.png"}},
                                    json{{"picture", "show"}, {"id", 2}, {"file", "Picture/none2.png"}},
                                    SetVariable(kVariable0, 7),
                                    script::EndGame(),
                                })},
                               10000, json{{"message_language", 1}}),
                  game.path());
  ProcessOptions o = HeadlessRunOptions(game.path());
  o.environment["VESK_VARDUMP"] = (game.path() / "vars.txt").string();
  o.outputReaderGone = true;
  const ProcessResult r = RunProcess({VESK_GAME_EXE}, o);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0) << "-1: ended by a signal";
  std::map<int64_t, std::string> variables;
  ASSERT_TRUE(ReadVariableDump(game.path() / "vars.txt", variables));
  EXPECT_EQ(variables[kVariable0], "7");
}

}  // namespace
