// The show command: arguments, starts and targets of the transition, anchor
// changes, the scroll link, delayed rows, the limits and the pattern check.
#include "picture_fixture.h"

#include "messages/messages.h"
#include "presentation/picture_names.h"

namespace picture_test {
namespace {

// Each test gets a fresh fixture, so `p_` starts as a picture that was never shown. a.png and
// b.png share one size, so a change of file leaves the pattern size alone. cells.png cut 3 by 2
// gives six patterns of 32 x 32.
class ShowTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    Image("a.png", 64, 32);
    Image("b.png", 64, 32);
    Image("cells.png", 96, 64);
  }
  Game_Picture p_;
};

TEST_F(ShowTest, ColourArgumentsBecomeOffsets) {
  struct Case {
    int32_t colour;
    std::array<int32_t, 3> offsets;
  };
  const Case cases[] = {
      {13158600, {254, 254, 254}},  // 200 % each
      {6579300, {0, 0, 0}},         // 100 %
      {0, {-254, -254, -254}},
      {150 * 65536 + 101 * 256 + 50, {127, 2, -127}},
      // Outside 0..200 the channels are the signed quotient and remainders.
      {2 * 16777216 + 100 * 65536 + 100 * 256 + 100, {1305, 0, 0}},
      {-16777217, {-907, -254, -257}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    Show s{.name = "a.png"};
    s.colour = c.colour;
    s.On(p_);
    EXPECT_EQ(p_.colourTarget, c.offsets);
  }
  // The keep bit is combined with a colour of 200 % each, so a show that ignored the bit would
  // give 254s. The expected value is read from the table's last row, because `p_` still holds the
  // target of the loop's last show.
  Show keep{.colour = PICTURE_KEEP_COLOUR | 13158600, .name = "a.png"};
  keep.On(p_);
  EXPECT_EQ(p_.colourTarget, std::end(cases)[-1].offsets);
}

TEST_F(ShowTest, KeepValuesLeaveTheirTargets) {
  Show{.columns = 3, .rows = 2, .pattern = 4, .opacity = 100, .flags = 2, .zoomX = 150, .zoomY = 50, .angle = 900,
       .name = "cells.png"}
      .On(p_);
  // The division is repeated rather than kept, so pattern 4 stays inside the list of six. The
  // blend is kept by a flag of its own, while the other arguments use KEEP as their value.
  Show{.columns = 3, .rows = 2, .pattern = KEEP, .opacity = KEEP, .flags = PICTURE_FLAG_KEEP_BLEND, .zoomX = KEEP,
       .zoomY = KEEP, .angle = KEEP, .name = "cells.png"}
      .On(p_);
  EXPECT_EQ(p_.patternTarget, 4);
  EXPECT_EQ(p_.opacityTarget, 100);
  EXPECT_EQ(p_.blendTarget, 2);
  EXPECT_EQ(p_.zoomXTarget, 150.0);
  EXPECT_EQ(p_.zoomYTarget, 50.0);
  EXPECT_EQ(p_.angleTarget, 900);
}

TEST_F(ShowTest, ANewPictureFadesInAndALaterShowStartsFromWhatIsShown) {
  Show{.x = 10, .y = 20, .opacity = 255, .duration = 30, .name = "a.png"}.On(p_);
  EXPECT_EQ(p_.opacityStart, 0);
  EXPECT_EQ(p_.opacityTarget, 255);
  // Only the opacity fades in: the position of a new picture starts at its target, so nothing
  // slides in from 0.
  EXPECT_EQ(p_.xStart, 10.0);
  EXPECT_EQ(p_.framesRemaining, 30);
  EXPECT_FALSE(p_.hidden);
  for (int i = 0; i < 10; ++i) p_.StepElapsed();  // 20 of 30 frames left
  Show{.x = 110, .y = 20, .opacity = 255, .duration = 10, .name = "b.png"}.On(p_);
  // The show steps once more: 19 of 30 left; the opacity start keeps its value.
  EXPECT_EQ(p_.opacityStart, 0);
  // The first show had start and target both at 10, so the position is 10 at any point of its
  // transition. The opacity start does not follow what is shown: after 11 of 30 frames that would
  // be about 93, not 0.
  EXPECT_EQ(p_.xStart, 10.0);
  EXPECT_EQ(p_.xTarget, 110.0);
  EXPECT_EQ(p_.framesRemaining, 10);

  // Mid-transition the current position becomes the start.
  Game_Picture q;
  Show{.x = 0, .duration = 10, .name = "a.png"}.On(q);
  Show{.x = 100, .duration = 10, .name = "a.png"}.On(q);  // from 0 toward 100
  for (int i = 0; i < 4; ++i) q.StepElapsed();          // 6 of 10 left
  Show{.x = 100, .duration = 10, .name = "a.png"}.On(q);  // 5 of 10 left: shown at 50
  // With 5 of 10 frames left, the way from 0 to 100 is half done: 100 * (10 - 5) / 10 = 50.
  EXPECT_EQ(q.xStart, 50.0);
}

TEST_F(ShowTest, AnAnchorChangeKeepsThePictureInPlace) {
  Show{.x = 100, .y = 100, .anchor = 0, .name = "a.png"}.On(p_);
  Show{.x = 100, .y = 100, .duration = 20, .anchor = 1, .name = "a.png"}.On(p_);
  // The start is rewritten for the new anchor so that the picture does not jump when the show
  // begins. Going from the top-left corner to the centre adds half the size: 100 + 64 / 2 and 100
  // + 32 / 2. The target is still the 100 that was given, so the picture then slides there.
  EXPECT_EQ(p_.xStart, 132.0);  // 64 x 32 patterns: the centre is +32, +16 away
  EXPECT_EQ(p_.yStart, 116.0);
  EXPECT_EQ(p_.transitionAnchor, 1);
  // At zoom 200 the correction doubles.
  Game_Picture q;
  Show{.x = 0, .y = 0, .zoomX = 200, .zoomY = 200, .anchor = 4, .name = "a.png"}.On(q);
  Show{.x = 0, .y = 0, .zoomX = 200, .zoomY = 200, .anchor = 0, .name = "a.png"}.On(q);
  // Anchor 4 is the bottom-right corner here, so going back to the top-left takes off the whole
  // enlarged size: 64 * 2 and 32 * 2.
  EXPECT_EQ(q.xStart, -128.0);
  EXPECT_EQ(q.yStart, -64.0);
}

TEST_F(ShowTest, TheScrollLinkMovesBetweenScreenAndMapPixels) {
  Map().scrollX = 320;  // 80 pixels
  Map().scrollY = -40;  // -10 pixels
  struct Case {
    bool linkedBefore;
    int32_t flags, relative;
    double x, y;
    bool linkedAfter;
  };
  // Scroll values are in quarter pixels. Linking adds the scroll, 100 + 80 and 100 - 10; unlinking
  // takes it off the old start, so the relative row gives 7 - 80 + 100 = 27 and 7 + 10 + 100 =
  // 117. An absolute target without the link is used as given. No conversion applies to a relative
  // show when the link state does not change.
  const Case cases[] = {
      {false, PICTURE_FLAG_SCROLL_LINK, 0, 180, 90, true},
      {false, PICTURE_FLAG_SCROLL_LINK, 1, 180 + 7, 90 + 7, true},  // relative to a start of (7, 7)
      {true, PICTURE_FLAG_SCROLL_LINK, 0, 180, 90, true},
      {true, PICTURE_FLAG_SCROLL_LINK, 1, 107, 107, true},  // already in map pixels
      {true, 0, 0, 100, 100, false},
      {true, 0, 1, 7 + 20, 7 + 110, false},
      {false, 0, 1, 107, 107, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.linkedBefore << " " << c.flags << " " << c.relative);
    Game_Picture q;
    Show{.x = 7, .y = 7, .name = "a.png"}.On(q);
    // The link is set directly so that the start stays at (7, 7) in both states. Reaching it
    // through a linked show would have converted the position to (87, -3).
    q.scrollLinked = c.linkedBefore;
    Show{.x = 100, .y = 100, .flags = c.flags, .relative = c.relative, .name = "a.png"}.On(q);
    EXPECT_EQ(q.xTarget, c.x);
    EXPECT_EQ(q.yTarget, c.y);
    EXPECT_EQ(q.scrollLinked, c.linkedAfter);
  }
}

TEST_F(ShowTest, ADelayedShowOnlyQueuesItsArgumentsAsGiven) {
  Show s{.columns = 3, .rows = 2, .x = -5, .y = 6, .pattern = 2, .opacity = 128, .flags = 0x7FF, .duration = 9,
         .zoomX = 50, .zoomY = 60, .angle = 70, .anchor = 3, .colour = 123, .delay = 5, .relative = 9,
         .name = "cells.png"};
  s.On(p_);
  ASSERT_EQ(p_.delayedNumberRows.size(), 1u);
  // The row holds the delay, a 0 where a string show queues 1, then the arguments. Values such as
  // x = -5 and flags 0x7FF go in unaltered, but the relative argument is stored as 0 or 1, so 9
  // becomes 1.
  EXPECT_EQ(p_.delayedNumberRows[0],
            (std::vector<int32_t>{5, 0, 3, 2, -5, 6, 2, 128, 0x7FF, 9, 50, 60, 70, 3, 123, 1}));
  EXPECT_EQ(p_.delayedTextRows[0], std::vector<std::string>{"cells.png"});
  EXPECT_TRUE(p_.hidden);
  EXPECT_EQ(p_.handle, 0);
  // No file may be loaded before the delay has run out; an early load would be counted here.
  EXPECT_EQ(CountPictureFiles(), 0);
}

TEST_F(ShowTest, TheDivisionLimitsRefuseTheShow) {
  // At 128 x 128 even a division of 99 by 101 leaves each pattern at least one pixel wide and
  // high.
  Image("huge.png", 128, 128);
  // 99 * 101 = 9999 is the largest count tried that passes; 100 * 100, exactly 10,000, is already
  // refused below.
  Show{.columns = 99, .rows = 101, .name = "huge.png"}.On(p_);
  EXPECT_FALSE(p_.erased);
  EXPECT_EQ(p_.patterns.size(), 9999u);

  Reports().clear();
  Game_Picture q;
  Show{.columns = 100, .rows = 100, .name = "huge.png"}.On(q);
  EXPECT_TRUE(q.erased);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].line2, TranslateText("このピクチャは表示されません。分割数は1万個以内にしてください！"));

  // A product that wraps in 32 bits is still refused.
  Game_Picture wrap;
  // 65536 * 65536 is 2^32, which becomes 0 in 32 bits and would slip under the limit, so the
  // product has to be checked in a wider type or by other means.
  Show{.columns = 65536, .rows = 65536, .name = "huge.png"}.On(wrap);
  EXPECT_TRUE(wrap.erased);

  // The kit's image count: the show would pass 32,000 images.
  std::vector<int> filler;
  while (CountLiveImages() + 9999 < PICTURE_MAX_LIVE_IMAGES) filler.push_back(CreateBlankImage(1, 1));
  Reports().clear();
  Game_Picture full;
  // 9999 patterns pass the division limit, as shown above, so this refusal can come only from the
  // count of live images that the filler has raised.
  Show{.columns = 99, .rows = 101, .name = "huge.png"}.On(full);
  EXPECT_TRUE(full.erased);
  ASSERT_EQ(Reports().size(), 1u);
  // Searching backwards from position 0 and expecting 0 tests for a prefix; whatever follows the
  // message on that line is left open.
  EXPECT_EQ(Reports()[0].line1.rfind(TranslateText("総スプライト数が32000を超えました！　これ以上は正常に表示されません。"
                                                   "表示中のピクチャや、ピクチャの分割数を減らしてください"),
                                     0),
            0u);
  // The filler images belong to no picture, so the test has to delete them itself or they would
  // count against the limit in later tests.
  for (int f : filler) DeleteImage(f);
}

