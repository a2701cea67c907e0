// The input state: directions, virtual buttons, key repeat, key
// configuration, pad POV, mouse, and the key-input helpers, fed with device
// tables the way the kit delivers them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "fresh_state.h"
#include "platform/kit.h"
#include "platform/kit_state.h"
#include "support/temp_folder.h"

namespace {

constexpr int kUp = 200, kDown = 208, kLeft = 203, kRight = 205;

KitInputState Keys(std::initializer_list<int> down) {
  KitInputState s;
  for (int k : down) s.keys[k] = 1;
  return s;
}

KitInputState Pad(int buttons, int pov = -1, int stickX = 0, int stickY = 0) {
  KitInputState s;
  s.pad.connected = true;
  s.pad.buttons = buttons;
  s.pad.pov = pov;
  s.pad.stickX = stickX;
  s.pad.stickY = stickY;
  return s;
}

KitInputState Mouse(int x, int y, bool inside, int buttons) {
  KitInputState s;
  s.mouse.x = x;
  s.mouse.y = y;
  s.mouse.inside = inside;
  s.mouse.buttons = buttons;
  return s;
}

void Sample(const KitInputState& s, bool active = true) { GameInput.SampleFrom(s, active); }

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { FreshShellState(); }
  void TearDown() override { FreshShellState(); }
  TempCurrentFolder here_;  // reports write the error log into the current folder
};

TEST_F(InputTest, NewestPressedDirectionWinsOnEachAxis) {
  const Game_Input& in = GameInput;
  Sample(Keys({kUp}));
  EXPECT_EQ(in.vertical, 8);
  EXPECT_EQ(in.direction8, 8);
  Sample(Keys({kUp, kDown}));  // down pressed while up is held
  EXPECT_EQ(in.vertical, 2);
  EXPECT_EQ(in.direction8, 2);
  EXPECT_EQ(in.direction4, 2);
  Sample(Keys({kUp}));  // releasing down returns to up
  EXPECT_EQ(in.vertical, 8);
  EXPECT_EQ(in.direction4, 8);
  Sample(Keys({kUp, kLeft}));
  EXPECT_EQ(in.direction8, 7);
  EXPECT_EQ(in.direction4, 4);  // the direction pressed last
  Sample(Keys({kUp, kLeft, kRight}));
  EXPECT_EQ(in.horizontal, 6);
  EXPECT_EQ(in.direction8, 9);
  EXPECT_EQ(in.direction4, 6);
  Sample(Keys({kUp, kLeft}));
  EXPECT_EQ(in.direction8, 7);
  EXPECT_EQ(in.direction4, 4);
  Sample(Keys({kDown, kRight}));  // both pressed in one frame after both released
  EXPECT_EQ(in.direction8, 3);
  Sample(Keys({}));
  EXPECT_EQ(in.direction8, 0);
  EXPECT_EQ(in.direction4, 0);
  EXPECT_EQ(in.vertical, 0);
  // The numpad, the stick and forced directions count as well.
  Sample(Keys({72}));
  EXPECT_EQ(in.direction8, 8);
  Sample(Pad(0, -1, 0, 60));
  EXPECT_EQ(in.direction8, 2);
  Sample(Pad(0, -1, -49, 0));
  EXPECT_EQ(in.direction8, 0);  // below the threshold of 50
  GameInput.forcedLeft = 1;
  Sample(Keys({}));
  EXPECT_EQ(in.direction8, 4);
  Sample(Keys({}));  // overrides last one sample
  EXPECT_EQ(in.direction8, 0);
}

