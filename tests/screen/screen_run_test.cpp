// The built game run headless with a screenshot at a chosen frame: the tone
// and the flash as the frame routine draws them.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/kit.h"
#include "presentation/game_screen.h"
#include "shellstate/game_system.h"
#include "shell/game_reset.h"
#include "support/game_harness.h"
#include "support/temp_folder.h"

namespace {

using namespace script;

int Packed(int r, int g, int b) { return r | g << 8 | b << 16; }

// Runs a game whose first common event runs `commands`, for `frames` frames,
// and gives the screenshot's pixel at (x, y).
uint32_t ShotPixel(std::vector<json> commands, int frames, int x = 100, int y = 100) {
  TempFolder game;
  BuildGameFolder(Game({AutoStartOnce(std::move(commands))}), game.path());
  const GameRunResult r = RunGameBinary(game.path(), frames, {{"VESK_SCREENSHOT", "shot.png"}});
  EXPECT_EQ(r.process.exitCode, 0) << r.process.output;
  ResetProgramState();
  SelectKitBackend(KitBackend::Headless);
  EXPECT_EQ(InitKit(), 0);
  const int image = LoadImageFile((game.path() / "shot.png").string().c_str());
  EXPECT_NE(image, -1) << r.process.output;
  const uint32_t p = image == -1 ? 0xDEADBEEF : FindImageSurface(image)->Row(y)[x] & 0xFFFFFFu;
  ResetProgramState();
  return p;
}

TEST(ScreenRun, AToneOf150PercentRedAddsRedOverTheBlackScreen) {
  // The map is not drawn yet, so the screen is black: only the brightening
  // part of the tone shows, 150 % red adding 127.
  const uint32_t p = ShotPixel({Command(151, {Packed(150, 100, 50), 0})}, 10);
  EXPECT_EQ(p, 0x7F0000u);
}

TEST(ScreenRun, AWhiteFlashMidwayIsGrey) {
  const uint32_t p = ShotPixel({Command(151, {Packed(100, 100, 100) | 1 << 24, 40})}, 20);
  const int level = static_cast<int>(p & 0xFF);
  EXPECT_EQ(p, static_cast<uint32_t>(level * 0x010101));
  EXPECT_GT(level, 60);
  EXPECT_LT(level, 200);
}

// In process: the first drawn frame after the title point's fresh record
// takes the map capture; effects switched on draw the frame through the work
// screen and copy it to the back screen.
TEST(ScreenRun, TheFirstDrawnFrameTakesTheMapCapture) {
  HeadlessGame game(Game({AutoStartOnce({Wait(100)})}));
  ASSERT_TRUE(game.Start());
  EXPECT_EQ(GameScreen.mapCaptureImage, -1);
  game.RunFrames(1);
  EXPECT_NE(GameScreen.mapCaptureImage, -1);
  const int capture = GameScreen.mapCaptureImage;
  game.RunFrames(3);
  EXPECT_EQ(GameScreen.mapCaptureImage, capture);

  GameScreen.SetEffect(1, 0, 0, 0, 0);
  GameScreen.StartToneChange(127, 0, 0, 0);
  game.RunFrames(3);
  EXPECT_EQ(GetDrawTarget(), KIT_BACK_SCREEN);
  EXPECT_EQ(FindImageSurface(KIT_BACK_SCREEN)->Row(10)[10] & 0xFFFFFFu, 0x7F0000u);
  EXPECT_EQ(FindImageSurface(GameScreen.workScreen)->Row(10)[10] & 0xFFFFFFu, 0x7F0000u);
}

}  // namespace