TEST_F(ShowTest, DivisionsBelowOneAreRaisedAndReportedInTestPlay) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    TestPlayMode = mode;
    Reports().clear();
    Game_Picture q;
    Show{.columns = 0, .rows = -2, .name = "a.png"}.On(q);
    EXPECT_FALSE(q.erased);
    EXPECT_EQ(q.columns, 1);
    EXPECT_EQ(q.rows, 1);
    ASSERT_EQ(Reports().size(), mode == 1 ? 1u : 0u);
    if (mode == 1) {
      // The report shows the arguments as given, 0 and -2, not the raised ones. Both modes raise
      // them to 1; only the report depends on test play.
      EXPECT_EQ(Reports()[0].line1,
                FormatReportLine(TranslateText("[ﾃｽﾄ時専用ｴﾗｰ] ﾋﾟｸﾁｬ %d が分割数(ｻｲｽﾞ)0以下です！ > 横%d 縦%d"), -1, 0,
                                 -2));
    }
  }
}

TEST_F(ShowTest, APatternPastTheListIsReportedAndStartsNoTransition) {
  Show{.columns = 3, .rows = 2, .duration = 0, .name = "cells.png"}.On(p_);
  Reports().clear();
  // 3 * 2 gives six patterns, so 7 is the first number past the end. The duration of 40 serves as
  // a marker: it must not reach `framesRemaining`, since the check ends the show before the
  // transition is set up.
  Show{.columns = 3, .rows = 2, .pattern = 7, .duration = 40, .name = "cells.png"}.On(p_);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].line1,
            FormatReportLine(TranslateText("ｴﾗｰ【ピクチャ】パターン番号が大きすぎます！ >ID%d パターン%d(Max%d)"), -1, 7, 6));
  EXPECT_EQ(p_.patternTarget, 7);  // targets are set before the check
  EXPECT_NE(p_.framesRemaining, 40);
  EXPECT_FALSE(p_.erased);
}