TEST_F(InputTest, PovDiagonalsTurnAwayFromTheLastCardinal) {
  const Game_Input& in = GameInput;
  const struct {
    int pov;
    int expectPov;
    int expect8;
  } steps[] = {
      {0, 0, 8},          // up
      {4500, 9000, 6},    // rolled onto up-right: right
      {9000, 9000, 6},
      {4500, 0, 8},       // from right onto up-right: up
      {18000, 18000, 2},
      {13500, 9000, 6},   // from down onto down-right: right
      {22500, 27000, 4},  // last cardinal still down: left
      {27000, 27000, 4},
      {31500, 0, 8},      // from left onto up-left: up
      {-1, -1, 0},
  };
  for (const auto& s : steps) {
    Sample(Pad(0, s.pov));
    EXPECT_EQ(in.pov, s.expectPov) << s.pov;
    EXPECT_EQ(in.direction8, s.expect8) << s.pov;
  }
  // An untrusted POV, or the POV switched off, moves nothing; the stick too.
  GameInput.povTrust = 0;
  Sample(Pad(0, 9000));
  EXPECT_EQ(in.direction8, 0);
  GameInput.povTrust = 1;
  GameScreen.inputSettings.povAsDirection = 0;
  Sample(Pad(0, 9000));
  EXPECT_EQ(in.direction8, 0);
  GameScreen.inputSettings.stickAsDirection = 0;
  Sample(Pad(0, -1, 1000, 0));
  EXPECT_EQ(in.direction8, 0);
}

TEST_F(InputTest, VirtualButtonsFromKeysPadAndConfiguration) {
  const Game_Input& in = GameInput;
  struct Case {
    KitInputState state;
    int decide, cancel, sub, extra;
  };
  const std::vector<Case> cases = {
      {Keys({28}), 1, 0, 0, 0},   {Keys({57}), 1, 0, 0, 0},  {Keys({156}), 1, 0, 0, 0},
      {Keys({44}), 1, 0, 0, 0},   // Z, the configured decide key
      {Keys({1}), 0, 1, 0, 0},    {Keys({14}), 0, 1, 0, 0},  {Keys({82}), 0, 1, 0, 0},
      {Keys({210}), 0, 1, 0, 0},  {Keys({45}), 0, 1, 0, 0},  // X
      {Keys({42}), 0, 0, 1, 0},   {Keys({54}), 0, 0, 1, 0},  {Keys({46}), 0, 0, 1, 0},  // C
      {Keys({148}), 0, 0, 0, 0},  // Kanji cancels only while a replay plays
      {Pad(0x10), 1, 0, 0, 0},    {Pad(0x20), 0, 1, 0, 0},   {Pad(0x40), 0, 0, 1, 0},
      {Pad(0x4000), 0, 0, 0, 1},  {Keys({47}), 0, 0, 0, 0},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    Sample(Keys({}));
    Sample(cases[i].state);
    EXPECT_EQ(in.gameDecideHeld, cases[i].decide) << i;
    EXPECT_EQ(in.gameCancelHeld, cases[i].cancel) << i;
    EXPECT_EQ(in.gameSubHeld, cases[i].sub) << i;
    EXPECT_EQ(in.gameExtraHeld, cases[i].extra) << i;
    EXPECT_EQ(in.gameDecidePressed, cases[i].decide) << i;
  }
  // Held, not pressed again.
  Sample(Keys({28}));
  Sample(Keys({28}));
  EXPECT_EQ(in.decideHeld, 1);
  EXPECT_EQ(in.decidePressed, 0);
  // A disabled key, a disabled button and an inactive window give nothing;
  // a forced button always counts.
  Sample(Keys({}));
  GameInput.keyEnabled[28] = 0;
  Sample(Keys({28}));
  EXPECT_EQ(in.decideHeld, 0);
  GameInput.cancelEnabled = 0;
  Sample(Keys({1}));
  EXPECT_EQ(in.cancelHeld, 0);
  Sample(Keys({57}), false);
  EXPECT_EQ(in.decideHeld, 0);
  EXPECT_EQ(in.keys[57], 0);
  GameInput.forcedDecide = 1;
  Sample(Keys({}), false);
  EXPECT_EQ(in.decideHeld, 1);
}

