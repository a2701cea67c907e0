// String pictures: the show, the measured size, the origin that turns the
// text about its box centre, and a live load that draws them as before.
#include "picture_fixture.h"

#include <cmath>

#include "gamedata/save_data_buffer.h"
#include "presentation/font_table.h"
#include "presentation/picture_files_for_tests.h"
#include "presentation/text_tokens.h"
#include "support/game_screen_size.h"
#include "support/test_icons.h"

namespace picture_test {
namespace {

class TextTest : public PictureTest {
 protected:
  static void ShowString(Game_Picture& p, const std::string& text, int32_t x, int32_t y, int32_t duration = 0,
                         int32_t anchor = 0, int32_t angle = 0, int32_t delay = 0) {
    p.ShowText(x, y, 1, 255, 0, duration, 100, 100, angle, anchor, NEUTRAL, delay, 0, text);
  }
};

TEST_F(TextTest, EveryStringShowFadesInAndTakesTheTextSize) {
  Image("a.png", 8, 8);
  Game_Picture& p = Picture(4);
  Show{.name = "a.png"}.On(p);
  ShowString(p, "Hello", 10, 20, 15);
  EXPECT_TRUE(p.stringPicture);
  EXPECT_EQ(p.fileName, "");
  EXPECT_EQ(PictureReleaseMarks().count("a.png"), 1u);  // the file is offered for release
  EXPECT_EQ(p.opacityStart, 0);
  EXPECT_EQ(p.framesRemaining, 15);
  EXPECT_GT(p.patternWidth, 0);
  EXPECT_GT(p.patternHeight, 0);
  EXPECT_EQ(p.previousPatternWidth, p.patternWidth);
  EXPECT_EQ(p.handle, 0);
  // The same text again: again from opacity 0, the reveal restarted.
  p.framesRemaining = -1;
  p.text.revealPosition = 50;
  ShowString(p, "Hello", 10, 20, 15);
  EXPECT_EQ(p.opacityStart, 0);
  EXPECT_EQ(p.text.revealPosition, 0.0);
}

TEST_F(TextTest, ADelayedStringShowQueuesItsRow) {
  Game_Picture p;
  ShowString(p, "later", 1, 2, 3, 4, 5, 6);
  ASSERT_EQ(p.delayedNumberRows.size(), 1u);
  EXPECT_EQ(p.delayedNumberRows[0], (std::vector<int32_t>{6, 1, 1, 2, 1, 255, 0, 3, 100, 100, 5, 4, NEUTRAL, 0}));
  EXPECT_EQ(p.delayedTextRows[0], std::vector<std::string>{"later"});
  EXPECT_FALSE(p.stringPicture);
}

// A move measures the text for its new size and leaves the reveal as the show
// set it going.
TEST_F(TextTest, AMoveKeepsTheRevealSpeedOfTheShow) {
  GameScreen.pictureTextSpeed = 30;
  Game_Picture p;
  ShowString(p, "Slowly now", 0, 0);
  GameScreen.pictureTextSpeed = 1000000;
  p.previousPatternWidth = 0;
  p.Move(50, 0, 1, 255, 0, 10, 100, 100, 0, NEUTRAL, 0, false);
  EXPECT_EQ(p.text.revealSpeed, 30.0);
  EXPECT_GT(p.patternWidth, 0);
  EXPECT_EQ(p.previousPatternWidth, 0);
  p.Update();
  EXPECT_LT(p.text.revealPosition, 2.0);
}

// A string show leaves free-transform mode as it is; the corners of a running
// corner move go on from where they are shown, not from their old starts.
TEST_F(TextTest, AStringShowOnAFreeTransformedPictureKeepsItsCornersInPlace) {
  Image("a.png", 8, 8);
  Game_Picture p;
  p.ShowFreeTransform(1, 1, {0, 0, 8, 0, 0, 8, 8, 8}, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, 0,
                      PICTURE_KIND_FREE_TRANSFORM, "a.png");
  p.Update();
  p.MoveFreeTransform({100, 0, 108, 0, 100, 8, 108, 8}, 1, 255, 0, 10, 100, 100, 0, NEUTRAL, 0, false);
  for (int i = 0; i < 5; ++i) p.Update();
  ASSERT_EQ(p.GetProperty(13), 50);
  ShowString(p, "Corners", 0, 0, 10);
  EXPECT_TRUE(p.freeTransform);
  EXPECT_EQ(p.GetProperty(13), 60);  // the show steps the running move once
  EXPECT_EQ(p.GetProperty(19), 68);
}

TEST_F(TextTest, ATurnedStringTurnsAboutItsBoxCentre) {
  struct Case {
    int32_t anchor, angle;
  };
  for (const Case& c : {Case{0, 0}, Case{0, 1800}, Case{1, 900}, Case{4, 450}}) {
    SCOPED_TRACE(testing::Message() << c.anchor << " " << c.angle);
    Game_Picture p;
    ShowString(p, "Turn", 100, 50, 0, c.anchor, c.angle);
    p.Draw(false);
    const double w = p.patternWidth, h = p.patternHeight;
    // The box's centre stays where the unturned box has it.
    const double left = p.drawnBox.left, top = p.drawnBox.top;
    const double cx = left + w / 2, cy = top + h / 2;
    const double rad = c.angle * 3.1415926535 / 1800;
    // The origin is the top-left corner turned about that centre.
    const double ox = cx + (-w / 2) * std::cos(rad) - (-h / 2) * std::sin(rad);
    const double oy = cy + (-h / 2) * std::cos(rad) + (-w / 2) * std::sin(rad);
    EXPECT_NEAR(p.text.originX, ox, 0.01);
    EXPECT_NEAR(p.text.originY, oy, 0.01);
    EXPECT_EQ(p.drawnBox.right - left, w);
  }
}

TEST_F(TextTest, AStringPictureIsDrawnAndSavedWithItsText) {
  Game_Picture p;
  ShowString(p, "Save me", 30, 40);
  p.text.instant = 1;
  p.Draw(true);
  EXPECT_EQ(p.drawnOpacity, 255);
  EXPECT_EQ(p.drawnBox.left, 30.0);

  SaveDataBuffer& c = SaveDataCursor;
  c.BeginMeasure();
  p.WriteSave();
  c.BeginWrite(c.position);
  p.WriteSave();
  const std::vector<uint8_t> bytes = c.buffer;
  c.BeginRead(bytes.data(), static_cast<int32_t>(bytes.size()), true, SAVE_DATA_VERSION);
  Game_Picture q;
  ASSERT_TRUE(q.ReadSave(true));
  EXPECT_FALSE(q.hidden);
  EXPECT_FALSE(q.erased);
  EXPECT_EQ(q.text.sourceText, "Save me");
  EXPECT_EQ(q.patternWidth, p.patternWidth);
  EXPECT_EQ(q.previousPatternHeight, p.patternHeight);
}

// A sharp icon leaves the owner's sampling behind it. A nearest-neighbour
// string picture brought back by a live load is still an owner that draws
// nearest: the enlarged plain icon after the sharp one stays unsmoothed, as
// before the save, while the game's own sampling smooths.
TEST_F(TextTest, ALoadedNearestStringPictureDrawsAsBeforeTheSave) {
  SetGameScreenSize();
  GameInfo.bytes[GIB_ImageSmoothing] = 1;
  // Stretched four times.
  InstallTestIcon(1, MakeRedBlueIcon(), 2, 1);
  GameScreen.nextPictureNearest = 1;
  Game_Picture p;
  ShowString(p,
             MakeTextToken(TEXT_CODE_ICON_SIZE, 400) + MakeTextToken(TEXT_CODE_ICON_SHARP, 1) +
                 MakeTextToken(TEXT_CODE_ICON, 1),
             0, 0);
  // The top row of both icons, the text revealed whole.
  auto drawnRow = [](Game_Picture& q) {
    ClearDrawScreen();
    q.text.instant = 1;
    q.text.lastSourceText.clear();
    q.Draw(true);
    std::vector<uint32_t> row;
    for (int x = 0; x < 16; ++x) row.push_back(Pixel(x, 0));
    return row;
  };
  const uint32_t r = 0xFF0000, b = 0x0000FF;
  const std::vector<uint32_t> before = drawnRow(p);
  ASSERT_EQ(before, std::vector<uint32_t>({r, r, r, r, b, b, b, b, r, r, r, r, b, b, b, b}));

  const std::vector<uint8_t> bytes = Written(p);
  SaveDataCursor.BeginRead(bytes.data(), static_cast<int32_t>(bytes.size()), true, SAVE_DATA_VERSION);
  Game_Picture q;
  ASSERT_TRUE(q.ReadSave(true));
  EXPECT_EQ(q.text.ownerDrawsNearest, 1);
  EXPECT_EQ(drawnRow(q), before);
}

}  // namespace
}  // namespace picture_test
