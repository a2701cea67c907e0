// The system state: defaults, waiters reached through tokens, transitions
// drawn on a small back screen, cursor confinement.
#include <gtest/gtest.h>

#include <filesystem>

#include "fake_interpreter.h"
#include "interpreter/game_interpreter.h"
#include "gamedata/database.h"
#include "fresh_state.h"
#include "support/temp_folder.h"
#include "platform/kit_core_for_tests.h"

namespace {

class GameSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { FreshShellState(); }
  void TearDown() override { FreshShellState(); }

  // A 4 x 4 screen whose captured image is white.
  void SmallScreenWithWhiteCapture() {
    ScreenPixelWidth = ScreenPixelHeight = 4;
    SetScreenFormat(4, 4, 32, 60);
    ASSERT_EQ(InitKit(), 0);
    GameSystem.RecreateTransitionScreens();
    DrawRectangle(0, 0, 4, 4, PackColor(255, 255, 255), 1);
    ASSERT_EQ(CaptureDrawTargetToImage(0, 0, 4, 4, GameSystem.transition.capturedScreen), 0);
    ClearDrawScreen();
  }
  static int BackRed() { return (KitBackScreen().Row(1)[1] >> 16) & 0xFF; }
  TempCurrentFolder here_;  // reports write the error log into the current folder
};

TEST_F(GameSystemTest, ConstructedAndResetValues) {
  Game_System s;
  EXPECT_EQ(s.gameState, 0);
  EXPECT_EQ(s.message.waiterKind, -1);
  EXPECT_EQ(s.choice.waiterDepth, -1);
  EXPECT_EQ(s.reservedCommonEvent, -1);
  EXPECT_EQ(s.choice.selected, -1);
  EXPECT_EQ(s.transition.kind, 1);
  EXPECT_EQ(s.transition.countdown, 20);
  EXPECT_EQ(s.transition.duration, 20);
  EXPECT_EQ(s.transition.image, 0);
  EXPECT_EQ(s.transition.kindInForce, -1);
  EXPECT_EQ(s.transition.imageInForce, -1);
  EXPECT_EQ(s.transition.countdownInForce, -1);
  EXPECT_EQ(s.transition.durationInForce, -1);
  EXPECT_EQ(s.cursor.confinementOn, 1);
  EXPECT_EQ(s.cursor.confinementAllowed, 0);
  EXPECT_EQ(s.mapView.visibleCellsStale, 1);
  EXPECT_EQ(s.mapView.tileWindow[5], -99999);
  EXPECT_EQ(s.legacyTextSpacing, 0);
  EXPECT_EQ(s.systemVersion.platformId, 2);

  // ResetFields puts back the reset fields only.
  s.message.pendingText = "text";
  s.message.waiterKind = 1;
  s.choice.selected = 3;
  s.clock.offset = 60;
  s.mapView.tileWindow[2] = 5;
  s.transfer.pending = 1;   // not a reset field
  s.transition.countdown = 4;
  s.message.lastText = "kept";
  s.ResetFields();
  EXPECT_EQ(s.message.pendingText, "");
  EXPECT_EQ(s.message.waiterKind, -1);
  EXPECT_EQ(s.choice.selected, -1);
  EXPECT_EQ(s.clock.offset, 0);
  EXPECT_EQ(s.mapView.tileWindow[2], -99999);
  EXPECT_EQ(s.transfer.pending, 1);
  EXPECT_EQ(s.transition.countdown, 4);
  EXPECT_EQ(s.message.lastText, "kept");

  Game_System copy;
  s.choice.texts[9] = "last choice";
  copy = s;
  EXPECT_EQ(copy.choice.texts[9], "last choice");
  EXPECT_EQ(copy.transfer.pending, 1);
}

TEST_F(GameSystemTest, WaitersAreReachedThroughTokensThatOutliveThem) {
  InstalledInterpreterHooks = FakeInterpreterHooks();
  Game_System& s = GameSystem;
  {
    FakeInterpreter waiter;
    s.message.SetWaiter(1, waiter.ref);
    s.message.ReleaseWaiter();
    EXPECT_EQ(waiter.messageWait, 0);

    waiter.messageWait = 1;
    s.message.SetWaiter(-1, waiter.ref);  // kind -1: nobody waits
    s.message.ReleaseWaiter();
    EXPECT_EQ(waiter.messageWait, 1);

    s.choice.SetWaiter(3, waiter.ref);
    s.choice.DeliverResult(4);
    EXPECT_EQ(waiter.branch[3], 4);
    EXPECT_EQ(waiter.choiceWait, 0);

    waiter.choiceWait = 1;
    s.choice.SetWaiter(500, waiter.ref);  // beyond the branch slots
    s.choice.DeliverResult(9);
    EXPECT_EQ(waiter.choiceWait, 1);
    s.choice.SetWaiter(0, waiter.ref);
    s.message.SetWaiter(1, waiter.ref);
  }
  // The waiter is gone; its tokens reach nobody, another interpreter included.
  FakeInterpreter other;
  s.message.ReleaseWaiter();
  s.choice.DeliverResult(2);
  EXPECT_EQ(other.messageWait, 1);
  EXPECT_EQ(other.branch[0], 0);
  EXPECT_EQ(other.choiceWait, 1);
}