TEST_F(InputTest, KeyRepeatTimes) {
  // frames on which decide's repeat flag and the direction's repeat form are set
  const struct {
    int first, next, framesPerTick;
    std::vector<int> decide;
    std::vector<int> direction;
  } cases[] = {
      {16, 5, 1, {16, 21, 26}, {1, 16, 21, 26}},
      {16, 5, 2, {8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30}, {1, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30}},
      {3, 10, 1, {3, 13, 23}, {1, 3, 13, 23}},
      {0, 0, 1, {}, {}},  // both taken as 1: every frame
  };
  for (const auto& c : cases) {
    FreshShellState();
    GameScreen.inputSettings.keyRepeatFirst = c.first;
    GameScreen.inputSettings.keyRepeatNext = c.next;
    FramesPerTick = c.framesPerTick;
    std::vector<int> decide, direction;
    for (int frame = 1; frame <= 30; ++frame) {
      Sample(Keys({28, kRight}));
      if (GameInput.decideRepeat) decide.push_back(frame);
      if (GameInput.direction8Repeat) {
        direction.push_back(frame);
        EXPECT_EQ(GameInput.direction8Repeat, 6);
        EXPECT_EQ(GameInput.direction4Repeat, 6);
        EXPECT_EQ(GameInput.horizontalRepeat, 6);
      } else {
        EXPECT_EQ(GameInput.direction4Repeat, 0);
      }
      EXPECT_EQ(GameInput.decideFrames, frame);
    }
    if (c.first == 0) {
      EXPECT_EQ(decide.size(), 30u);
      EXPECT_EQ(direction.size(), 30u);
    } else {
      EXPECT_EQ(decide, c.decide) << c.first << "/" << c.next << "/" << c.framesPerTick;
      EXPECT_EQ(direction, c.direction) << c.first << "/" << c.next << "/" << c.framesPerTick;
    }
    // Releasing resets the count; a new direction repeats from its own first frame.
    Sample(Keys({kUp}));
    EXPECT_EQ(GameInput.decideFrames, 0);
    EXPECT_EQ(GameInput.direction8Repeat, 8);
  }
}

TEST_F(InputTest, KeyConfigurationSwapsAndRanges) {
  Game_InputSettings& r = GameScreen.inputSettings;
  // Defaults: Z, X, C and pad buttons 1, 2, 3.
  EXPECT_EQ(GetKeyConfig(KEYCFG_DECIDE, 1), 144);
  EXPECT_EQ(GetKeyConfig(KEYCFG_SUB, 0), 303);

  SetKeyConfig(1, 145, KEYCFG_DECIDE);  // decide takes cancel's key: they swap
  EXPECT_EQ(r.decideKey, 145);
  EXPECT_EQ(r.cancelKey, 144);
  SetKeyConfig(1, 130, KEYCFG_SUB);
  EXPECT_EQ(r.subKey, 130);
  for (int bad : {99, 356, -1, 0}) SetKeyConfig(1, bad, KEYCFG_SUB);  // ignored outside test play
  EXPECT_EQ(r.subKey, 130);

  const struct {
    int code;
    int mask;
    int readBack;
  } pads[] = {
      {301, 0x10, 301},    {302, 0x20, 302},      {307, 0x400, 307},     {310, 0x2000, 310},
      {311, 0x4000, 311},  {315, 0x40000, 315},   {316, 0x80000, 0},     {317, 0x100000, 0},
      {318, 0x400, 307},   {319, 0x2000, 310},    {320, 0x400000, 0},
  };
  for (const auto& p : pads) {
    SetKeyConfig(0, p.code, KEYCFG_SUB);
    EXPECT_EQ(r.subPadButton, p.mask) << p.code;
    EXPECT_EQ(GetKeyConfig(KEYCFG_SUB, 0), p.readBack) << p.code;
  }
  SetKeyConfig(0, 300, KEYCFG_SUB);
  SetKeyConfig(0, 321, KEYCFG_SUB);
  EXPECT_EQ(r.subPadButton, 0x400000);
  r = Game_InputSettings();
  SetKeyConfig(0, 302, KEYCFG_DECIDE);  // button 2 moves from cancel to decide; cancel gets button 1
  EXPECT_EQ(r.decidePadButton, 0x20);
  EXPECT_EQ(r.cancelPadButton, 0x10);
  EXPECT_EQ(r.subPadButton, 0x40);

  // A record other than the live one.
  Game_InputSettings other;
  SetKeyConfig(1, 200, KEYCFG_CANCEL, &other);
  EXPECT_EQ(other.cancelKey, 200);
  EXPECT_EQ(r.cancelKey, 145);
  EXPECT_EQ(GetKeyConfig(KEYCFG_CANCEL, 1, &other), 200);
  EXPECT_EQ(GetKeyConfig(3, 1), 0);
}