TEST_F(ShowTest, AFailedLoadErasesThePicture) {
  Show{.name = "nothing.png"}.On(p_);
  EXPECT_TRUE(p_.erased);
  EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(ShowTest, ANewFileEndsFreeTransformAtTheCornersMean) {
  Show{.name = "a.png"}.On(p_);
  p_.freeTransform = true;
  p_.cornerXTarget = {0, 100, 0, 100};
  p_.cornerYTarget = {10, 10, 50, 50};
  p_.framesRemaining = -1;
  // The same file keeps free transform and moves the corners.
  Show{.x = 70, .y = 0, .name = "a.png"}.On(p_);
  EXPECT_TRUE(p_.freeTransform);
  // The show moves the corners as a group so that their mean lands on the given point. The mean is
  // (50, 30), so (70, 0) shifts every corner by +20 and -30.
  EXPECT_EQ(p_.cornerXTarget, (std::array<double, 4>{20, 120, 20, 120}));
  EXPECT_EQ(p_.cornerYTarget, (std::array<double, 4>{-20, -20, 20, 20}));
  // Another file leaves it, placed at the corners' mean.
  Show{.x = 5, .y = 5, .relative = 1, .name = "b.png"}.On(p_);
  EXPECT_FALSE(p_.freeTransform);
  // The corners' mean is now (70, 0), and the relative show adds its 5 to that.
  EXPECT_EQ(p_.xTarget, 70.0 + 5);
  EXPECT_EQ(p_.yTarget, 0.0 + 5);
}

struct ShapeCase {
  std::string name;
  int32_t kind, parameter, filled;
  bool reported, erased;
};

TEST_F(ShowTest, ShapeKeywordsSetTheShape) {
  // The order of the rows matters, because one picture goes through all of them. An unknown name
  // leaves the shape kind as it was, so the last two rows expect the GRADIENT_Y set by the row
  // before them. The two three-digit groups of a gradient are joined into one number: 911 and 119
  // give 911119.
  const ShapeCase cases[] = {
      {"<SQUARE>", PICTURE_SHAPE_SQUARE, 3, 1, false, false},
      {"<SQUARE>FRAME", PICTURE_SHAPE_SQUARE, 3, 0, false, false},
      {"<LINE>FRAME", PICTURE_SHAPE_LINE, 3, 1, false, false},  // a line has no outline
      {"<CIRCLE>xFRAMEx", PICTURE_SHAPE_CIRCLE, 3, 0, false, false},
      {"<TRI-DOWN>", PICTURE_SHAPE_TRIANGLE, 1, 1, false, false},
      {"<TRI-LEFT>", PICTURE_SHAPE_TRIANGLE, 2, 1, false, false},
      {"<TRI-LEFT>FRAME", PICTURE_SHAPE_TRIANGLE, 2, 0, false, false},
      {"<TRI-RIGHT>", PICTURE_SHAPE_TRIANGLE, 3, 1, false, false},
      {"<TRI-UP>", PICTURE_SHAPE_TRIANGLE, 4, 1, false, false},
      {"<TRI-SIDE>", PICTURE_SHAPE_TRIANGLE, 3, 1, true, false},  // keeps the old direction
      {"<GRADX-999-000>", PICTURE_SHAPE_GRADIENT_X, 999000, 1, false, false},
      {"<GRADY-911-119>", PICTURE_SHAPE_GRADIENT_Y, 911119, 1, false, false},
      {"<GRADX-99-000>", PICTURE_SHAPE_GRADIENT_Y, 3, 1, true, true},  // 14 bytes: unknown
      {"<STAR>", PICTURE_SHAPE_GRADIENT_Y, 3, 1, true, true},
  };
  Game_Picture q;
  q.shapeParameter = 3;
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reports().clear();
    const int32_t before = q.shapeParameter;
    Show{.columns = 40, .rows = 30, .kind = PICTURE_KIND_FRAME_OR_SHAPE, .name = c.name}.On(q);
    // Kinds other than triangles and gradients get the old parameter back, so the comparison below
    // says something only about triangles, gradients and unknown names.
    if (c.kind != PICTURE_SHAPE_TRIANGLE && c.kind < PICTURE_SHAPE_GRADIENT_X) q.shapeParameter = before;
    EXPECT_EQ(q.shapeKind, c.kind);
    EXPECT_EQ(q.shapeParameter, c.parameter);
    EXPECT_EQ(q.filled, c.filled);
    EXPECT_EQ(!Reports().empty(), c.reported);
    EXPECT_EQ(q.erased, c.erased);
    if (!c.erased) {
      EXPECT_TRUE(q.frameOrShape);
      EXPECT_EQ(q.columns, 40);
      EXPECT_EQ(q.rows, 30);
    }
    // Back to 3, so that the rows which keep the old parameter have a known value to expect.
    q.shapeParameter = 3;
  }
}

