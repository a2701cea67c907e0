// The test-play overlays: the picture list (F7) and the variable viewer (F9),
// driven by scripted keys, and their layout on odd screens.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <memory>
#include <string>

#include "debug_test_support.h"
#include "gamedata/startup_values.h"
#include "messages/messages.h"
#include "platform/kit.h"
#include "presentation/picture.h"
#include "presentation/picture_list.h"
#include "shell/overlay_text.h"
#include "shell/picture_list_overlay.h"
#include "shell/picture_list_overlay_for_tests.h"
#include "shell/system_keys.h"
#include "shell/variable_viewer.h"
#include "shell/variable_viewer_for_tests.h"
#include "shellstate/game_system.h"
#include "support/game_screen_size.h"

namespace {

uint32_t PixelAt(int x, int y) { return KitBackScreen().Row(y)[x] & 0xFFFFFFu; }

TEST(PictureListLayoutTest, EveryCountStaysAtLeastOne) {
  struct Case {
    int height, chip, scale;
    PictureListLayout want;
  } cases[] = {
      {480, 32, 1, {10, 11, 16}},
      {480, 16, 1, {9, 12, 16}},
      {960, 16, 2, {10, 23, 16}},
      {20, 32, 1, {10, 1, 1}},   // a screen shorter than the heading
      {1, 32, 3, {10, 1, 1}},
  };
  for (const Case& c : cases) {
    ScreenPixelHeight = c.height;
    ChipSize = c.chip;
    WindowScale = c.scale;
    const PictureListLayout got = CurrentPictureListLayout();
    EXPECT_EQ(got.lineUnit, c.want.lineUnit) << c.height;
    EXPECT_EQ(got.perPage, c.want.perPage) << c.height;
    EXPECT_EQ(got.thumbnailScale, c.want.thumbnailScale) << c.height;
  }
  ResetStartupGlobals();
}

TEST(PictureListValues, MovingValuesNeverOverflow) {
  struct Case {
    int target, start, remaining, duration, want;
  } cases[] = {
      {100, 0, 5, 10, 50},
      {100, 0, -1, 10, 100},                      // finished: the target
      {100, 0, 5, 0, -400},                       // no duration reads as 1
      {INT_MAX, INT_MIN, 1, 2, 0},                 // the difference does not fit 32 bits
      {INT_MIN, INT_MAX, 3, 1, INT_MAX},           // clamped to the int range
  };
  for (const Case& c : cases)
    EXPECT_EQ(MovingInt(c.target, c.start, c.remaining, c.duration), c.want) << c.target << " " << c.start;
}

TEST(PictureListValues, EventRecordsShowOnlyTheirKnownParts) {
  MessageLanguage = 0;
  struct Case {
    std::array<int32_t, 4> record;
    bool moved;
    const char* want;
  } cases[] = {
      {{-1, -1, -1, -1}, false, ""},
      {{3, 5, -1, 12}, false, " Map3 Ev5 / 12行 "},
      {{3, 5, -1, -1}, true, " Map3 MapEv5"},
      {{0, -1, 7, 0}, false, " コモン7 / 0行 "},
  };
  for (const Case& c : cases) EXPECT_EQ(PictureEventText(c.record, c.moved), c.want);
  MessageLanguage = 1;
}

TEST(PictureListValues, StringSourcesAreJoinedAndCutOnCharacters) {
  Game_Picture p;
  p.stringPicture = true;
  p.text.sourceText = "first\nsecond";
  EXPECT_EQ(PictureSourceText(p), "first\\nsecond");
  std::string long_;
  for (int i = 0; i < 60; ++i) long_ += "あ";  // 3 bytes each
  p.text.sourceText = "x" + long_;
  const std::string shown = PictureSourceText(p);
  EXPECT_EQ(shown.size(), 1u + 49 * 3);  // 148 bytes: the next character would pass 150
  p.stringPicture = false;
  p.fileName = "Picture/Face.png";
  EXPECT_EQ(PictureSourceText(p), "Picture/Face.png");
}

TEST(OverlayTexts, CutsKeepCharactersAndTokensWhole) {
  struct Case {
    const char* text;
    size_t limit;
    const char* want;
  } cases[] = {
      {"short", 32, "short"},
      {"abc\\f[12]", 6, "abc"},         // the limit falls inside "\f[12]"
      {"abc\\f[12]x", 9, "abc\\f[12]"},  // the token ends at the limit
      {"ab\\\\cd", 3, "ab"},            // an escaped backslash is one token
      {"あいう", 7, "あい"},
      {"\\c[1", 2, ""},                 // a token never closed reaches the end
  };
  for (const Case& c : cases) EXPECT_EQ(CutOnTokenBoundary(c.text, c.limit), c.want) << c.text;
}

class Overlays : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = std::make_unique<HeadlessGame>(debugtest::QuietGame());
    ASSERT_TRUE(game_->Start({"Test_Of_Main"}));
    game_->RunFrames(1);
    SetGameScreenSize();
    // A loop that never closes fails the test instead of hanging it.
    SetKitFrameLimit(KitFramesSampled() + 500);
  }
  void AddPictures(int n) {
    for (int i = 1; i <= n; ++i) {
      Game_Picture p;
      p.id = i;
      p.fileName = "Picture/P" + std::to_string(i) + ".png";
      GamePictureList.pictures.push_back(p);
    }
  }
  std::unique_ptr<HeadlessGame> game_;
};

