// The choice window in the frame's order: the start row, selectable rows,
// every close with its delivered result and sounds, the frame's fade and the
// cursor boxes for every chip size and behaviour version.
#include <climits>

#include "interpreter/game_interpreter.h"
#include "messages/messages.h"
#include "presentation/text_tokens.h"
#include "windows_fixture.h"

namespace windows_test {
namespace {

class ChoiceWindowTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    GameScreen.messageDisplayWait = 0;
  }
  // Opens the choices (one row per line of `rows`) and runs the frames until
  // they take input.
  void Choose(const std::string& rows, int count, int cancel = -1, int options = 0) {
    GameSystem.choice.pendingText = rows;
    GameSystem.choice.count = count;
    GameSystem.choice.cancelSetting = cancel;
    GameSystem.choice.options = options;
    GameSystem.choice.SetWaiter(0, MainInterpreter().Ref());
    MainInterpreter().SetBranchSlot(0, -7);
    for (int i = 0; i < 8 && choice_.isOpen == 0; ++i) Frame();
    for (int i = 0; i < 8 && choice_.isOpen && !choice_.text.IsFullyShown(); ++i) Frame();
    while (choice_.isOpen && choice_.openDelay > 0) Frame();
    Frame();
  }
  int Delivered() const { return MainInterpreter().GetBranchSlot(0); }
};

TEST_F(ChoiceWindowTest, TheStartRowIsClampedAndTheNextRowVariableCleared) {
  struct Case {
    int next, expected;
  };
  for (const Case& c : {Case{5, 2}, Case{1, 1}, Case{-4, 0}}) {
    SCOPED_TRACE(c.next);
    choice_.Close();
    Frame();
    GameScreen.nextChoiceRow = c.next;
    Choose("a\nb\nc\n", 3);
    EXPECT_EQ(choice_.row, c.expected);
    EXPECT_EQ(GameScreen.nextChoiceRow, 0);
    EXPECT_EQ(GameSystem.choice.selected, c.expected);
  }
}

TEST_F(ChoiceWindowTest, EmptyRowsAreSkippedBothWays) {
  Choose("\n\nc\nd\n", 4);
  ASSERT_EQ(choice_.text.lineHeights.size(), 4u);
  EXPECT_EQ(choice_.row, 2);
  struct Step {
    int direction, row;
  };
  for (const Step& s : {Step{2, 3}, Step{2, 2}, Step{8, 3}, Step{8, 2}}) {
    GameInput.direction4Repeat = s.direction;
    Frame();
    EXPECT_EQ(choice_.row, s.row);
  }
}

