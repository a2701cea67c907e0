// The map and screen captures: when they are taken, what they hold, and
// their images made again after a graphics restore.
#include "screen_fixture.h"

#include "presentation/picture_list.h"

namespace screen_test {
namespace {

TEST_F(ScreenTest, TheMapCaptureIsTakenInTheFirstFrameAndOnRequest) {
  SetDrawTarget(KIT_BACK_SCREEN);
  Paint(0x112233);
  ASSERT_EQ(GameScreen.CaptureScreenImage(SCREEN_CAPTURE_MAP), 1);
  const int first = GameScreen.mapCaptureImage;
  ASSERT_NE(first, -1);
  EXPECT_EQ(ImagePixel(first, 5, 5), 0x112233u);
  EXPECT_EQ(GameScreen.mapCapturedThisFrame, 1);

  // Later frames keep it while nobody asks for a new one.
  GameScreen.UpdateTone();
  EXPECT_EQ(GameScreen.mapCapturedThisFrame, 0);
  Paint(0x445566);
  EXPECT_EQ(GameScreen.CaptureScreenImage(SCREEN_CAPTURE_MAP), 0);
  EXPECT_EQ(GameScreen.mapCaptureImage, first);

  // A request is served once per frame.
  GameScreen.mapCaptureRequest = 1;
  ASSERT_EQ(GameScreen.CaptureScreenImage(SCREEN_CAPTURE_MAP), 1);
  EXPECT_EQ(GameScreen.mapCaptureRequest, 0);
  EXPECT_EQ(FindImageSurface(first), nullptr);  // the old image is gone
  EXPECT_EQ(ImagePixel(GameScreen.mapCaptureImage, 5, 5), 0x445566u);
  GameScreen.mapCaptureRequest = 1;
  EXPECT_EQ(GameScreen.CaptureScreenImage(SCREEN_CAPTURE_MAP), 0);
}

TEST_F(ScreenTest, TheScreenCaptureHasItsOwnFields) {
  SetDrawTarget(KIT_BACK_SCREEN);
  Paint(0x0000FF);
  ASSERT_EQ(GameScreen.CaptureScreenImage(SCREEN_CAPTURE_SCREEN), 1);
  EXPECT_EQ(GameScreen.mapCaptureImage, -1);
  EXPECT_EQ(GameScreen.screenCapturedThisFrame, 1);
  EXPECT_EQ(ImagePixel(GameScreen.screenCaptureImage, 0, 0), 0x0000FFu);
  GameScreen.UpdateTone();
  Paint(0x00FF00);
  GameScreen.screenCaptureRequest = 1;
  ASSERT_EQ(GameScreen.CaptureScreenImage(SCREEN_CAPTURE_SCREEN), 1);
  EXPECT_EQ(ImagePixel(GameScreen.screenCaptureImage, 0, 0), 0x00FF00u);
  EXPECT_EQ(GameScreen.CaptureScreenImage(7), 0);
}

TEST_F(ScreenTest, ARestoreMakesTheCaptureImagesAgainWithoutLeavingTheOldOnes) {
  SetDrawTarget(KIT_BACK_SCREEN);
  Paint(0x808080);
  GameScreen.CaptureScreenImage(SCREEN_CAPTURE_MAP);
  GameScreen.CaptureScreenImage(SCREEN_CAPTURE_SCREEN);
  const int oldMap = GameScreen.mapCaptureImage;
  const int sub = DeriveSubImage(0, 0, 4, 4, oldMap);
  const int images = CountLiveImages();

  EXPECT_EQ(GameScreen.CaptureScreenImage(SCREEN_CAPTURE_RESTORE), 0);
  EXPECT_NE(GameScreen.mapCaptureImage, oldMap);
  EXPECT_EQ(FindImageSurface(oldMap), nullptr);
  EXPECT_EQ(CountLiveImages(), images);
  EXPECT_EQ(ImagePixel(GameScreen.mapCaptureImage, 2, 2), 0x808080u);
  EXPECT_EQ(ImagePixel(GameScreen.screenCaptureImage, 2, 2), 0x808080u);
  EXPECT_EQ(ImagePixel(sub, 1, 1), 0x808080u);  // a picture's sub-image keeps working

  // The picture restore runs it, with the mask rebuild.
  const int beforeRestore = GameScreen.mapCaptureImage;
  RestorePictureGraphics(0);
  EXPECT_NE(GameScreen.mapCaptureImage, beforeRestore);
  EXPECT_EQ(CountLiveImages(), images);
}

}  // namespace
}  // namespace screen_test