TEST_F(Overlays, PictureListRemembersThePageOnCancelAndForgetsItOnTheLastDecide) {
  AddPictures(30);  // 11 a page: pages 0, 1 and 2
  debugtest::ScriptFromNextSample({"+1 press Down", "+2 release Down", "+3 press Down", "+4 release Down",
                                   "+5 press X", "+6 release X"});
  ShowPictureListOverlay();
  EXPECT_EQ(RememberedPictureListPage(), 2);
  EXPECT_EQ(GameSystem.gameState, 1);

  debugtest::ScriptFromNextSample({"+1 press Z", "+2 release Z"});
  ShowPictureListOverlay();  // opens on page 2, the last: decide closes
  EXPECT_EQ(RememberedPictureListPage(), 0);
}

TEST_F(Overlays, PictureListOpensOnTheLastPageWhenFewerPicturesRemain) {
  AddPictures(30);
  debugtest::ScriptFromNextSample({"+1 press Down", "+2 release Down", "+3 press Down", "+4 release Down",
                                   "+5 press X", "+6 release X"});
  ShowPictureListOverlay();
  ASSERT_EQ(RememberedPictureListPage(), 2);
  GamePictureList.pictures.resize(12);  // pages 0 and 1 now
  debugtest::ScriptFromNextSample({"+1 press X", "+2 release X"});
  ShowPictureListOverlay();
  EXPECT_EQ(RememberedPictureListPage(), 1);
}

TEST_F(Overlays, PictureListThumbnailMarksWhereThePictureLies) {
  AddPictures(1);
  // Drawn over (0, 0)-(64, 48) of the screen: at scale 16 a box of 4 x 3.
  GamePictureList.pictures[0].drawnBox = PictureDrawnBox{0.0, 64.0, 0.0, 48.0};
  debugtest::ScriptFromNextSample({"+1 press X", "+2 release X"});
  ShowPictureListOverlay();
  const uint32_t outline = 0xFF6969u, frame = 0x9B9B9Bu;
  EXPECT_EQ(PixelAt(500, 20), outline);  // the box's top-left corner, at the entry's top
  EXPECT_EQ(PixelAt(504, 23), outline);  // its far corner: right and bottom edges excluded
  EXPECT_EQ(PixelAt(499, 19), frame);    // the outline of the whole screen's thumbnail
  EXPECT_EQ(PixelAt(539, 50), frame);    // 30 × 640 / 480 + 1 to the right, 31 down
  // The page's scroll bar, filled over its whole height for 1 picture of 1.
  EXPECT_GT(PixelAt(628, 240) & 0xFFu, 150u);
  EXPECT_LT(PixelAt(600, 240) & 0xFFu, 100u);
}