TEST_F(GameSystemTest, TransitionCountdownAndFade) {
  SmallScreenWithWhiteCapture();
  Game_System& s = GameSystem;
  FramesPerTick = 1;
  // A plain fade of 20 frames started during a frame's update.
  s.transition.running = 1;
  s.transition.kindInForce = 1;
  s.transition.durationInForce = 20;
  s.transition.countdown = s.transition.countdownInForce = 20;
  s.Update();
  EXPECT_EQ(s.transition.countdown, 19);
  EXPECT_EQ(s.transition.countdownInForce, 18);  // one step ahead

  std::vector<int> alphas;
  for (int frame = 1; frame <= 20; ++frame) {
    ClearDrawScreen();
    s.transition.Draw();
    if (!s.transition.running) {
      EXPECT_EQ(frame, 20);
      break;
    }
    alphas.push_back(BackRed());
    s.Update();
  }
  ASSERT_EQ(alphas.size(), 19u);
  EXPECT_NEAR(alphas.front(), 229, 1);  // 18 x 255 / 20
  EXPECT_NEAR(alphas[1], 216, 1);       // 17 x 255 / 20
  EXPECT_EQ(alphas.back(), 0);          // the nineteenth frame draws at alpha 0
  EXPECT_EQ(s.transition.kindInForce, -1);
  EXPECT_EQ(s.transition.countdown, 0);

  // The countdowns stop at -10; FramesPerTick 2 counts twice as fast.
  FramesPerTick = 2;
  for (int i = 0; i < 10; ++i) s.Update();
  EXPECT_EQ(s.transition.countdown, -10);
  EXPECT_EQ(s.transition.countdownInForce, -10);
}

TEST_F(GameSystemTest, TwoStageTransitionCapturesAndStartsAgain) {
  SmallScreenWithWhiteCapture();
  Game_System& s = GameSystem;
  s.transition.running = 1;
  s.transition.twoStage = 1;
  s.transition.screenFrozen = 1;
  s.transition.kindInForce = 1;
  s.transition.durationInForce = 30;
  s.transition.countdownInForce = -1;
  DrawRectangle(0, 0, 4, 4, PackColor(200, 0, 0), 1);
  s.transition.Draw();
  EXPECT_EQ(s.transition.twoStage, 0);
  EXPECT_EQ(s.transition.screenFrozen, 0);
  EXPECT_EQ(s.transition.running, 1);
  EXPECT_EQ(s.transition.countdown, 30);
  EXPECT_EQ(s.transition.countdownInForce, 30);
  const KitSurface* captured = FindImageSurface(s.transition.capturedScreen);
  ASSERT_NE(captured, nullptr);
  EXPECT_EQ((captured->Row(2)[2] >> 16) & 0xFF, 200u);  // the screen as it was
}

TEST_F(GameSystemTest, EndingATransitionReleasesOnlyAForeignMask) {
  SmallScreenWithWhiteCapture();
  Game_System& s = GameSystem;
  const int shared = CreateBlankImage(4, 4);
  s.transition.image = shared;
  s.transition.imageInForce = shared;
  s.transition.running = 1;
  s.transition.Draw();  // countdown in force -1: the transition ends
  EXPECT_EQ(s.transition.running, 0);
  EXPECT_EQ(s.transition.imageInForce, shared);  // the loaded mask stays
  EXPECT_NE(FindImageSurface(shared), nullptr);

  const int foreign = CreateBlankImage(4, 4);
  s.transition.imageInForce = foreign;
  s.transition.twoStage = 1;
  s.transition.running = 1;
  s.transition.Stop();
  EXPECT_EQ(s.transition.twoStage, 0);
  EXPECT_EQ(s.transition.running, 0);
  EXPECT_EQ(s.transition.imageInForce, -1);
  EXPECT_EQ(FindImageSurface(foreign), nullptr);

  // Kind 0 draws through the mask: dark mask pixels show the capture first.
  s.transition.imageInForce = shared;
  s.transition.kindInForce = 0;
  s.transition.durationInForce = 10;
  s.transition.countdownInForce = 10;
  s.transition.running = 1;
  ClearDrawScreen();
  s.transition.Draw();
  EXPECT_EQ(s.transition.running, 1);
}

