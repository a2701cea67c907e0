// A game that restarts itself goes on in the player's session: the new
// process gets each of the player's arguments as it came (no shell splits
// them again), and what the player was told before the restart is not told
// again.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "restarting_game.h"
#include "support/game_harness.h"
#include "support/run_process.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using script::kVariable0;
struct RestartedRun {
  ProcessResult process;
  std::map<int64_t, std::string> variables;
};

// vesk-game GAME ARGUMENTS..., headless from `startedIn` until the game ends.
RestartedRun RunFromFolder(const fs::path& startedIn, const fs::path& game, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment = {}) {
  ProcessOptions o = HeadlessRunOptions(startedIn);
  const fs::path dump = startedIn / "vars.txt";
  fs::remove(dump);
  o.environment["VESK_VARDUMP"] = dump.string();
  o.environment["VESK_NOTICES_SAID"] = std::nullopt;
  for (const auto& [name, value] : environment) o.environment[name] = value;
  std::vector<std::string> argv{VESK_GAME_EXE, game.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  RestartedRun r;
  r.process = RunProcess(argv, o);
  ReadVariableDump(dump, r.variables);
  return r;
}

size_t TimesSaid(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The data folder named with "-f" is found again by the process the restart
// starts, whatever its name holds; so is everything else the player gave,
// even a first argument the program would take for its own (an option, a
// folder's name).
TEST(RestartArguments, EveryArgumentReachesTheRestartedProcessAsItCame) {
  const struct {
    const char* what;
    std::string dataFolder;
    std::vector<std::string> arguments;
  } cases[] = {
      {"spaces", "My  Data", {"-f", "My  Data"}},
      {"quotes", "\"Quoted\" 'Data'", {"-f", "\"Quoted\" 'Data'"}},
      {"a leading dash", "-Data", {"-f", "-Data"}},
      {"non-ASCII", "D\xC3\xA4t\xC3\xA4 \xE6\x97\xA5\xE6\x9C\xAC", {"-f", "D\xC3\xA4t\xC3\xA4 \xE6\x97\xA5\xE6\x9C\xAC"}},
      {"empty arguments", "My Data", {"", "-f", "My Data", ""}},
      {"an option of the program first", "Data", {"--help", "Test_Of_Main"}},
      {"a folder's name first", "My Data", {"My Data", "-f", "My Data"}},
      {"a path first", "Data", {"no/such/folder"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder startedIn;
    const fs::path game = startedIn.path() / "My Game";
    BuildGameThatRestartsItself(game, 2, c.dataFolder);
    const RestartedRun r = RunFromFolder(startedIn.path(), game, c.arguments);
    ASSERT_FALSE(r.process.timedOut) << r.process.output;
    EXPECT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(r.process.output.find("Usage:"), std::string::npos) << r.process.output;
    ASSERT_EQ(r.variables.count(kVariable0), 1u) << r.process.output;
    EXPECT_EQ(r.variables.at(kVariable0), "2") << r.process.output;  // both starts read the game
  }
}

// A game folder that cannot be written is said once in a run of three
// processes, and the saves the fallback folder keeps carry the count from
// start to start. A MIDI player without a soundfont says nothing: no song
// plays, and headless no sound goes anywhere.
TEST(RestartArguments, NoticesAreSaidOncePerSession) {
  TempFolder startedIn;
  const fs::path game = startedIn.path() / "game";
  BuildGameThatRestartsItself(game, 3, "Data", {{"use_midi", 1}});
  const RestartedRun r =
      RunFromFolder(startedIn.path(), game, {},
                    {{"VESK_READ_ONLY_GAME_FOLDER", "1"},
                     {"XDG_DATA_HOME", (startedIn.path() / "data home").string()},
                     {"VESK_SOUNDFONT", (startedIn.path() / "none.sf2").string()}});
  ASSERT_FALSE(r.process.timedOut) << r.process.output;
  EXPECT_EQ(r.process.exitCode, 0) << r.process.output;
  ASSERT_EQ(r.variables.count(kVariable0), 1u) << r.process.output;
  EXPECT_EQ(r.variables.at(kVariable0), "3") << r.process.output;
  EXPECT_EQ(TimesSaid(r.process.output, "cannot be written; saves and settings go to"), 1u) << r.process.output;
  EXPECT_EQ(TimesSaid(r.process.output, "MIDI music is silent"), 0u) << r.process.output;
  EXPECT_FALSE(fs::exists(game / "Save")) << "the game folder was written";
}

}  // namespace