TEST_F(Overlays, ShiftListsOnlyThePicturesUnderTheMouse) {
  const uint32_t separator = 0x7F7FFFu;
  // Entries start at y 20 and take 40 pixels; each ends in a separator line
  // 34 pixels below its top.
  const struct {
    bool shift;
    int entries;
  } cases[] = {{false, 3}, {true, 2}};
  for (const auto& c : cases) {
    GamePictureList.pictures.clear();
    AddPictures(3);
    GamePictureList.pictures[0].drawnBox = PictureDrawnBox{0.0, 100.0, 0.0, 100.0};
    GamePictureList.pictures[1].drawnBox = PictureDrawnBox{200.0, 300.0, 200.0, 300.0};
    GamePictureList.pictures[2].drawnBox = PictureDrawnBox{20.0, 80.0, 20.0, 80.0};
    GameInput.shiftHeld = c.shift ? 1 : 0;
    GameInput.mouseX = GameInput.mouseY = 50;
    debugtest::ScriptFromNextSample({"+1 release X", "+2 press X", "+3 release X"});
    ShowPictureListOverlay();
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(PixelAt(10, 54 + 40 * i) == separator, i < c.entries) << c.shift << " entry " << i;
  }
}

TEST_F(Overlays, PictureListQuitsTheGameWhenTheWindowCloses) {
  AddPictures(3);
  SetKitFrameLimit(KitFramesSampled() + 2);
  ShowPictureListOverlay();
  EXPECT_EQ(GameSystem.gameState, -1);
}

TEST_F(Overlays, PictureListAndViewerDoNothingOutsideTestPlay) {
  TestPlayMode = 0;
  AddPictures(3);
  const int64_t before = KitFramesSampled();
  ShowPictureListOverlay();
  ShowVariableViewer(true);
  EXPECT_EQ(KitFramesSampled(), before);
}

TEST_F(Overlays, ViewerPagesOnDecideAndCloses) {
  debugtest::ScriptFromNextSample({"+1 press Z", "+2 release Z", "+3 press Z", "+4 release Z", "+5 press Z",
                                   "+6 release Z"});
  const int64_t before = KitFramesSampled();
  ShowVariableViewer(true);
  EXPECT_EQ(GameSystem.gameState, 1);  // closed after its last page, not by the frame limit
  EXPECT_GT(KitFramesSampled(), before);
  EXPECT_EQ(VariableViewerOffset(), 0);
}

TEST_F(Overlays, ViewerQuitsTheGameWhenTheWindowCloses) {
  SetKitFrameLimit(KitFramesSampled() + 2);
  ShowVariableViewer(true);
  EXPECT_EQ(GameSystem.gameState, -1);
}

TEST_F(Overlays, PageScrollBarDrawsNoShareOfNoRows) {
  struct Case {
    int first, last, total;
    bool filledAt100;
    uint32_t cornerPixel;  // the fill where it starts at the left end, else the outline
  } cases[] = {{0, 5, 10, true, 0x7D7DFFu}, {5, 10, 10, false, 0xE1E1FFu}, {0, 0, 0, false, 0xE1E1FFu}};
  for (const Case& c : cases) {
    ClearDrawScreen();
    DrawPageScrollBar(c.first, c.last, c.total);
    EXPECT_EQ(PixelAt(5, 470), c.cornerPixel) << c.total;
    EXPECT_EQ(PixelAt(100, 475) == 0x7D7DFFu, c.filledAt100) << c.first << " " << c.total;
  }
}

}  // namespace