TEST_F(ChoiceWindowTest, WithoutSelectableRowsTheCursorKeepsItsStartRow) {
  // A position token lays a row out without giving it a height.
  const std::string noHeight = MakeTextToken(TEXT_CODE_POS_X, 5004) + "\n";
  GameScreen.nextChoiceRow = 1;
  Choose(noHeight + noHeight + noHeight, 3);
  ASSERT_EQ(choice_.isOpen, 1);
  ASSERT_EQ(choice_.text.lineHeights, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(choice_.row, 1);
  GameInput.direction4Repeat = 2;
  Frame();
  EXPECT_EQ(choice_.row, 2);  // the first step stands
  GameInput.direction4Repeat = 8;
  Frame();
  EXPECT_EQ(choice_.row, 1);
}

// Rows that lay nothing out leave no line: the window closes as it opens and
// delivers the cancel row, allowed or not.
TEST_F(ChoiceWindowTest, RowsWithoutALineCloseAtOnceWithTheCancelRow) {
  for (const int cancel : {2, -1}) {
    SCOPED_TRACE(cancel);
    // The open delay set before the layout still runs down after such a close.
    while (choice_.openDelay > 0) Frame();
    Frame();
    GameSystem.choice.pendingText = "\n\n\n";
    GameSystem.choice.count = 3;
    GameSystem.choice.cancelSetting = cancel;
    GameSystem.choice.SetWaiter(0, MainInterpreter().Ref());
    MainInterpreter().SetBranchSlot(0, -7);
    choice_.Update();
    EXPECT_EQ(choice_.isOpen, 0);
    EXPECT_EQ(Delivered(), cancel + 2);
    EXPECT_EQ(GameSystem.choice.selected, cancel);
    EXPECT_TRUE(GameSystem.choice.pendingText.empty());
    EXPECT_EQ(GameSystem.choice.waiterDepth, -1);
  }
}

TEST_F(ChoiceWindowTest, EveryCloseDeliversItsRowPlusTwo) {
  struct Case {
    const char* name;
    int cancel, options;
    void (*press)();
    int delivered;  // -7: not closed
    int selected;   // system variable 20 after the update
  };
  // The mouse rests outside the window, so a click keeps the keyboard's row.
  const Case cases[] = {
      {"decide", -1, 0, [] { GameInput.gameDecidePressed = 1; }, 3, 1},
      {"cancel not allowed", -1, 0, [] { GameInput.gameCancelPressed = 1; }, -7, 1},
      {"cancel to row 2", 2, 0, [] { GameInput.gameCancelPressed = 1; }, 4, 2},
      // Both in one update: the decide delivers, the cancel still moves the cursor.
      {"decide and cancel", 0, 0, [] { GameInput.gameDecidePressed = GameInput.gameCancelPressed = 1; }, 3, 0},
      {"left key", -1, 1, [] { GameInput.left = 1; }, 100, 98},
      {"left key without its flag", -1, 2, [] { GameInput.left = 1; }, -7, 1},
      {"right key", -1, 2, [] { GameInput.right = 1; }, 101, 99},
      // A forced close stops before the cursor is copied.
      {"forced", -1, 0, [] { GameSystem.choice.closeRequest = true; }, 3, 1},
      {"forced with flag 4", -1, 4, [] { GameSystem.choice.closeRequest = true; }, 102, 1},
      {"left click", -1, 0, [] { GameScreen.mouseInput = 1, GameInput.mouseLeftPressed = 1; }, 3, 1},
      {"left click without mouse input", -1, 0, [] { GameInput.mouseLeftPressed = 1; }, -7, 1},
      {"right click", 2, 0, [] { GameScreen.mouseInput = 1, GameInput.mouseRightPressed = 1; }, 4, 2},
      {"right click, cancel not allowed", -1, 0, [] { GameScreen.mouseInput = 1, GameInput.mouseRightPressed = 1; },
       -7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    choice_.Close();
    Frame();
    GameScreen.mouseInput = 0;
    GameInput.mouseX = GameInput.mouseY = 0;
    GameScreen.nextChoiceRow = 1;
    Choose("a\nb\nc\n", 3, c.cancel, c.options);
    ASSERT_EQ(choice_.isOpen, 1);
    c.press();
    Frame();
    EXPECT_EQ(Delivered(), c.delivered);
    EXPECT_EQ(GameSystem.choice.selected, c.selected);
    EXPECT_EQ(choice_.isOpen, c.delivered == -7 ? 1 : 0);
    if (c.delivered == -7) continue;
    EXPECT_TRUE(GameSystem.choice.pendingText.empty());
    EXPECT_EQ(GameSystem.choice.waiterDepth, -1);
    EXPECT_EQ(GameSystem.choice.closeRequest, 0);
  }
}

TEST_F(ChoiceWindowTest, ChoicesWithAMessageWaitForItsEndAndThenCloseIt) {
  GameSystem.choice.withMessage = true;
  GameSystem.message.pendingText = "m";
  GameSystem.choice.pendingText = "a\nb\n";
  GameSystem.choice.count = 2;
  GameSystem.choice.SetWaiter(0, MainInterpreter().Ref());
  MainInterpreter().SetBranchSlot(0, -7);
  choice_.Update();
  EXPECT_EQ(choice_.isOpen, 0);  // the message is not at its end yet
  EXPECT_EQ(GameSystem.choice.selected, -1);
  for (int i = 0; i < 10 && !(choice_.isOpen && choice_.openDelay == 0 && choice_.text.IsFullyShown()); ++i) Frame();
  ASSERT_EQ(choice_.isOpen, 1);
  Frame();
  GameInput.gameDecidePressed = 1;
  Frame();
  EXPECT_EQ(Delivered(), 2);
  // The message, updated after the choices, closes in the same frame.
  EXPECT_EQ(message_.isOpen, 0);
  EXPECT_EQ(GameSystem.choice.withMessage, 0);
}

TEST_F(ChoiceWindowTest, TheFrameFadesInAndTheCursorWaitsForIt) {
  WindowImage(1, 24, 24, 1);
  WindowImage(2, 24, 24, 1);
  choice_.LoadGraphics();
  ASSERT_EQ(choice_.windowLoaded, 1);
  ASSERT_EQ(choice_.cursorLoaded, 1);
  EXPECT_EQ(choice_.cursorCellHeight, 8);
  GameSystem.choice.pendingText = "a\nb\n";
  GameSystem.choice.count = 2;
  Frame();
  ASSERT_EQ(choice_.openDelay, 4);
  std::vector<int> fades;
  for (int i = 0; i < 10 && choice_.fade < 255; ++i) {
    Frame();
    fades.push_back(choice_.fade);
  }
  // Four frames of delay, then 64 a frame up to 255.
  EXPECT_EQ(fades, (std::vector<int>{0, 0, 0, 0, 64, 128, 192, 255}));
  // With the frame shown the delay runs three times as fast.
  choice_.openDelay = 6;
  Frame();
  EXPECT_EQ(choice_.openDelay, 3);
}

TEST_F(ChoiceWindowTest, APatternCountTooLargeForTheImageReportsAndLeavesNoCursor) {
  WindowImage(2, 24, 24, 9);
  choice_.LoadGraphics();
  EXPECT_EQ(choice_.cursorLoaded, 0);
  EXPECT_TRUE(choice_.cursorCells.empty());
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_NE(Reports()[0].Joined().find(TranslateText("選択肢カーソル指定の「縦分割数」が[画像サイズ/3]を超えています！")), std::string::npos);
  WindowImage(2, 24, 48, 2);
  choice_.LoadGraphics();
  EXPECT_EQ(choice_.cursorLoaded, 1);
  EXPECT_EQ(choice_.cursorCells.size(), 1u + 3 * 6);
  EXPECT_EQ(choice_.cursorPatternCount, 2);
}

TEST_F(ChoiceWindowTest, BoxesForEveryChipSizeAndVersion) {
  struct Case {
    int version, chip;
    int frame[4];
    int cursor[4];
  };
  // left 100, top 50, width 80, height 60; row 0 at top 0, height 20; margins 6 and 5.
  const Case cases[] = {
      {227, 16, {99, 50, 172, 100}, {106, 57, 165, 79}},
      {227, 32, {100, 50, 183, 112}, {110, 62, 171, 85}},
      {227, 40, {100, 50, 193, 112}, {116, 66, 177, 89}},
      {229, 40, {100, 50, 193, 118}, {116, 66, 177, 89}},
      {227, 48, {100, 50, 196, 122}, {115, 69, 182, 92}},
      {230, 32, {94, 50, 186, 120}, {96, 52, 184, 78}},
  };
  GameScreen.choiceMarginX = 6;
  GameScreen.choiceMarginY = 5;
  choice_.left = 100;
  choice_.top = 50;
  choice_.width = 80;
  choice_.height = 60;
  choice_.text.lineTops = {0};
  choice_.text.lineHeights = {20};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version * 100 + c.chip);
    SetVersion(c.version);
    ChipSize = c.chip;
    int frame[4], cursor[4];
    choice_.FrameBox(frame);
    ASSERT_TRUE(choice_.CursorBox(0, cursor));
    EXPECT_EQ(std::vector<int>(frame, frame + 4), std::vector<int>(c.frame, c.frame + 4));
    EXPECT_EQ(std::vector<int>(cursor, cursor + 4), std::vector<int>(c.cursor, c.cursor + 4));
  }
  int box[4];
  EXPECT_FALSE(choice_.CursorBox(1, box));  // no line for row 1
}