TEST_F(InputTest, ConfiguredPadCode318ActsLike307) {
  SetKeyConfig(0, 318, KEYCFG_DECIDE);
  Sample(Pad(0x400));
  EXPECT_EQ(GameInput.gameDecideHeld, 1);
  Sample(Pad(0));
  SetKeyConfig(0, 307, KEYCFG_DECIDE);
  Sample(Pad(0x400));
  EXPECT_EQ(GameInput.gameDecideHeld, 1);
  EXPECT_EQ(GetKeyConfig(KEYCFG_DECIDE, 0), 307);
}

TEST_F(InputTest, OutOfRangeKeyConfigIsReportedInTestPlay) {
  TestPlayMode = 1;
  GameSystem.gameState = 1;
  ::testing::internal::CaptureStderr();
  SetKeyConfig(1, 400, KEYCFG_DECIDE);
  SetKeyConfig(0, 330, KEYCFG_DECIDE);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ERROR: Key setting (keyboard) was given a value out of range (not 100-355)"), std::string::npos)
      << err;
  EXPECT_NE(err.find("ERROR: Key setting (pad)"), std::string::npos) << err;
  EXPECT_NE(err.find("\n400\n"), std::string::npos) << err;
  EXPECT_EQ(GameScreen.inputSettings.decideKey, 144);
}

TEST_F(InputTest, MouseClicksDragsAndScale) {
  const Game_Input& in = GameInput;
  // A press outside the screen does not start a click.
  Sample(Mouse(700, 100, false, KIT_MOUSE_LEFT));
  EXPECT_EQ(in.mouseLeft, 0);
  Sample(Mouse(100, 100, true, 0));
  Sample(Mouse(100, 100, true, KIT_MOUSE_LEFT));
  EXPECT_EQ(in.mouseLeft, 1);
  EXPECT_EQ(in.mouseLeftPressed, 1);
  // A drag that began inside stays held outside.
  Sample(Mouse(900, 100, false, KIT_MOUSE_LEFT));
  EXPECT_EQ(in.mouseLeft, 1);
  EXPECT_EQ(in.mouseLeftPressed, 0);
  EXPECT_EQ(in.mouseX, 640);  // clamped to the screen
  EXPECT_EQ(in.mouseMoveX, 540);
  Sample(Mouse(900, 100, false, 0));
  EXPECT_EQ(in.mouseLeft, 0);
  Sample(Mouse(900, 100, false, KIT_MOUSE_RIGHT));
  EXPECT_EQ(in.mouseRight, 0);

  // Window scale 2: positions in game pixels.
  WindowScale = 2;
  ScreenPixelWidth = 1000;
  ScreenPixelHeight = 800;
  Sample(Mouse(601, 301, true, 0));
  EXPECT_EQ(in.mouseX, 300);
  EXPECT_EQ(in.mouseY, 150);
  Sample(Mouse(-40, 5000, false, 0));
  EXPECT_EQ(in.mouseX, 0);
  EXPECT_EQ(in.mouseY, 400);
  // Forced values are in screen pixels too and last one sample.
  GameInput.forcedMouseX = 200;
  GameInput.forcedWheel = 3;
  GameInput.forcedMouseLeft = 1;
  KitInputState wheel = Mouse(10, 10, true, 0);
  wheel.mouse.wheel = -1;
  Sample(wheel);
  EXPECT_EQ(in.mouseX, 100);
  EXPECT_EQ(in.mouseY, 5);
  EXPECT_EQ(in.mouseWheel, 3);
  EXPECT_EQ(in.mouseLeftPressed, 1);
  Sample(wheel);
  EXPECT_EQ(in.mouseX, 5);
  EXPECT_EQ(in.mouseWheel, -1);
  EXPECT_EQ(in.mouseLeft, 0);
  // An inactive window keeps the last position.
  Sample(Mouse(300, 300, true, KIT_MOUSE_LEFT), false);
  EXPECT_EQ(in.mouseX, 5);
  EXPECT_EQ(in.mouseLeft, 0);
}

