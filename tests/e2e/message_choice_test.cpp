// A message and a two-row choice played headless by the binary with scripted
// keys: the script goes on only once the message is closed, the player's keys
// pick the row, and Escape takes the cancel branch.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/game_harness.h"

namespace {

using namespace script;

using script::kVariable0;

// "hello" (v1 = 1 once closed), then "which?" with the rows "yes" and "no";
// yes sets v0 = 1, no v0 = 2, cancel v0 = 3.
nlohmann::json ChoiceGame() {
  const int32_t twoRowsCancelAsThird = 2 | (4 << 4);  // cancel setting = 4 - 2: the row after the two
  return Game({AutoStartOnce({
      Command(101, {}, 0, {"hello"}),
      SetVariable(kVariable0 + 1, 1),
      Command(101, {}, 0, {"which?"}),
      Command(102, {twoRowsCancelAsThird}, 0, {"yes", "no"}),
      Command(401, {2}), SetVariable(kVariable0 + 0, 1, 0, 0, 0, 0, 1),
      Command(401, {3}), SetVariable(kVariable0 + 0, 2, 0, 0, 0, 0, 1),
      Command(401, {4}), SetVariable(kVariable0 + 0, 3, 0, 0, 0, 0, 1),
      Command(499, {}),
  })});
}

int Value(const GameRunResult& r, int64_t id) {
  const auto it = r.variables.find(id);
  return it == r.variables.end() ? 0 : std::stoi(it->second);
}

TEST(MessageAndChoice, KeysCloseTheMessageAndPickTheRow) {
  struct Case {
    const char* what;
    std::string input;
    int frames;
    int closed;  // v1
    int branch;  // v0
  };
  const Case cases[] = {
      {"the message waits for a key", "", 120, 0, 0},
      {"before the key the script stays at the message", "40 press Return\n41 release Return\n", 39, 0, 0},
      {"after the key it goes on", "40 press Return\n41 release Return\n", 60, 1, 0},
      {"Return picks the first row", "40 press Return\n41 release Return\n90 press Return\n91 release Return\n", 120,
       1, 1},
      {"Down then Return the second",
       "40 press Return\n41 release Return\n80 press Down\n81 release Down\n90 press Return\n91 release Return\n", 120,
       1, 2},
      {"Escape the cancel branch", "40 press Return\n41 release Return\n90 press Escape\n91 release Escape\n", 120, 1,
       3},
  };
  TempFolder game;
  BuildGameFolder(ChoiceGame(), game.path());
  for (const Case& c : cases) {
    const std::filesystem::path input = game.path() / "keys.input";
    std::ofstream(input) << c.input;
    const GameRunResult r = RunGameBinary(game.path(), c.frames, {{"VESK_INPUT", input.string()}});
    ASSERT_TRUE(r.dumpRead) << c.what << "\n" << r.process.output;
    EXPECT_EQ(r.process.exitCode, 0) << c.what << "\n" << r.process.output;
    EXPECT_EQ(Value(r, kVariable0 + 1), c.closed) << c.what;
    EXPECT_EQ(Value(r, kVariable0 + 0), c.branch) << c.what;
  }
}

}  // namespace