TEST_F(GameSystemTest, LoadTransitionImage) {
  TempFolder game;
  ASSERT_EQ(InitKit(), 0);
  Game_System& s = GameSystem;
  KitSurface grey = MakeSurface(8, 8, false, 0xFF808080u);
  std::string why;
  ASSERT_TRUE(WriteSurfacePng(grey, (game.path() / "mask.png").string(), 6, &why)) << why;

  // -2 with no file name changes nothing.
  s.transition.duration = 33;
  s.transition.wait = 1;
  s.transition.kind = 0;
  s.transition.LoadImage(-2, 5, 0);
  EXPECT_EQ(s.transition.duration, 33);
  EXPECT_EQ(s.transition.wait, 1);
  EXPECT_EQ(s.transition.kind, 0);
  EXPECT_EQ(s.transition.image, 0);

  // -2 with a stored name reloads it and keeps the other values.
  s.transition.imageFile = (game.path() / "mask.png").string();
  s.transition.LoadImage(-2, 5, 0);
  const int loaded = s.transition.image;
  EXPECT_GE(loaded, 1);
  EXPECT_EQ(s.transition.duration, 33);

  // Another negative source: a plain fade; the loaded mask is released.
  s.transition.LoadImage(-1, 12, 1);
  EXPECT_EQ(FindImageSurface(loaded), nullptr);
  EXPECT_EQ(s.transition.image, 0);
  EXPECT_EQ(s.transition.imageFile, "");
  EXPECT_EQ(s.transition.kind, 1);
  EXPECT_EQ(s.transition.duration, 12);
  EXPECT_EQ(s.transition.wait, 1);

  // A mask in force is not released by the next load.
  s.transition.imageFile = (game.path() / "mask.png").string();
  s.transition.LoadImage(-2, 0, 0);
  s.transition.imageInForce = s.transition.image;
  const int inForce = s.transition.image;
  s.transition.LoadImage(-1, 20, 0);
  EXPECT_NE(FindImageSurface(inForce), nullptr);

  // A row of the transition list names a file below the data folder (no
  // database here: the missing cell is reported and nothing loads).
  BasePath = game.str() + "/Data/";
  ::testing::internal::CaptureStderr();
  s.transition.LoadImage(0, 20, 0);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(s.transition.kind, 0);
  EXPECT_EQ(s.transition.imageFile.rfind(BasePath, 0), 0u);
  EXPECT_LT(s.transition.image, 1);
}

TEST_F(GameSystemTest, WorkScreensAreWholeGamePixels) {
  ASSERT_EQ(InitKit(), 0);
  WindowScale = 2;
  ScreenPixelWidth = 1001;
  ScreenPixelHeight = 801;
  GameSystem.reservedCommonEvent = 7;
  GameSystem.RecreateTransitionScreens();
  const int first = GameSystem.transition.capturedScreen;
  int w = 0, h = 0;
  ASSERT_EQ(GetImageSize(first, &w, &h), 0);
  EXPECT_EQ(w, 1000);
  EXPECT_EQ(h, 800);
  EXPECT_EQ(GameSystem.reservedCommonEvent, -1);
  GameSystem.RecreateTransitionScreens();
  EXPECT_EQ(FindImageSurface(first), nullptr);  // the old ones are deleted
  EXPECT_EQ(CountLiveImages(), 2);
}

TEST_F(GameSystemTest, CursorConfinement) {
  ASSERT_EQ(InitKit(), 0);
  Game_System& s = GameSystem;
  KitRect r;
  s.cursor.confinementAllowed = 1;
  s.cursor.Confine(5);
  EXPECT_EQ(s.cursor.confinementOn, 1);
  ASSERT_TRUE(GetKitCursorClip(&r));
  EXPECT_EQ(r.right, 640);
  EXPECT_EQ(r.bottom, 480);
  SetWindowScale(1.5, -1.0);
  s.cursor.Confine(-1);
  ASSERT_TRUE(GetKitCursorClip(&r));
  EXPECT_EQ(r.right, 960);
  EXPECT_EQ(r.bottom, 720);

  s.cursor.Confine(-3);
  EXPECT_EQ(s.cursor.confinementOn, 0);
  EXPECT_FALSE(GetKitCursorClip(&r));

  s.cursor.Confine(1);
  GameIniSettings.WindowModeFlag = 0;  // full screen: always free
  s.cursor.Confine(-1);
  EXPECT_EQ(s.cursor.confinementOn, 1);
  EXPECT_FALSE(GetKitCursorClip(&r));
  GameIniSettings.WindowModeFlag = 1;
  s.cursor.confinementAllowed = 0;
  s.cursor.Confine(1);
  EXPECT_FALSE(GetKitCursorClip(&r));
  // The frame update re-applies it while the window is active.
  s.cursor.confinementAllowed = 1;
  s.Update();
  EXPECT_TRUE(GetKitCursorClip(&r));
}

TEST_F(GameSystemTest, StoppingCommandsAndSoundLists) {
  GameSystem.frame.StopAllCommands();
  EXPECT_EQ(GameSystem.frame.commandCount, FRAME_STEP_CAP);
  EXPECT_EQ(GameSystem.frame.commandsStopped, 1);
  GameSystem.sound.listCounters[1] = 4;
  GameSystem.sound.StoreListSizes();
  EXPECT_EQ(GameSystem.sound.listSizes[0], SystemDatabase.GetRecordCount(1) - 10);
  EXPECT_EQ(GameSystem.sound.listCounters[1], 0);
}

}  // namespace