TEST_F(ShowTest, AFrameLoadsNineCellsAndKeepsItsSize) {
  Image("frame.png", 24, 24);
  // For a frame, columns and rows are a size, not a division. The file is cut 3 by 3 whatever they
  // are, giving cells of 24 / 3 = 8 pixels, and 200 * 100 does not run into the division limit.
  Show{.columns = 200, .rows = 100, .kind = PICTURE_KIND_FRAME_OR_SHAPE, .name = "frame.png"}.On(p_);
  EXPECT_EQ(p_.patterns.size(), 9u);
  EXPECT_EQ(p_.patternWidth, 8);
  EXPECT_EQ(p_.columns, 200);
  EXPECT_EQ(p_.rows, 100);
  EXPECT_EQ(p_.shapeKind, PICTURE_SHAPE_FRAME);
}

TEST_F(ShowTest, CutPrefixesSelectARectangleOfEveryPattern) {
  Image("chara.png", 96, 64);
  struct Case {
    std::string name;
    int32_t columns;
    std::array<int32_t, 4> cut;  // x, width, y, height
    int32_t patternWidth, patternHeight;
  };
  // In the second row, three columns make patterns of 96 / 3 = 32 pixels. X10-90 asks for 80 but
  // only 32 - 10 = 22 remain, and Y60-99 is cut to 64 - 60 = 4. A reversed range is not fitted: 10
  // - 40 stays -30.
  const Case cases[] = {
      {"<CUT/X16-48/Y0-32>chara.png", 1, {16, 32, 0, 32}, 32, 32},
      {"<CUT/X10-90/Y60-99>chara.png", 3, {10, 22, 60, 4}, 22, 4},   // fitted to 32 x 64 patterns
      {"<CUT/X40-10/Y0-5>chara.png", 1, {40, -30, 0, 5}, -30, 5},    // reversed: kept, draws nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game_Picture q;
    Show{.columns = c.columns, .name = c.name}.On(q);
    ASSERT_FALSE(q.erased);
    EXPECT_EQ(q.fileName, "chara.png");
    EXPECT_EQ(q.cut, 1);
    EXPECT_EQ((std::array<int32_t, 4>{q.cutX, q.cutWidth, q.cutY, q.cutHeight}), c.cut);
    EXPECT_EQ(q.patternWidth, c.patternWidth);
    EXPECT_EQ(q.patternHeight, c.patternHeight);
  }
  // A prefix missing a part is the not-found report of the whole name.
  for (const std::string& bad : std::vector<std::string>{"<CUT/X16+48/Y0-32>chara.png", "<CUT/X16-48/Z0-32>chara.png", "<CUT/X16-48/Y0-32 chara.png"}) {
    SCOPED_TRACE(bad);
    Reports().clear();
    Game_Picture q;
    Show{.name = bad}.On(q);
    EXPECT_TRUE(q.erased);
    ASSERT_EQ(Reports().size(), 1u);
    // The name is looked up with its faulty prefix still on it, so the report shows exactly what
    // the command was given.
    EXPECT_EQ(Reports()[0].line2, FormatLongReportLine(TranslateText("%s が見つかりません"), (BasePath + bad).c_str()));
  }
}

