// The text entry of the string operation: opened by the command, typed over
// frames through the kit, confirmed, cancelled or ended by a simulated Enter,
// the result stored by the interpreter's text-entry step; and its drawing.
#include <algorithm>
#include <climits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "commands/string_input_open.h"
#include "gamedata/basic_data.h"
#include "gamedata/variable_ids.h"
#include "interpreter/interpreter_fixture.h"
#include "platform/kit_text_entry.h"
#include "platform/kit_text_entry_for_tests.h"

namespace interp_test {
namespace {

constexpr int32_t kTypedKind = 3;
constexpr int32_t kCancelAllowed = 1 << 12;
constexpr int32_t kStartWithTarget = 1 << 13;
constexpr int32_t kAppend = 0x100;
const std::string kBackslashToken("\x01\x02\x01", 3);

// A string input into `target`: flags as the command takes them, the
// maximum length in argument 3.
Data_EventCommand TypedInput(int32_t target, int32_t flags, int32_t maxLength = 100) {
  return Cmd(CMD_STRING_OPERATION, {target, kTypedKind | flags, maxLength});
}

class StringInput : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    GameInfo.shorts[GIS_BehaviourVersion] = 230;
    GameInfo.utf8 = 1;
  }
  void TearDown() override {
    GameInput = Game_Input();
    InterpreterTest::TearDown();
  }
  // One frame as the frame routine runs it: input sampled, then the interpreters.
  void InputFrame() {
    GameInput.Sample();
    Frame();
  }
  // Plays input events at frames counted from the next one (1), then runs `frames` frames.
  using Events = std::vector<std::pair<int, std::string>>;
  void Type(const Events& events, int frames) {
    std::string script;
    for (const auto& [frame, action] : events) script += std::to_string(KitFramesSampled() + frame) + " " + action + "\n";
    std::string error;
    ASSERT_TRUE(LoadKitInputScriptText(script, &error)) << error;
    for (int i = 0; i < frames; ++i) InputFrame();
  }
  void StartWithFont(int n) {
    Start(n);
    GameVariables.SetNumber(VARID_SYSTEM_BASE + 8, 16);  // the base font size the entry is drawn with
  }
  static int32_t KeyboardInputResult() { return GameVariables.GetNumber(VARID_SYSTEM_BASE + SYSVAR_KEYBOARD_INPUT_RESULT); }
};

TEST_F(StringInput, TypedTextReachesTheTargetOverFrames) {
  struct Case {
    const char* what;
    int32_t flags;
    std::string before;  // the target's text before the command
    Events script;
    int frames;
    std::string stored;
    int32_t result;  // system variable 39 afterwards
    bool idle;
  };
  const Case cases[] = {
      {"typed and confirmed", 0, "old", {{2, "text Alice"}, {3, "press Return"}}, 3, "Alice", 0, true},
      {"a backslash is stored as its token", 0, "", {{2, "text a\\b"}, {3, "press Return"}}, 3,
       "a" + kBackslashToken + "b", 0, true},
      {"escape gives back the target's text", kAppend | kCancelAllowed, "old", {{2, "text new"}, {3, "press Escape"}},
       3, "old", -1, true},
      {"escape on an assign leaves it empty", kCancelAllowed, "old", {{2, "text new"}, {3, "press Escape"}}, 3, "",
       -1, true},
      {"escape where cancel is not allowed waits on", 0, "old", {{2, "text new"}, {3, "press Escape"}}, 4, "", 1,
       false},
      {"still typing: the target is empty meanwhile", 0, "old", {{2, "text Al"}}, 4, "", 1, false},
      {"the target's text to start with", kStartWithTarget, "x" + kBackslashToken + "y",
       {{2, "text !"}, {3, "press Return"}}, 3, "x" + kBackslashToken + "y!", 0, true},
  };
  for (const Case& c : cases) {
    Common(0, {TypedInput(S + 0, c.flags)});
    Start(0);
    GameVariables.SetString(S + 0, c.before);
    Type(c.script, c.frames);
    EXPECT_EQ(Str(0), c.stored) << c.what;
    EXPECT_EQ(KeyboardInputResult(), c.result) << c.what;
    EXPECT_EQ(Idle(), c.idle) << c.what;
    EXPECT_EQ(GameSystem.textEntryOpen, c.idle ? 0 : 1) << c.what;
    // An entry still open is dropped before the next case.
    DeleteTextEntry(MainInterpreter().textEntry);
    GameSystem.textEntryOpen = 0;
  }
}