// A script may place the choices anywhere in 32 bits: the window's edges stop
// at the ends of the range instead of wrapping round onto the screen.
TEST_F(ChoiceWindowTest, AWindowPlacedFarOutStopsAtTheEndsOfTheRange) {
  WindowScale = 2;
  GameScreen.choiceX = INT32_MIN;
  GameScreen.choiceY = INT32_MAX;
  GameScreen.choiceMarginX = 6;
  GameScreen.choiceMarginY = 5;
  for (int version : {227, 230}) {
    SCOPED_TRACE(version);
    SetVersion(version);
    Choose("a\nb\n", 2);
    ASSERT_TRUE(choice_.isOpen);
    EXPECT_EQ(choice_.left, INT32_MIN);
    EXPECT_LT(choice_.text.originX, 0.0f);
    EXPECT_GT(choice_.text.originY, 0.0f);
    int frame[4], cursor[4];
    choice_.FrameBox(frame);
    ASSERT_TRUE(choice_.CursorBox(0, cursor));
    EXPECT_EQ(frame[0], INT32_MIN);
    EXPECT_LT(frame[2], 0);
    EXPECT_EQ(frame[3], INT32_MAX);
    EXPECT_LT(cursor[2], 0);
    EXPECT_EQ(cursor[3], INT32_MAX);
    choice_.Close();
    Frame();
  }
}

