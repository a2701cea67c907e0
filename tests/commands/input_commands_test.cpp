// The key-input command (at once and waiting), simulated input and input
// enabling, run over common events with the input state set by hand.
#include <algorithm>
#include <climits>

#include "interpreter/interpreter_fixture.h"
#include "shellstate/game_input.h"

namespace interp_test {
namespace {

// The control word keeps the reading in bits 0 to 3, button choices from bit 4, this flag in bit 7
// and the kind from bit 8.
constexpr int32_t kInputWaits = 1 << 7;
constexpr int32_t kSpecific = 1 << 12;
// Kind(4) | 3 is 0x403. Kinds have to stay below 16, or they would run into the specific-key flag
// at bit 12.
int32_t Kind(int kind) { return kind << 8; }

class InputCommands : public InterpreterTest {
 protected:
  // A fresh frame of input: what was held becomes the previous state.
  static void NextInputFrame() {
    // Only the fields these tests need are moved on. Clearing the press makes it last a single
    // frame, so it cannot answer a later wait.
    Game_Input& in = GameInput;
    in.previousUp = in.up;
    in.gameDecidePressed = 0;
  }
};

// Angles are tenths of a degree, clockwise from the right: down is 900 and up-left 2250. The
// distance is a root of squares, 300 and 400 giving 500. Directions use the digits of a number
// pad, so a POV of 22500, down-left, reads 1. A full trigger of 255 is scaled to 1000.
TEST_F(InputCommands, ReadingsWithoutWaiting) {
  struct Case {
    const char* what;
    int32_t control;
    void (*setUp)(Game_Input&);
    int32_t expected;
  };
  const Case cases[] = {
      {"stick fully right: angle 0", Kind(4) | 3, [](Game_Input& in) { in.stickX = 1000; }, 0},
      {"stick fully down: angle 900", Kind(4) | 3, [](Game_Input& in) { in.stickY = 1000; }, 900},
      {"stick up-left: angle 2250", Kind(4) | 3, [](Game_Input& in) { in.stickX = in.stickY = -500; }, 2250},
      {"stick centred: angle 0", Kind(4) | 3, [](Game_Input&) {}, 0},
      {"stick distance", Kind(4) | 4, [](Game_Input& in) { in.stickX = 300, in.stickY = 400; }, 500},
      {"no trigger reading", Kind(4) | 9, [](Game_Input& in) { in.leftTrigger = -1; }, -3},
      {"trigger full", Kind(4) | 10, [](Game_Input& in) { in.rightTrigger = 255; }, 1000},
      {"POV up-right counts as up", Kind(5) | 3, [](Game_Input& in) { in.rawPov = 4500; }, 8},
      {"POV up-right counts as right", Kind(5) | 6, [](Game_Input& in) { in.rawPov = 4500; }, 6},
      {"POV eight-way", Kind(5) | 2, [](Game_Input& in) { in.rawPov = 22500; }, 1},
      {"POV centred", Kind(5) | 3, [](Game_Input& in) { in.rawPov = -1; }, 0},
      {"no touch point", Kind(6) | 1, [](Game_Input&) {}, -1},
      {"eight-way direction", Kind(0) | 2, [](Game_Input& in) { in.direction8 = 9; }, 9},
      {"held decide", Kind(0) | (1 << 4), [](Game_Input& in) { in.gameDecideHeld = 1; }, 10},
      {"cancel not selected", Kind(0) | (1 << 4), [](Game_Input& in) { in.gameCancelHeld = 1; }, 0},
      {"mouse y", Kind(3) | 2, [](Game_Input& in) { in.mouseY = 77; }, 77},
      {"middle button", Kind(3) | (7 << 4), [](Game_Input& in) { in.mouseMiddle = 1; }, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetInputState();
    c.setUp(GameInput);
    // The variable starts at 12345, so an expected 0 has to be written by the command and cannot
    // be a leftover.
    Common(0, {Set(V + 0, 12345), Cmd(CMD_KEY_INPUT, {V + 0, c.control})});
    Start(0);
    Frame();
    EXPECT_EQ(Var(0), c.expected);
    // Without the waiting flag the script ends in the same frame even when the reading is 0.
    EXPECT_TRUE(Idle());
  }
}

// With repeat off, a button already down does not end the wait; only the press flag of a new push
// does.
TEST_F(InputCommands, WaitingForDecideNeedsANewPress) {
  Common(0, {Cmd(CMD_KEY_INPUT, {V + 0, kInputWaits | Kind(0) | (1 << 4)}), Set(V + 1, 1)});
  GameInput.gameDecideHeld = 1;  // held from before the command
  Start(0);
  Frame();
  Frames(3);
  EXPECT_EQ(Var(0), 0);
  EXPECT_EQ(Var(1), 0);
  // Shows that the script is still held at the command and has not ended with a 0.
  EXPECT_EQ(MainInterpreter().keyWait, 1);
  GameInput.gameDecidePressed = 1;
  Frame();  // the press is taken; the next command runs on the next frame
  EXPECT_EQ(Var(0), 10);
  EXPECT_EQ(Var(1), 0);
  NextInputFrame();
  Frame();
  EXPECT_EQ(Var(1), 1);
}

// With system variable 59 at 1, holding decide is enough, but only on a frame whose repeat flag is
// set: the two frames before it still read 0.
TEST_F(InputCommands, RepeatDecideCountsItsRepeatTimes) {
  Common(0, {Cmd(CMD_KEY_INPUT, {V + 0, kInputWaits | Kind(0) | (1 << 4)})});
  GameInput.gameDecideHeld = 1;
  Start(0);
  GameVariables.WriteSystemVariable(59, 1);
  Frame();
  Frame();
  EXPECT_EQ(Var(0), 0);
  GameInput.decideRepeat = 1;
  Frame();
  EXPECT_EQ(Var(0), 10);
}

// System variables 59 and 60 turn on repeating for decide and cancel. In the last row both buttons
// are held and only cancel is at its repeat time, yet decide is looked at first and the result
// stays 0.
TEST_F(InputCommands, RepeatingButtonsEndAWaitAtTheirRepeatTimes) {
  struct Case {
    const char* what;
    int32_t buttons;  // bit 4 decide, bit 5 cancel
    void (*hold)(Game_Input&);
    int32_t expected;
  };
  const Case cases[] = {
      {"decide repeats", 1 << 4, [](Game_Input& in) { in.gameDecideHeld = in.decideRepeat = 1; }, 10},
      {"cancel repeats", 1 << 5, [](Game_Input& in) { in.gameCancelHeld = in.cancelRepeat = 1; }, 11},
      {"decide held with repeat on holds back cancel's repeat", (1 << 4) | (1 << 5),
       [](Game_Input& in) { in.gameDecideHeld = in.gameCancelHeld = in.cancelRepeat = 1; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetInputState();
    GameVariables.WriteSystemVariable(59, 1);
    GameVariables.WriteSystemVariable(60, 1);
    Common(0, {Cmd(CMD_KEY_INPUT, {V + 0, kInputWaits | Kind(0) | c.buttons})});
    Start(0);
    Frame();
    Frame();
    EXPECT_EQ(Var(0), 0);  // nothing held yet
    // Held only after two empty frames, so the wait is already under way when the button goes
    // down.
    c.hold(GameInput);
    Frame();
    EXPECT_EQ(Var(0), c.expected);
  }
}

// A wait ends on any reading other than 0, so a negative one counts as well. The following command
// runs on a later frame, as after a press.
TEST_F(InputCommands, WaitingAcceptsAnyCodeButZero) {
  // No touch point reads -1, which ends a wait at once.
  Common(0, {Cmd(CMD_KEY_INPUT, {V + 0, kInputWaits | Kind(6) | 2, 0}), Set(V + 1, 1)});
  Start(0);
  Frame();
  Frame();
  EXPECT_EQ(Var(0), -1);
  Frame();
  EXPECT_EQ(Var(1), 1);
}

// The command code counts as the first argument. Without a key code the specific flag has no
// effect and the held key is found; with 144 only that key is read, and it is up.
TEST_F(InputCommands, SpecificKeyNeedsItsFourthArgument) {
  Common(0, {Cmd(CMD_KEY_INPUT, {V + 0, kSpecific | Kind(1)}), Cmd(CMD_KEY_INPUT, {V + 1, kSpecific | Kind(1), 144})});
  GameInput.keys[30] = 1;  // A, code 130; the tested key 144 (Z) is up
  Start(0);
  Frame();
  EXPECT_EQ(Var(0), 130);  // three arguments: any key
  EXPECT_EQ(Var(1), 0);
}

// The top bits choose the device: 0 for buttons, 1 for keys, 2 for the mouse. 0x81 forces decide
// and up. Key codes lose 100 and are held within the table, so 50 reaches entry 0 and 400 entry
// 255. For the mouse, 2 is the right button, 8 the position and 16 the wheel.
TEST_F(InputCommands, SimulatedInputForcesOneSample) {
  Common(0, {
                Cmd(CMD_SIMULATE_INPUT, {0x81}),
                Cmd(CMD_SIMULATE_INPUT, {1 << 28, 50}),
                Cmd(CMD_SIMULATE_INPUT, {1 << 28, 400}),
                Cmd(CMD_SIMULATE_INPUT, {(2 << 28) | 2 | 8, 40, 50}),
                Cmd(CMD_SIMULATE_INPUT, {(2 << 28) | 16, -3}),
            });
  Start(0);
  Frame();
  const Game_Input& in = GameInput;
  EXPECT_EQ(in.forcedDecide, 1);
  EXPECT_EQ(in.forcedUp, 1);
  EXPECT_EQ(in.forcedCancel, 0);
  EXPECT_EQ(in.forcedKeys[0], 1);
  EXPECT_EQ(in.forcedKeys[255], 1);
  EXPECT_EQ(in.forcedMouseRight, 1);
  EXPECT_EQ(in.forcedMouseLeft, 0);
  EXPECT_EQ(in.forcedMouseX, 40);
  EXPECT_EQ(in.forcedMouseY, 50);
  EXPECT_EQ(in.forcedWheel, -3);
}

// A key code far below the keyboard's reaches the table's first entry, as
// any code below 100 does, for simulated presses and for enabling alike.
TEST_F(InputCommands, KeyCodesFarBelowTheTableReachItsFirstEntry) {
  // Taking 100 from either of the first two would overflow, INT_MIN + 99 being the largest code
  // that does; -5 is an ordinary code below the table.
  for (int32_t code : {INT_MIN, INT_MIN + 99, -5}) {
    SCOPED_TRACE(code);
    ResetInputState();
    std::fill(std::begin(GameInput.forcedKeys), std::end(GameInput.forcedKeys), 0);
    Common(0, {Cmd(CMD_SIMULATE_INPUT, {1 << 28, code}), Cmd(CMD_INPUT_ENABLE, {(1 << 28) | (1 << 8), code})});
    Start(0);
    Frame();
    const Game_Input& in = GameInput;
    EXPECT_EQ(in.forcedKeys[0], 1);
    // The count shows that no other entry was touched. The table was cleared above so that it
    // covers this code alone.
    EXPECT_EQ(std::count(std::begin(in.forcedKeys), std::end(in.forcedKeys), 1), 1);
    EXPECT_EQ(in.keyEnabled[0], 0);
    EXPECT_EQ(std::count(std::begin(in.keyEnabled), std::end(in.keyEnabled), 0), 1);
  }
}

// Bits 8 and up hold the setting: 0 turns both uses on, 1 turns off the player's and 2 both. Keys
// have a single flag, which setting 1 clears. Key code -1 means every key, and the order matters:
// all go off first, then 130 brings entry 30 back.
TEST_F(InputCommands, InputEnableForScriptsAndForThePlayer) {
  Common(0, {
                Cmd(CMD_INPUT_ENABLE, {0x01 | (1 << 8)}),  // decide: the player's use off
                Cmd(CMD_INPUT_ENABLE, {0x80 | (2 << 8)}),  // up: both off
                Cmd(CMD_INPUT_ENABLE, {(1 << 28) | 0 | (1 << 8), -1}),  // every key off
                Cmd(CMD_INPUT_ENABLE, {(1 << 28) | 0, 130}),            // then A on again
                Cmd(CMD_INPUT_ENABLE, {(1 << 28) | 2 | (1 << 8)}),      // the pad off
            });
  Start(0);
  Frame();
  const Game_Input& in = GameInput;
  EXPECT_EQ(in.decideEnabled, 1);
  EXPECT_EQ(in.playerDecideEnabled, 0);
  EXPECT_EQ(in.upEnabled, 0);
  EXPECT_EQ(in.playerUpEnabled, 0);
  // Cancel was never named, so it has to be untouched by the commands for decide and up.
  EXPECT_EQ(in.cancelEnabled, 1);
  EXPECT_EQ(std::count(std::begin(in.keyEnabled), std::end(in.keyEnabled), 1), 1);
  EXPECT_EQ(in.keyEnabled[30], 1);
  EXPECT_EQ(in.padEnabled, 0);
  EXPECT_EQ(in.mouseEnabled, 1);
  // A reset also gives the player back what a script had switched off.
  ResetInputState();
  EXPECT_EQ(GameInput.playerDecideEnabled, 1);
}

}  // namespace
}  // namespace interp_test