TEST_F(ShowTest, AScreenshotShowTakesANewCaptureEachTime) {
  Show{.name = "<SCREENSHOT>"}.On(p_);
  ASSERT_NE(GameScreen.screenCaptureImage, -1);
  EXPECT_EQ(p_.handle, GameScreen.screenCaptureImage);
  EXPECT_EQ(p_.captureKind, 2);
  // The handle is copied because the second show replaces the screen's capture image, and the old
  // number is needed for the comparison.
  const int first = p_.handle;
  GameScreen.UpdateTone();  // a new frame
  Picture(3);
  Game_Picture& shown = Picture(3);
  Show{.name = "<SCREENSHOT>"}.On(shown);
  EXPECT_NE(shown.handle, first);
  EXPECT_EQ(shown.handle, GameScreen.screenCaptureImage);
  // Two pictures have shown a capture, yet only one picture file is counted.
  EXPECT_EQ(CountPictureFiles(), 1);
}

TEST(PictureNames, CutPrefixesAndLeadingDigits) {
  PictureCutName cut;
  EXPECT_EQ(ParsePictureCutName("<CUT/X1-2/Y3>", &cut), PictureCutParse::NotACut);  // 13 bytes
  EXPECT_EQ(ParsePictureCutName("<CUT/X1-2/Y3-4>x", &cut), PictureCutParse::Cut);
  EXPECT_EQ(cut.rest, "x");
  EXPECT_EQ(ParsePictureCutName("<CUT/X1-2/Y3-4>", &cut), PictureCutParse::Cut);
  EXPECT_EQ(ParsePictureCutName("<CUT/Xab-cd/Yef-gh>n", &cut), PictureCutParse::Cut);
  EXPECT_EQ((std::array<int32_t, 4>{cut.x, cut.width, cut.y, cut.height}), (std::array<int32_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(ParsePictureCutName("<CUT/X5-99999999999/Y0-1>n", &cut), PictureCutParse::Cut);
  // The end is clamped to the largest 32-bit value before the start is taken off, so the width is
  // 2147483642 and does not overflow.
  EXPECT_EQ(cut.width, 2147483647 - 5);
  // The second range lacks its dash, as in the 13-byte name above, but this name is long enough to
  // be taken as a cut and so is malformed instead of an ordinary name.
  EXPECT_EQ(ParsePictureCutName("<CUT/X5-9/Y0>nnnnn", &cut), PictureCutParse::Malformed);
  EXPECT_EQ(LeadingDecimal("12ab"), 12);
  EXPECT_EQ(LeadingDecimal("-7"), -7);
  EXPECT_EQ(LeadingDecimal("99999999999"), 2147483647);
  EXPECT_EQ(LeadingDecimal(""), 0);
}

}  // namespace
}  // namespace picture_test
