// Bringing picture graphics back after the device was lost (mode 0) or the
// window was rebuilt (mode 1).
#include "picture_fixture.h"
#include "presentation/picture_effects.h"

namespace picture_test {
namespace {

TEST_F(PictureTest, RestoreReloadsCachedFilesInBothModes) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    Image("a.png", 8, 4, 0xFF0000FFu);
    Game_Picture& p = Picture(1);
    Show{.columns = 2, .name = "a.png"}.On(p);
    const uint32_t before = ImagePixel(p.handle, 0, 0);
    Image("a.png", 8, 4, 0xFF00FF00u);
    RestorePictureGraphics(mode);
    Game_Picture& after = Picture(1);
    ASSERT_GT(after.handle, 0);
    EXPECT_NE(ImagePixel(after.handle, 0, 0), before);
    ASSERT_EQ(after.patterns.size(), 2u);
    EXPECT_EQ(Size(after.patterns[1]), (std::pair<int, int>{4, 4}));
    EXPECT_EQ(ImagePixel(after.patterns[1], 0, 0), ImagePixel(after.handle, 0, 0));
    GamePictureList.Reset(true);
  }
}

// A file asked for with more divisions than it has pixels was cut into one
// pattern (with a report); a window switch cuts it again the same way.
TEST_F(PictureTest, RestoreCutsAFileAgainByTheDivisionInForce) {
  Image("small.png", 20, 10);
  Game_Picture& p = Picture(1);
  Show{.columns = 30, .name = "small.png"}.On(p);
  ASSERT_EQ(p.patterns.size(), 1u);
  RestorePictureGraphics(1);
  Game_Picture& after = Picture(1);
  ASSERT_EQ(after.patterns.size(), 1u);
  EXPECT_EQ(Size(after.patterns[0]), (std::pair<int, int>{20, 10}));
  EXPECT_EQ(after.GetProperty(2), 20);
  // A later show asking for the same division finds the entry cut again.
  Game_Picture& other = Picture(2);
  Show{.columns = 30, .name = "small.png"}.On(other);
  ASSERT_EQ(other.patterns.size(), 1u);
  EXPECT_EQ(Size(other.patterns[0]), (std::pair<int, int>{20, 10}));
}

// A cut selects a rectangle of each pattern, and the picture is the size of
// that rectangle; a reload of the file in either mode keeps it so.
TEST_F(PictureTest, RestoreKeepsACutPictureTheSizeOfItsCut) {
  Image("chara.png", 96, 64);
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    Game_Picture& p = Picture(1);
    Show{.columns = 3, .name = "<CUT/X4-20/Y8-40>chara.png"}.On(p);
    ASSERT_EQ(p.patternWidth, 16);
    RestorePictureGraphics(mode);
    Game_Picture& after = Picture(1);
    EXPECT_EQ(after.GetProperty(2), 16);
    EXPECT_EQ(after.GetProperty(3), 32);
    EXPECT_EQ(after.patterns.size(), 3u);
    GamePictureList.Reset(true);
  }
}

TEST_F(PictureTest, AWindowRebuildKeepsCapturePicturesShowing) {
  ASSERT_EQ(GameScreen.CaptureScreenImage(SCREEN_CAPTURE_MAP), 1);
  Game_Picture& p = Picture(1);
  ASSERT_TRUE(p.LoadImage(1, 1, "<MAP_SCREENSHOT>"));
  p.fileName = "<MAP_SCREENSHOT>";
  RestorePictureGraphics(1);
  EXPECT_NE(Picture(1).handle, -1);
  EXPECT_EQ(Picture(1).handle, GameScreen.mapCaptureImage);
}

// A filtered picture of the screen capture takes the capture made anew and
// filters it once: a window switch does not filter the filtered copy again.
TEST_F(PictureTest, RestoreFiltersACapturePictureOnce) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    ClearDrawScreen();  // black: the inverted capture is white
    Game_Picture& p = Picture(1);
    Show{.name = "<SCREENSHOT>"}.On(p);
    AddPictureFilterRow(p, {PFILTER_INVERT, 0, 0, 0, 0});
    ASSERT_NE(p.filterCopy, -1);
    ASSERT_EQ(ImagePixel(p.handle, 5, 5), 0xFFFFFFu);
    RestorePictureGraphics(mode);
    Game_Picture& after = Picture(1);
    EXPECT_EQ(ImagePixel(after.handle, 5, 5), 0xFFFFFFu);
    EXPECT_EQ(after.handleBeforeFilter, GameScreen.screenCaptureImage);
    GamePictureList.Reset(true);
  }
}

TEST_F(PictureTest, RestoreSetsMovieSettingsPending) {
  Picture(1).moviePosition = 0;
  Picture(2).moviePosition = -1;
  RestorePictureGraphics(0);
  EXPECT_EQ(Picture(1).movieSettingsPending, 1);
  EXPECT_EQ(Picture(2).movieSettingsPending, 0);
}

}  // namespace
}  // namespace picture_test
