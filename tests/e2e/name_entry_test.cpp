// A name typed into the game's text entry, played headless by the binary
// with scripted typing: the sample game's greeting asks for a name (at most
// 10 bytes, cancel allowed) before it greets.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/game_harness.h"

namespace {

constexpr int64_t kNameVariable = 3000000;

// The sample game with its greeting turned into a name entry: the entry is
// drawn at (40, 200) and the name goes to string variable 0.
nlohmann::json NameEntryGame() {
  std::ifstream in(std::string(VESK_SOURCE_DIR) + "/samples/sample_game.json");
  nlohmann::json game = nlohmann::json::parse(in);
  const nlohmann::json entry = nlohmann::json::parse(R"([
      [121, [9000040, 40, 0, 0]], [121, [9000041, 200, 0, 0]],
      [122, [3000000, 4099, 10]],
      [101, [0], {"strings": ["Hello \\s[0]!"]}],
      [121, [1100001, 1, 0, 0]]])");
  for (nlohmann::json& file : game["files"]) {
    if (file["path"] != "Data/MapData/Map000.mps") continue;
    for (nlohmann::json& event : file["events"])
      if (event["name"] == "Greeting") event["pages"][0]["commands"] = entry;
  }
  return game;
}

TEST(NameEntry, TheTypedNameIsStoredOnceConfirmed) {
  struct Case {
    const char* what;
    std::string input;
    std::string name;  // string variable 0 afterwards, empty when not dumped
  };
  const Case cases[] = {
      {"typed and confirmed", "20 text Alice\n30 press Return\n", "Alice"},
      {"edited before confirming", "20 text Alicx\n22 press Backspace\n23 release Backspace\n24 text e\n30 press Return\n",
       "Alice"},
      {"cut to ten bytes without cutting a character", "20 text 山田花子さん\n30 press Return\n", "山田花"},
      {"cancelled with Escape", "20 text Alice\n30 press Escape\n", ""},
      {"not confirmed yet", "20 text Alice\n", ""},
  };
  TempFolder game;
  BuildGameFolder(NameEntryGame(), game.path());
  for (const Case& c : cases) {
    const std::filesystem::path input = game.path() / "type.input";
    std::ofstream(input) << c.input;
    const GameRunResult r = RunGameBinary(game.path(), 60, {{"VESK_INPUT", input.string()}});
    ASSERT_TRUE(r.dumpRead) << c.what << "\n" << r.process.output;
    EXPECT_EQ(r.process.exitCode, 0) << c.what << "\n" << r.process.output;
    const auto it = r.variables.find(kNameVariable);
    EXPECT_EQ(it == r.variables.end() ? std::string() : it->second, c.name) << c.what;
  }
}

}  // namespace
