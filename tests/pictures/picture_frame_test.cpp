// Pictures in a running game: the frame draws the picture band of the frame,
// and a new map capture reloads the pictures that show it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gamedata/startup_values.h"
#include "platform/kit.h"
#include "presentation/game_screen.h"
#include "presentation/picture_list.h"
#include "support/game_harness.h"

namespace {

TEST(PictureFrame, TheFrameDrawsPicturesAndFollowsTheMapCapture) {
  HeadlessGame game(script::Game({nlohmann::json{{"name", "idle"}, {"commands", nlohmann::json::array()}}}));
  ASSERT_TRUE(game.Start());
  game.RunFrames(1);
  std::string why;
  ASSERT_TRUE(WriteSurfacePng(MakeSurface(8, 8, true, 0xFFFF0000u), BasePath + "red.png", 1, &why)) << why;

  GamePictureList.pictures.resize(2);
  Game_Picture& red = GamePictureList.pictures[0];
  Game_Picture& capture = GamePictureList.pictures[1];
  red.id = 5;
  capture.id = 6;
  GamePictureList.RebuildIndex();
  red.ShowImage(1, 1, 2, 3, 1, 255, 0, 0, 100, 100, 0, 0, 6579300, 0, 0, PICTURE_KIND_IMAGE, "red.png");
  capture.ShowImage(1, 1, 200, 200, 1, 255, 0, 0, 50, 50, 0, 0, 6579300, 0, 0, PICTURE_KIND_IMAGE,
                    "<MAP_SCREENSHOT>");
  ASSERT_NE(GameScreen.mapCaptureImage, -1);
  EXPECT_EQ(capture.handle, GameScreen.mapCaptureImage);

  GameScreen.mapCaptureRequest = 1;
  game.RunFrames(1);
  EXPECT_EQ(FindImageSurface(KIT_BACK_SCREEN)->Row(4)[4] & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(red.drawnOpacity, 255);
  // The new capture replaced the old image; the picture shows the new one.
  EXPECT_EQ(capture.handle, GameScreen.mapCaptureImage);
  EXPECT_NE(FindImageSurface(capture.handle), nullptr);
}

}  // namespace