// A choice command indented 128 or more deep waits at a negative depth, which
// has no branch slot (255 reads as -1): the result goes nowhere, but the
// script goes on instead of waiting for ever.
TEST_F(ChoiceWindowTest, AWaiterAtADepthWithoutABranchSlotIsReleased) {
  for (int depth : {-56, -1, 500}) {
    SCOPED_TRACE(depth);
    Choose("a\nb\n", 2);
    ASSERT_EQ(choice_.isOpen, 1);
    GameSystem.choice.SetWaiter(depth, MainInterpreter().Ref());
    MainInterpreter().messageWait = 1;
    GameInput.gameDecidePressed = 1;
    Frame();
    GameInput.gameDecidePressed = 0;
    EXPECT_EQ(choice_.isOpen, 0);
    EXPECT_EQ(MainInterpreter().messageWait, 0);
    EXPECT_FALSE(GameSystem.choice.Waited());
    Frame();
  }
}

TEST_F(ChoiceWindowTest, TheMouseMovesTheCursorToTheRowUnderIt) {
  GameScreen.mouseInput = 1;
  Choose("a\nb\nc\n", 3, 0);
  int box[4];
  ASSERT_TRUE(choice_.CursorBox(2, box));
  GameInput.mouseX = (box[0] + box[2]) / 2;
  GameInput.mouseY = (box[1] + box[3]) / 2;
  Frame();
  EXPECT_EQ(choice_.row, 2);
  EXPECT_EQ(GameSystem.choice.selected, 2);
  GameInput.mouseX = box[0];  // on the edge: outside
  GameInput.mouseLeftPressed = 1;
  Frame();
  EXPECT_EQ(Delivered(), 4);
}

// The cursor follows the four-way direction: a side key pressed while up is
// held takes over, so the up key's repeat does not move the cursor again.
TEST_F(ChoiceWindowTest, TheCursorFollowsTheDirectionPressedLast) {
  Choose("a\nb\nc\n", 3);
  ASSERT_EQ(choice_.row, 0);
  constexpr int kUp = 200, kRight = 205;
  struct Step {
    std::vector<int> held;
    int row;
  };
  const Step steps[] = {{{kUp}, 2}, {{kUp, kRight}, 2}, {{kUp, kRight}, 2}, {{kRight}, 2}, {{kRight, kUp}, 1}};
  for (const Step& s : steps) {
    KitInputState devices;
    for (int key : s.held) devices.keys[key] = 1;
    GameInput.SampleFrom(devices, true);
    choice_.Update();
    message_.Update();
    EXPECT_EQ(choice_.row, s.row) << &s - steps;
  }
}

TEST_F(ChoiceWindowTest, ZeroChoicesOpenWithoutSteppingByZero) {
  Choose("a\n", 0);
  GameInput.direction4Repeat = 8;
  Frame();
  EXPECT_EQ(choice_.row, 0);
  GameInput.gameDecidePressed = 1;
  Frame();
  EXPECT_EQ(Delivered(), 2);
}

}  // namespace
}  // namespace windows_test