TEST_F(StringInput, EscapeAlwaysCancelsInOldGames) {
  GameInfo.shorts[GIS_BehaviourVersion] = 202;
  Common(0, {TypedInput(S + 0, kAppend)});
  Start(0);
  GameVariables.SetString(S + 0, "kept");
  Type({{2, "text lost"}, {3, "press Escape"}}, 3);
  EXPECT_EQ(Str(0), "kept");
  EXPECT_EQ(KeyboardInputResult(), -1);
  EXPECT_TRUE(Idle());
}

// A script that forces the Enter key ends the entry as if it were confirmed,
// whether the force is still pending or was taken by this frame's sample.
TEST_F(StringInput, ASimulatedEnterConfirms) {
  for (bool sampled : {false, true}) {
    Common(0, {TypedInput(S + 0, 0)});
    Start(0);
    Type({{2, "text Sim"}}, 2);
    ASSERT_FALSE(Idle());
    GameInput.forcedKeys[KitKeyCodeFromName("Return")] = 1;  // as the simulate-input command forces a key
    if (sampled) {
      InputFrame();
    } else {
      Frame();
    }
    EXPECT_EQ(Str(0), "Sim") << sampled;
    EXPECT_EQ(KeyboardInputResult(), 0) << sampled;
    EXPECT_TRUE(Idle()) << sampled;
    GameInput.Clear();
  }
}

TEST_F(StringInput, MaximumLengthInBytes) {
  struct Case {
    int32_t requested;
    int version;
    int utf8;
    int32_t bytes;
  };
  const Case cases[] = {
      {2, 230, 1, 4},          {10, 230, 1, 10},           {10000, 230, 1, 5000}, {-5, 230, 1, 4},
      {100, 229, 1, 150},      {100, 230, 0, 150},         {3, 100, 0, 4},        {INT_MAX, 229, 0, 5000},
      {INT_MIN, 230, 1, 4},
  };
  for (const Case& c : cases) {
    GameInfo.shorts[GIS_BehaviourVersion] = static_cast<int16_t>(c.version);
    GameInfo.utf8 = c.utf8;
    EXPECT_EQ(StringInputMaxBytes(c.requested), c.bytes) << c.requested << " v" << c.version << " utf8 " << c.utf8;
  }
}

TEST_F(StringInput, TypedTextIsCutToTheLength) {
  for (const auto& [requested, typed, stored] :
       {std::tuple{2, std::string("abcdef"), std::string("abcd")},
        std::tuple{2, std::string("a日本"), std::string("a日")},
        std::tuple{10000, std::string(6000, 'z'), std::string(5000, 'z')}}) {
    Common(0, {TypedInput(S + 0, 0, requested)});
    Start(0);
    Type({{2, "text " + typed}, {3, "press Return"}}, 3);
    EXPECT_EQ(Str(0), stored) << requested << " " << typed.substr(0, 10);
  }
}

// Common event 1 runs in parallel and asks for a second text while the main
// interpreter's entry is open: it waits, frame after frame, and opens its own
// entry once the first has ended.
TEST_F(StringInput, ASecondEntryWaitsForTheFirst) {
  Common(0, {TypedInput(S + 0, 0)});
  Common(1, {TypedInput(S + 1, 0), Cmd(CMD_WAIT, {100000})}, 0x03);
  Start(0);
  Type({{2, "text One"}}, 5);
  EXPECT_EQ(Str(0), "");
  EXPECT_EQ(GameMap.runners.front().interpreter.front().textEntry, 0);
  Type({{1, "press Return"}, {2, "release Return"}, {3, "text Two"}, {4, "press Return"}}, 4);
  EXPECT_EQ(Str(0), "One");
  EXPECT_EQ(Str(1), "Two");
  EXPECT_EQ(GameSystem.textEntryOpen, 0);
}

