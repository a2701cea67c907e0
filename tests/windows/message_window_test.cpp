// The message window in the frame's order: open delay and second placing,
// key waits, every close path with the waiter released, and the wait cursor.
#include <climits>

#include "presentation/text_tokens.h"
#include "windows_fixture.h"

namespace windows_test {
namespace {

// Each test hands the window a text with Show, runs Frame, and then reads message_ and the shared
// game state. Input lasts for one Frame only, while the other settings stay in force for the later
// steps of the same test.
class MessageWindowTest : public WindowsTest {
 protected:
  // Only queues the text; the window opens in a later Frame. The waiter kind is set to 1 so that
  // the -1 checked after a close shows the release.
  void Show(const std::string& text) {
    GameSystem.message.pendingText = text;
    GameSystem.message.waiterKind = 1;
  }
  // The top row of the cursor drawn at column x, -1 when nothing is drawn there.
  int CursorTop(int x) {
    // Clearing first keeps the rows of an earlier draw out of the search, so this can be called
    // repeatedly within one test.
    ClearDrawScreen();
    message_.Draw();
    const KitSurface& s = CurrentDrawSurface();
    for (int y = 0; y < s.height; ++y)
      if ((s.Row(y)[x] & 0xFFFFFFu) == 0x8090A0u) return y;
    return -1;
  }
};

TEST_F(MessageWindowTest, TheOpenDelayCountsDownAndPlacesTheWindowAgain) {
  struct Case {
    int version, screenWait, shownWait, expectedDelay;
  };
  // From 315 the wait given at the show command counts, not the one in force.
  for (const Case& c : {Case{300, 3, 9, 3}, Case{300, 1, 9, 1}, Case{315, 3, 2, 2}, Case{400, 7, 0, 0}}) {
    // Version 300 with wait 3 gives 30003, which tells the two cases of version 300 apart.
    SCOPED_TRACE(c.version * 100 + c.screenWait);
    SetVersion(c.version);
    message_.Close();
    Frame();  // the update after a close clears the placing
    GameScreen.messageDisplayWait = c.screenWait;
    GameSystem.message.displayWait = c.shownWait;
    GameScreen.messageX = 10;
    Show("abc");
    Frame();
    EXPECT_EQ(message_.isOpen, 1);
    EXPECT_EQ(GameSystem.message.windowShowing, 1);
    // The opening frame sets the delay without counting it down, so the full value is still there.
    EXPECT_EQ(message_.openDelay, c.expectedDelay);
    EXPECT_FLOAT_EQ(message_.text.originX, 10.0f);
    GameScreen.messageX = 20;  // moved during the delay: the last delay frame places again
    // A delay of 3 runs this for 2, 1 and 0, three frames with the text not yet complete; a delay
    // of 0 skips it.
    for (int left = c.expectedDelay - 1; left >= 0; --left) {
      EXPECT_FALSE(message_.text.IsFullyShown());
      Frame();
      EXPECT_EQ(message_.openDelay, left);
    }
    // Without a delay there is no second placing, so the window keeps the 10 it opened with
    // although messageX is now 20.
    EXPECT_FLOAT_EQ(message_.text.originX, c.expectedDelay > 0 ? 20.0f : 10.0f);
    Frame();  // the first revealing update
    EXPECT_TRUE(message_.text.IsFullyShown());
    EXPECT_EQ(GameSystem.message.fullyShown, 1);
  }
}

TEST_F(MessageWindowTest, PlacingFollowsTheScreenSizeOrTheSystemVariables) {
  // At scale 2 the default place still comes straight from the 640 x 480 screen, while a place
  // given by messageX and messageY is multiplied: 7 becomes 14 and 11 becomes 22.
  WindowScale = 2;
  GameScreen.messageDisplayWait = 0;
  Show("a");
  Frame();
  EXPECT_FLOAT_EQ(message_.text.originX, 16.0f);   // 640 / 40
  EXPECT_FLOAT_EQ(message_.text.originY, 304.0f);  // 480 x 9.5 / 15
  message_.Close();
  GameScreen.messageX = 7;
  GameScreen.messageY = 11;
  Show("a");
  Frame();
  // The text was queued before the update that clears the old placing, so a second frame is needed
  // before the new place can be read.
  Frame();
  EXPECT_FLOAT_EQ(message_.text.originX, 14.0f);
  EXPECT_FLOAT_EQ(message_.text.originY, 22.0f);
  // Placed far out by a script: scaled, the place stops at the ends of 32 bits.
  message_.Close();
  GameScreen.messageX = INT32_MAX;
  GameScreen.messageY = INT32_MIN;
  Show("a");
  Frame();
  Frame();
  // Doubled with wrapping 32-bit arithmetic, INT32_MAX would become -2 and INT32_MIN 0.
  EXPECT_FLOAT_EQ(message_.text.originX, static_cast<float>(INT32_MAX));
  EXPECT_FLOAT_EQ(message_.text.originY, static_cast<float>(INT32_MIN));
}

TEST_F(MessageWindowTest, EveryClosePathReleasesTheWaiterOnce) {
  GameScreen.messageDisplayWait = 0;
  const std::string waitKey = MakeTextToken(TEXT_CODE_WAIT_KEY);
  struct Case {
    const char* name;
    std::string text;
    int mouseInput;
    void (*press)();
    int framesToClose;  // -1: stays open
  };
  auto decide = [] { GameInput.gameDecidePressed = 1; };
  auto cancel = [] { GameInput.gameCancelPressed = 1; };
  auto click = [] { GameInput.mouseLeftPressed = 1; };
  auto nothing = [] {};
  auto forced = [] { GameSystem.message.closeRequest = true; };
  const Case cases[] = {
      {"decide at the end", "ab", 0, +decide, 1},
      {"cancel at the end", "ab", 0, +cancel, 1},
      {"click with mouse input", "ab", 1, +click, 1},
      {"click without mouse input", "ab", 0, +click, -1},
      {"no key", "ab", 0, +nothing, -1},
      {"auto close", "ab" + MakeTextToken(TEXT_CODE_AUTO_CLOSE), 0, +nothing, 1},
      {"close request", "ab", 0, +forced, 1},
      // At a key wait a key only continues the text; the next key closes.
      {"decide at a key wait", "a" + waitKey + "b", 0, +decide, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Also clears away a window that the case before left open.
    message_.Close();
    Frame();
    GameScreen.mouseInput = c.mouseInput;
    Show(c.text);
    Frame();  // opens and lays out
    Frame();  // reveals
    int frames = 0;
    // The limit of 4 lies above the largest expected count, 2, so a window that stays open ends
    // the loop and a late close shows up as a wrong count.
    while (message_.isOpen && frames < 4) {
      // Frame releases the input at its end, so the press is given anew each time. At the key wait
      // the first press goes on to "b" and the second closes.
      c.press();
      Frame();
      ++frames;
    }
    if (c.framesToClose < 0) {
      EXPECT_EQ(message_.isOpen, 1);
      EXPECT_EQ(message_.cursorShown, 1);
      continue;
    }
    EXPECT_EQ(message_.isOpen, 0);
    EXPECT_EQ(frames, c.framesToClose);
    EXPECT_EQ(GameSystem.message.waiterKind, -1);
    EXPECT_TRUE(GameSystem.message.pendingText.empty());
    EXPECT_EQ(GameSystem.message.windowShowing, 0);
  }
}

TEST_F(MessageWindowTest, ACloseRequestClosesWhileRevealingUnlessChoicesCameAlong) {
  GameScreen.messageDisplayWait = 0;
  // The fixture's speed would reveal all 26 letters at once; the assertion below makes sure the
  // text is still running when the request comes.
  GameScreen.messageSpeed = 1;
  Show("abcdefghijklmnopqrstuvwxyz");
  Frame();
  Frame();
  ASSERT_FALSE(message_.text.IsFullyShown());
  GameSystem.choice.withMessage = true;
  GameSystem.message.closeRequest = true;
  Frame();
  EXPECT_EQ(message_.isOpen, 1);
  // The request is not set again: it was held back while the choices came along and takes effect
  // in the first frame without them.
  GameSystem.choice.withMessage = false;
  Frame();
  EXPECT_EQ(message_.isOpen, 0);
  EXPECT_EQ(GameSystem.message.closeRequest, 0);
}

TEST_F(MessageWindowTest, WithChoicesTheMessageWaitsAtItsEndWithoutCursorUntilTheChoicesClose) {
  GameScreen.messageDisplayWait = 0;
  Show("ab");
  GameSystem.choice.withMessage = true;
  Frame();
  Frame();
  EXPECT_EQ(GameSystem.message.fullyShown, 1);
  GameInput.gameDecidePressed = 1;
  Frame();
  EXPECT_EQ(message_.isOpen, 1);
  EXPECT_EQ(message_.cursorShown, 0);
  // This flag, not a key, ends a message shown with choices, and closing resets both flags.
  GameSystem.message.closeWithChoices = true;
  Frame();
  EXPECT_EQ(message_.isOpen, 0);
  EXPECT_EQ(GameSystem.choice.withMessage, 0);
  EXPECT_EQ(GameSystem.message.closeWithChoices, 0);
}

TEST_F(MessageWindowTest, TheCursorCyclesItsPatternsEveryFiveFrames) {
  // Each pattern lasts five updates, so 4 patterns take 4 x 5 = 20. Counts of 0 and -3 behave like
  // 1.
  for (auto [patterns, cycle] : {std::pair{4, 20}, std::pair{1, 5}, std::pair{0, 5}, std::pair{-3, 5}}) {
    SCOPED_TRACE(patterns);
    WindowImage(0, 8, 32, patterns);
    message_.LoadGraphics();
    ASSERT_EQ(message_.cursorLoaded, 1);
    // No text is queued here, so the counter has to advance without an open window.
    for (int i = 0; i < cycle - 1; ++i) message_.Update();
    EXPECT_EQ(message_.cursorFrame, cycle - 1);
    message_.Update();
    EXPECT_EQ(message_.cursorFrame, 0);
  }
}

TEST_F(MessageWindowTest, TheCursorTopFollowsTheMessagePlace) {
  WindowImage(0, 8, 8, 1);
  message_.LoadGraphics();
  message_.cursorShown = 1;
  GameScreen.pauseCursorX = 100;
  struct Case {
    int messageY, offset, top;
  };
  // The top is messageY plus the offset, held between 0 and 464: 100 + 20 gives 120, 400 + 100 is
  // cut to 464 and -50 + 10 to 0. A messageY of -1 is not taken as a row, which would give 0, but
  // puts the cursor at 454. The extreme values check that the sum does not wrap.
  for (const Case& c : {Case{-1, 0, 454}, Case{400, 100, 464}, Case{100, 20, 120}, Case{-50, 10, 0},
                       Case{INT32_MAX, 100, 464}, Case{INT32_MIN, -100, 0}}) {
    SCOPED_TRACE(c.messageY);
    GameScreen.messageY = c.messageY;
    GameScreen.pauseCursorY = static_cast<int16_t>(c.offset);
    EXPECT_EQ(CursorTop(100), c.top);
  }
  EXPECT_EQ(CursorTop(95), -1);  // centred: the cursor spans 96..103
}

TEST_F(MessageWindowTest, AMissingCursorImageLeavesTheWindowWorking) {
  // No file of this name is written, so loading has to fail with exactly one report.
  SystemDatabase.SetString(10, 0, 0, "gone.png");
  message_.LoadGraphics();
  EXPECT_EQ(message_.cursorImage.get(), -1);
  EXPECT_EQ(message_.cursorLoaded, 0);
  EXPECT_EQ(Reports().size(), 1u);
  GameScreen.messageDisplayWait = 0;
  Show("ab");
  Frame();
  // Pressed for the same frame that reveals the text, which already closes the window.
  GameInput.gameDecidePressed = 1;
  Frame();
  message_.Draw();
  EXPECT_EQ(message_.isOpen, 0);
}

}  // namespace
}  // namespace windows_test