// With the game hiding the pointer it hides over the game screen of the
// active window, also while scripts have switched the mouse off.
TEST_F(InputTest, HiddenPointerShowsOnlyAwayFromTheActiveScreen) {
  LiveInputSettings().mousePointerShown = 0;
  struct Case {
    const char* what;
    bool inside, active, mouseEnabled;
    int shown;
  };
  const Case cases[] = {
      {"over the screen", true, true, true, 0},
      {"outside the screen", false, true, true, 1},
      {"window inactive", true, false, true, 1},
      {"over the screen, mouse switched off", true, true, false, 0},
      {"outside the screen, mouse switched off", false, true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameInput.mouseEnabled = c.mouseEnabled ? 1 : 0;
    Sample(Mouse(100, 100, c.inside, 0), c.active);
    EXPECT_EQ(GameInput.cursorShownState, c.shown);
  }
}

// The rule holds every sample, also after something else (a window-mode
// switch by a system key) has set the pointer by the setting alone.
TEST_F(InputTest, HiddenPointerRuleHoldsAfterTheCursorWasSetElsewhere) {
  LiveInputSettings().mousePointerShown = 0;
  Sample(Mouse(900, 100, false, 0));
  EXPECT_TRUE(kit::S().cursorShown);
  ShowMouseCursor(0);  // as a switch to full screen does
  Sample(Mouse(900, 100, false, 0));
  EXPECT_TRUE(kit::S().cursorShown);
  ShowMouseCursor(1);
  Sample(Mouse(100, 100, true, 0));
  EXPECT_FALSE(kit::S().cursorShown);
}

TEST_F(InputTest, FunctionKeysAndModifiers) {
  const Game_Input& in = GameInput;
  Sample(Keys({60, 87, 88, 29, 54, 184, 70}));
  EXPECT_EQ(in.functionPressed[2], 1);
  EXPECT_EQ(in.functionPressed[11], 1);
  EXPECT_EQ(in.functionPressed[12], 1);
  EXPECT_EQ(in.functionPressed[5], 0);
  EXPECT_TRUE(in.ctrlHeld && in.shiftHeld && in.altHeld && in.printScreenHeld && in.printScreenPressed);
  Sample(Keys({60, 87, 70}));
  EXPECT_EQ(in.functionHeld[2], 1);
  EXPECT_EQ(in.functionPressed[2], 0);
  EXPECT_EQ(in.functionHeld[12], 0);
  EXPECT_TRUE(in.printScreenHeld && !in.printScreenPressed && !in.ctrlHeld);
  Sample(Keys({87}), false);
  EXPECT_EQ(in.functionHeld[11], 0);
}

TEST_F(InputTest, TheTitlePointResetKeepsAHeldFunctionKeyFromPressingAgain) {
  Game_Input& in = GameInput;
  Sample(Keys({88, kUp}));  // F12 asks for the reset; up is held
  ASSERT_EQ(in.functionPressed[12], 1);
  in.decideEnabled = in.playerUpEnabled = in.keyEnabled[30] = 0;
  in.forcedMouseX = 5;
  ResetInputAtTitlePoint();
  EXPECT_EQ(in.direction8, 0);
  EXPECT_EQ(in.keys[88], 0);
  EXPECT_TRUE(in.decideEnabled && in.playerUpEnabled && in.keyEnabled[30]);
  EXPECT_EQ(in.forcedMouseX, -1000);
  EXPECT_EQ(in.pov, -1);
  for (int frame = 0; frame < 3; ++frame) {
    Sample(Keys({88}));
    EXPECT_EQ(in.functionPressed[12], 0) << "frame " << frame;
  }
}

TEST_F(InputTest, KeyCodeNames) {
  const struct {
    int key;
    const char* english;
    const char* japanese;
  } names[] = {
      {1, "ESC", "ESC"},         {2, "1", "1"},           {11, "0", "0"},           {16, "Q", "Q"},
      {29, "Left Ctrl", "左Ctrl"}, {42, "Left Shift", "左Shift"}, {43, "\\", "\\"}, {50, "M", "M"},
      {57, "SPACE", "SPACE"},    {68, "F10", "F10"},      {87, "F11", "F11"},       {156, "Num Enter", "Num Enter"},
      {184, "Right Alt", "右Alt"}, {200, "↑", "↑"},        {211, "DEL", "DEL"},      {13, "???", "???"},
      {84, "???", "???"},        {255, "???", "???"},     {-1, "???", "???"},       {300, "???", "???"},
  };
  std::string out;
  for (const auto& n : names) {
    MessageLanguage = 1;
    GetKeyCodeName(out, n.key);
    EXPECT_EQ(out, n.english) << n.key;
    MessageLanguage = 0;
    GetKeyCodeName(out, n.key);
    EXPECT_EQ(out, n.japanese) << n.key;
  }
  MessageLanguage = 1;
  GetKeyConfigName(out, KEYCFG_DECIDE, 1);
  EXPECT_EQ(out, "Z");
  GetKeyConfigName(out, KEYCFG_CANCEL, 0);
  EXPECT_EQ(out, "Button 2");
  MessageLanguage = 0;
  GetKeyConfigName(out, KEYCFG_CANCEL, 0);
  EXPECT_EQ(out, "ボタン2");
  SetKeyConfig(0, 320, KEYCFG_SUB);
  GetKeyConfigName(out, KEYCFG_SUB, 0);
  EXPECT_EQ(out, "");
}

TEST_F(InputTest, KeyInputHelpers) {
  int last = 0;
  Sample(Keys({28, 44}));  // Enter is skipped by the scan
  EXPECT_EQ(GetKeyboardInputCode(0, 0, last, 0), 144);
  EXPECT_EQ(GetKeyboardInputCode(0, 0, last, 128), 128);  // a code tests that key
  EXPECT_EQ(GetKeyboardInputCode(0, 0, last, 145), 0);
  // With a flag only newly pressed keys count; the first flag remembers the key.
  EXPECT_EQ(GetKeyboardInputCode(1, 0, last, 0), 144);
  EXPECT_EQ(last, 44);
  Sample(Keys({28, 44}));
  EXPECT_EQ(GetKeyboardInputCode(0, 1, last, 0), 0);  // held from before
  EXPECT_EQ(last, 0);
  Sample(Keys({44, 45}));
  EXPECT_EQ(GetKeyboardInputCode(0, 1, last, 0), 145);
  EXPECT_EQ(last, 0);
  Sample(Keys({147}));  // beyond the scanned range
  EXPECT_EQ(GetKeyboardInputCode(0, 0, last, 0), 0);

  Sample(Pad(0x10 | 0x40));
  EXPECT_EQ(GetPadInputCode(0, 0, last, 0), 301);
  EXPECT_EQ(GetPadInputCode(0, 0, last, 303), 303);
  EXPECT_EQ(GetPadInputCode(0, 0, last, 302), 0);
  EXPECT_EQ(GetPadInputCode(0, 0, last, 318), 0);  // other codes of 300..320 find nothing
  EXPECT_EQ(GetPadInputCode(1, 0, last, -1), 301);
  EXPECT_EQ(last, 301);
  EXPECT_EQ(GetPadInputCode(1, 0, last, -1), 0);  // once while the last key remembers it
  EXPECT_EQ(GetPadInputCode(0, 0, last, -1), 301);
  Sample(Pad(0));
  EXPECT_EQ(GetPadInputCode(1, 0, last, -1), 0);
  EXPECT_EQ(last, 0);
}

TEST_F(InputTest, ScriptedInputArrivesThroughTheKit) {
  ASSERT_EQ(InitKit(), 0);
  std::string why;
  ASSERT_TRUE(LoadKitInputScriptText("2 press Z\n3 release Z\n3 press Up\n", &why)) << why;
  GameInput.Sample();
  EXPECT_EQ(GameInput.gameDecideHeld, 0);
  GameInput.Sample();
  EXPECT_EQ(GameInput.gameDecidePressed, 1);
  GameInput.Sample();
  EXPECT_EQ(GameInput.gameDecideHeld, 0);
  EXPECT_EQ(GameInput.direction8, 8);
}

}  // namespace