// An interrupt of the main interpreter, or the end of a parallel runner's
// interpreter, closes an open entry as a cancel.
TEST_F(StringInput, InterruptAndDestructionCancelTheEntry) {
  for (bool interrupt : {true, false}) {
    if (interrupt) {
      Common(0, {TypedInput(S + 0, kAppend)});
    } else {
      Common(0, {});
      Common(1, {TypedInput(S + 0, kAppend), Cmd(CMD_WAIT, {100000})}, 0x03);
    }
    Start(0);
    GameVariables.SetString(S + 0, "before");
    Type({{2, "text x"}}, 2);
    Game_Interpreter& owner = interrupt ? MainInterpreter() : GameMap.runners.front().interpreter.front();
    const int32_t entry = owner.textEntry;
    ASSERT_NE(entry, 0) << interrupt;
    if (interrupt) {
      MainInterpreter().interruptRequest = 1;
      Frame();
    } else {
      GameMap.runners.clear();
    }
    EXPECT_EQ(Str(0), "before") << interrupt;
    EXPECT_EQ(KeyboardInputResult(), -1) << interrupt;
    EXPECT_EQ(GameSystem.textEntryOpen, 0) << interrupt;
    EXPECT_EQ(TextEntryState(entry), 2) << interrupt;  // the kit's entry is gone
  }
}

// Pixels of exactly `colour` on the back screen.
int CountColour(uint32_t colour) {
  const KitSurface& back = KitBackScreen();
  int n = 0;
  for (int y = 0; y < back.height; ++y)
    for (int x = 0; x < back.width; ++x)
      if ((back.Row(y)[x] & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
  return n;
}

// The first row and column holding `colour`, or -1.
std::pair<int, int> FirstOfColour(uint32_t colour) {
  const KitSurface& back = KitBackScreen();
  int top = -1, left = -1;
  for (int y = 0; y < back.height; ++y)
    for (int x = 0; x < back.width; ++x)
      if ((back.Row(y)[x] & 0xFFFFFF) == (colour & 0xFFFFFF)) {
        if (top < 0) top = y;
        if (left < 0 || x < left) left = x;
      }
  return {left, top};
}

// The entry opened by a called common event is drawn through the main
// interpreter, at the place of system variables 40 and 41 and in the text
// colour of row 10 of system-database type 12.
TEST_F(StringInput, TheCalledEventsEntryIsDrawnInTheDatabaseColours) {
  Data_DatabaseType& colours = SystemDatabase.types[12];
  colours.itemCodes = {1000, 1001, 1002};
  SystemDatabase.ResizeType(12, 13);
  const int rgb[3][3] = {{250, 20, 30}, {0, 0, 90}, {-5, 300, 7}};  // rows 10, 11, 12
  for (int r = 0; r < 3; ++r)
    for (int i = 0; i < 3; ++i) SystemDatabase.SetNumber(12, 10 + r, i, rgb[r][i]);
  Common(1, {TypedInput(S + 0, 0)}, 0x20, "ask");
  Common(0, {Cmd(CMD_CALL_EVENT_BY_NAME, {0, 0}, 0, {"ask"})});
  StartWithFont(0);
  GameVariables.SetNumber(VARID_SYSTEM_BASE + 40, 30);
  GameVariables.SetNumber(VARID_SYSTEM_BASE + 41, 40);
  GameVariables.SetNumber(VARID_SYSTEM_BASE + 42, 0);
  Type({{3, "text WWW"}}, 3);
  ASSERT_EQ(MainInterpreter().textEntry, 0);
  ASSERT_FALSE(MainInterpreter().callChain.empty());
  ClearDrawScreen();
  MainInterpreter().DrawStringInput();
  const uint32_t text = PackColor(250, 20, 30);
  EXPECT_GT(CountColour(text), 20);
  const auto [left, top] = FirstOfColour(text);
  const int scale = std::max(WindowScale, 1);
  EXPECT_GE(left, 30 * scale);
  EXPECT_LT(left, 30 * scale + 4);
  EXPECT_GE(top, 40 * scale);
  const KitTextEntryColours set = GetTextEntryColours();
  EXPECT_EQ(set[KIT_TEC_NORMAL_TEXT], text);
  EXPECT_EQ(set[KIT_TEC_NORMAL_CURSOR], text);
  EXPECT_EQ(set[KIT_TEC_COMPOSITION_BACK], PackColor(0, 0, 90));
  EXPECT_EQ(set[KIT_TEC_COMPOSITION_LINE], PackColor(0, 255, 7));  // below 0 counts as 0
  EXPECT_EQ(set[KIT_TEC_INPUT_MODE_TEXT], PackColor(0, 255, 7));
  EXPECT_EQ(set[KIT_TEC_NORMAL_TEXT_EDGE], 0);
  // Nothing is drawn once the entry has ended.
  Type({{1, "press Return"}}, 1);
  ClearDrawScreen();
  MainInterpreter().DrawStringInput();
  EXPECT_EQ(CountColour(text), 0);
}

}  // namespace
}  // namespace interp_test
