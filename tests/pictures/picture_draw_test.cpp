// Drawing pictures: placement by anchor and zoom, transitions, rotation paths
// by behaviour version, culling, colour and tone, the erase fade, free
// corners, the loop wrap, shapes, frames and cuts. Most cases read pixels of
// the back screen (black at the start of each test).
#include "picture_fixture.h"

#include "presentation/picture_geometry.h"
#include "presentation/screen_mask.h"
#include "platform/render/mask_layer_for_tests.h"

namespace picture_test {
namespace {

// Colours read back from the screen are 0xRRGGBB with no alpha, while the colours given to Image
// and MakeSurface carry alpha in the top byte: grey.png is made from 0xFF404040 and reads back as
// 0x404040.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

// Writes the shared test images before each case and picks behaviour version 10000, which lies
// above both thresholds tested here (230 and 306). A case about older behaviour must lower the
// version itself.
class DrawTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    Image("w64x32.png", 64, 32);
    Image("w64x31.png", 64, 31);
    Image("w40x20.png", 40, 20);
    Image("w10.png", 10, 10);
    Image("grey.png", 10, 10, 0xFF404040u);
    SetVersion(10000);
  }
  static void SetVersion(int v) { GameInfo.shorts[GIS_BehaviourVersion] = static_cast<int16_t>(v); }
  // Gathers the recorded rectangle as left, top, right, bottom, so one exact comparison covers all
  // four sides. A mirrored picture has right smaller than left.
  static std::array<double, 4> Box(const Game_Picture& p) {
    return {p.drawnBox.left, p.drawnBox.top, p.drawnBox.right, p.drawnBox.bottom};
  }
};

TEST_F(DrawTest, AnchorsAndZoomsPlaceTheRectangle) {
  struct Case {
    std::string file;
    int32_t x, y, anchor, zoomX, zoomY;
    std::array<double, 4> box;  // left, top, right, bottom
  };
  // The anchor picks the point of the zoomed image that lands on x, y. Anchor 4 at zoom 200 makes
  // 64 x 32 into 128 x 64 and puts its lower right corner at (100, 100), so left is 100 - 128 =
  // -28 and top is 100 - 64 = 36. Anchor 5 at zoom 50 centres 32 pixels on x, giving left 84, and
  // keeps the top at 100.
  const Case cases[] = {
      {"w64x32.png", 100, 100, 0, 100, 100, {100, 100, 164, 132}},
      {"w64x32.png", 100, 100, 1, 100, 100, {68, 84, 132, 116}},
      {"w64x32.png", 100, 100, 2, 100, 100, {100, 68, 164, 100}},
      {"w64x32.png", 100, 100, 3, 100, 100, {36, 100, 100, 132}},
      {"w64x32.png", 100, 100, 4, 200, 200, {-28, 36, 100, 100}},
      {"w64x32.png", 100, 100, 5, 50, 50, {84, 100, 116, 116}},
      {"w64x32.png", 100, 100, 6, 100, 100, {68, 68, 132, 100}},
      {"w64x31.png", 0, 0, 1, 100, 100, {-32, -16, 32, 15}},   // -15.5 rounds down, not toward zero
      {"w64x32.png", 100, 100, 0, -100, 100, {100, 100, 36, 132}},  // mirrored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " anchor " << c.anchor << " zoom " << c.zoomX);
    Game_Picture p;
    Show{.x = c.x, .y = c.y, .zoomX = c.zoomX, .zoomY = c.zoomY, .anchor = c.anchor, .name = c.file}.On(p);
    // Measuring is enough here, because the rectangle is recorded without drawing.
    p.Draw(false);
    EXPECT_EQ(Box(p), c.box);
  }
}

TEST_F(DrawTest, ATransitionDrawsItsCurrentValues) {
  Game_Picture p;
  Show{.x = 0, .y = 0, .name = "w10.png"}.On(p);
  Show{.x = 100, .y = 40, .duration = 10, .zoomX = 300, .name = "w10.png"}.On(p);
  // Five of ten frames remain, so every value is halfway: x 50, y 20 and zoom X 200, which makes
  // the 10-pixel image 20 wide.
  p.framesRemaining = 5;
  p.Draw(false);
  EXPECT_EQ(Box(p), (std::array<double, 4>{50, 20, 50 + 20, 30}));
  p.framesRemaining = -1;  // finished: the targets
  p.Draw(false);
  EXPECT_EQ(Box(p), (std::array<double, 4>{100, 40, 130, 50}));
  // Even a measuring call writes to the picture: Draw replaces the zero length in the field
  // itself, so it cannot be treated as read-only.
  p.transitionLength = 0;  // stored as 1 before use
  p.Draw(false);
  EXPECT_EQ(p.transitionLength, 1);
}

TEST_F(DrawTest, WholeTurnsAreDrawnUnrotatedOnlyWhenStartAndTargetAgree) {
  // Only unrotated images are culled: an image far off screen shows which path ran.
  struct Case {
    int32_t target, start;
    bool culled;
  };
  // Angles are in tenths of a degree, so 3600 is one whole turn. The pair 3600 from 0 takes the
  // rotated path even though the transition is over and the angle has reached its target: the
  // stored start still counts.
  for (const Case& c : {Case{3600, 3600, true}, Case{0, 0, true}, Case{-7200, -7200, true}, Case{3600, 0, false},
                        Case{900, 900, false}}) {
    SCOPED_TRACE(testing::Message() << c.target << " " << c.start);
    Game_Picture p;
    // Every pixel is far left of the screen, so the unrotated path must cull it and leave
    // drawnOpacity at -1. The rotated path records 255 although nothing becomes visible.
    Show{.x = -500, .y = 0, .name = "w10.png"}.On(p);
    p.angleTarget = c.target;
    p.angleStart = c.start;
    p.framesRemaining = -1;
    p.Draw(true);
    EXPECT_EQ(p.drawnOpacity, c.culled ? -1 : 255);
  }
}

TEST_F(DrawTest, TheCullLimitsAreTheScreenEdgesAndMinusTenAbove) {
  struct Case {
    int32_t x, y;
    bool drawn;
  };
  // The limits are inclusive and apply to the edges of the 10-pixel image. At y = -20 its bottom
  // edge is at -10 and it is still drawn, one pixel higher it is not. On the left the right edge
  // may reach 0, and x = 640 or y = 480 still counts as drawn.
  const Case cases[] = {{0, -20, true}, {0, -21, false}, {-10, 0, true}, {-11, 0, false},
                        {640, 0, true}, {641, 0, false}, {0, 480, true}, {0, 481, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    Game_Picture p;
    Show{.x = c.x, .y = c.y, .name = "w10.png"}.On(p);
    p.Draw(true);
    EXPECT_EQ(p.drawnOpacity, c.drawn ? 255 : -1);
  }
}

TEST_F(DrawTest, MeasuringRecordsGeometryWithoutDrawing) {
  Game_Picture p;
  Show{.x = 5, .y = 5, .name = "w10.png"}.On(p);
  // Counted before measuring, so that any image left behind by Draw(false) shows up as a
  // difference.
  const int images = CountLiveImages();
  p.Draw(false);
  EXPECT_EQ(Box(p), (std::array<double, 4>{5, 5, 15, 15}));
  EXPECT_EQ(Pixel(8, 8), kBlack);
  EXPECT_EQ(p.drawnOpacity, -1);
  EXPECT_EQ(CountLiveImages(), images);
  // A culled picture still records where it would be.
  Show{.x = -100, .y = 5, .name = "w10.png"}.On(p);
  p.Draw(false);
  EXPECT_EQ(p.drawnBox.left, -100.0);
  p.Draw(true);
  EXPECT_EQ(p.drawnOpacity, -1);
}

TEST_F(DrawTest, TopCentreAnchorsAreCorrectedFromVersion230) {
  for (int version : {229, 230}) {
    SCOPED_TRACE(version);
    SetVersion(version);
    SetDrawTarget(KIT_BACK_SCREEN);
    ClearDrawScreen();
    Game_Picture p;
    // A half turn about the true centre (200, 110) covers x 180 to 220 and y 100 to 120, which
    // holds (190, 115). The older placement centres it on (220, 100) and covers x 200 to 240 and y
    // 90 to 110, which holds (230, 95). Each probe lies in only one of the two areas.
    Show{.x = 200, .y = 100, .angle = 1800, .anchor = 5, .name = "w40x20.png"}.On(p);
    p.Draw(true);
    // 229: centred on (220, 100), half a width right and half a height up.
    EXPECT_EQ(Pixel(230, 95), version == 229 ? kWhite : kBlack);
    EXPECT_EQ(Pixel(190, 115), version == 229 ? kBlack : kWhite);
  }
}

TEST_F(DrawTest, BelowVersion230ARotatedImageHasOneScale) {
  for (int version : {229, 230}) {
    SCOPED_TRACE(version);
    SetVersion(version);
    ClearDrawScreen();
    Game_Picture p;
    // Zoom X exactly 100: the single scale is the Y zoom.
    Show{.x = 300, .y = 200, .zoomX = 100, .zoomY = 200, .angle = 1800, .anchor = 1, .name = "w40x20.png"}.On(p);
    p.Draw(true);
    // With separate zooms the 40 x 20 image becomes 40 x 40 and ends at x = 320. With the single
    // scale 2 it becomes 80 x 40 and ends at x = 340, so only version 229 reaches x = 335. The
    // height is the same in both, so the next probe is white either way.
    EXPECT_EQ(Pixel(300 + 35, 200), version == 229 ? kWhite : kBlack);
    EXPECT_EQ(Pixel(300, 200 + 15), kWhite);
  }
}

// Below version 230 the start of a zoom change takes its single scale from the
// start zooms by the same rule: the start zoom Y when the start zoom X is 100.
TEST_F(DrawTest, BelowVersion230TheStartScaleFollowsTheStartZooms) {
  SetVersion(229);
  struct Case {
    double targetX, targetY, startX, startY;
    double scale;  // halfway through the change
  };
  // In the first row the target scale is 0.5 and the start scale is 2, since start zoom X is 100
  // and zoom Y decides. Halfway is (0.5 + 2) / 2 = 1.25. In the last row it is (2 + 1) / 2 = 1.5.
  const Case cases[] = {
      {50, 50, 100, 200, 1.25},   // start: zoom Y
      {100, 200, 50, 150, 1.25},  // target: zoom Y, start: zoom X
      {100, 200, 100, 100, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.targetX << "," << c.targetY << " from " << c.startX << "," << c.startY);
    ClearDrawScreen();
    Game_Picture p;
    Show{.x = 300, .y = 200, .angle = 1800, .anchor = 1, .name = "w40x20.png"}.On(p);
    // The fields are set directly after the show to give target and start zooms that are
    // independent of each other.
    p.zoomXTarget = c.targetX;
    p.zoomYTarget = c.targetY;
    p.zoomXStart = c.startX;
    p.zoomYStart = c.startY;
    // Full opacity at the start keeps the halfway picture opaque, which the exact white checks
    // need.
    p.opacityStart = 255;
    p.framesRemaining = 5;
    p.transitionLength = 10;
    p.Draw(true);
    // The cast drops the half pixel: 10 x 1.25 = 12.5 becomes 12. Probing two pixels to each side
    // of the edge leaves room for that.
    const int halfWidth = static_cast<int>(20 * c.scale), halfHeight = static_cast<int>(10 * c.scale);
    EXPECT_EQ(Pixel(300 + halfWidth - 2, 200), kWhite);
    EXPECT_EQ(Pixel(300 + halfWidth + 2, 200), kBlack);
    EXPECT_EQ(Pixel(300, 200 + halfHeight - 2), kWhite);
    EXPECT_EQ(Pixel(300, 200 + halfHeight + 2), kBlack);
  }
}

TEST_F(DrawTest, ColourOffsetsUseBrightnessAndAnAdditivePass) {
  struct Case {
    int32_t colour;
    uint32_t pixel;
  };
  // An offset of 255 doubles the image's own brightness, 0x40 + 0x40 = 0x80. It does not add 255,
  // which would end in white. An offset of -255 takes everything away.
  for (const Case& c : {Case{255, 0x808080}, Case{-255, 0x000000}, Case{0, 0x404040}}) {
    SCOPED_TRACE(c.colour);
    ClearDrawScreen();
    Game_Picture p;
    Show{.x = 0, .y = 0, .name = "grey.png"}.On(p);
    // Start and target are equal, so the result does not depend on how far a transition has come.
    p.colourTarget = p.colourStart = {c.colour, c.colour, c.colour};
    p.Draw(true);
    EXPECT_EQ(Pixel(5, 5), c.pixel);
  }
}

TEST_F(DrawTest, NegativeIdsTakeTheScreenToneFromVersion306) {
  GameScreen.tone[0] = -100;
  GameScreen.tone[1] = 0;
  GameScreen.tone[2] = 30;
  struct Case {
    int version, id;
    int red;
  };
  // Red is 255 - 100 = 155 only when the version is at least 306 and the id is negative. The other
  // two rows each break one of these conditions.
  for (const Case& c : {Case{306, -5, 155}, Case{305, -5, 255}, Case{306, 5, 255}}) {
    SCOPED_TRACE(testing::Message() << c.version << " " << c.id);
    SetVersion(c.version);
    ClearDrawScreen();
    Game_Picture p;
    p.id = c.id;
    Show{.name = "w10.png"}.On(p);
    p.Draw(true);
    const uint32_t px = Pixel(5, 5);
    EXPECT_NEAR(static_cast<int>(px >> 16), c.red, 1);
    // Green has tone 0, and blue is already at 255, so the tone of +30 must clamp there and not
    // wrap into a dark value.
    EXPECT_EQ(px & 0xFFFF, 0xFFFFu);
  }
}

TEST_F(DrawTest, AnErasingPictureFadesInPlace) {
  Game_Picture p;
  Show{.x = 0, .y = 0, .opacity = 200, .name = "w10.png"}.On(p);
  // These starts would show up if they were used: halfway from 300 to 0 the picture would stand at
  // x = 150, smaller and turned.
  p.xStart = 300;
  p.zoomXStart = 50;
  p.angleStart = 900;
  p.opacityStart = 10;
  p.erasing = true;
  p.framesRemaining = 15;
  p.transitionLength = 30;
  p.Draw(true);
  // The fade goes from the target opacity down to zero and ignores opacityStart. A blend from 10
  // to 200 would give 105 at this point.
  EXPECT_EQ(p.drawnOpacity, 100);  // 200 x 15 / 30
  // Draw overwrites the position, zoom and angle starts with their targets, so the picture cannot
  // move while it fades. opacityStart alone keeps its value.
  EXPECT_EQ(p.xStart, 0.0);
  EXPECT_EQ(p.zoomXStart, 100.0);
  EXPECT_EQ(p.angleStart, 0);
  EXPECT_EQ(p.opacityStart, 10);
  EXPECT_EQ(Box(p), (std::array<double, 4>{0, 0, 10, 10}));
}

TEST_F(DrawTest, FreeCornersAreRecordedWithCornersOneAndTwoSwappedInX) {
  Game_Picture p;
  Show{.name = "w10.png"}.On(p);
  p.freeTransform = true;
  // Corner by corner the points are (10, 10), (110, 12), (20, 60) and (120, 62): upper left, upper
  // right, lower left, lower right.
  p.cornerXTarget = p.cornerXStart = {10, 110, 20, 120};
  p.cornerYTarget = p.cornerYStart = {10, 12, 60, 62};
  p.Draw(true);
  // Only the four x values have their middle pair swapped, the y values keep their order. An x and
  // a y at the same place in the two halves therefore need not belong to one corner: 20 stands
  // opposite 12.
  EXPECT_EQ(p.drawnCorners, (std::array<double, 8>{10, 20, 110, 120, 10, 12, 60, 62}));
  // Free corners need not form a rectangle, so every side of the box holds -10000 instead.
  EXPECT_EQ(Box(p), (std::array<double, 4>{-10000, -10000, -10000, -10000}));
  EXPECT_EQ(Pixel(65, 35), kWhite);
  EXPECT_EQ(Pixel(5, 5), kBlack);
  EXPECT_EQ(Pixel(125, 35), kBlack);
}

TEST_F(DrawTest, ScrollLinkedPicturesFollowTheMapAndWrapOnLoopingMaps) {
  Map().width = 10;  // 320 pixels; the screen is 640: low = -160
  Map().loopX = true;
  struct Case {
    int32_t x, scrollX;
    double left;
    int32_t loopOffset;
  };
  // Scroll counts four units to a pixel: 160 units move the picture 40 pixels left, from 100 to
  // 60. At -200 it is below the low limit of -160 and gains one map width, 320, landing at 120. At
  // 1000 one width less would still be 680, beyond the 640-pixel screen, so a second is taken off.
  // loopOffsetX records the total shift.
  const Case cases[] = {
      {100, 0, 100, 0},
      {100, 4 * 40, 60, 0},
      {-200, 0, 120, 320},
      {-160, 0, -160, 0},   // at low: stays
      {1000, 0, 360, -640},  // twice
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    Game_Picture p;
    Show{.x = c.x, .name = "w10.png"}.On(p);
    p.scrollLinked = true;
    Map().scrollX = c.scrollX;
    p.Draw(false);
    EXPECT_EQ(p.drawnBox.left, c.left);
    EXPECT_EQ(p.loopOffsetX, c.loopOffset);
  }
}

TEST_F(DrawTest, AGradientDrawsOneStripPerGamePixel) {
  Game_Picture p;
  Show{.columns = 4, .rows = 2, .x = 0, .y = 0, .kind = PICTURE_KIND_FRAME_OR_SHAPE, .name = "<GRADX-900-009>"}.On(p);
  p.Draw(true);
  // Strip i blends by i / 4, not i / 3, so the first strip is the pure start colour and the last
  // stops short of the end colour. For i = 1 blue is 255 / 4 = 63 (0x3F) and red is 255 - 63 = 192
  // (0xC0).
  const uint32_t strips[] = {0xFF0000, 0xC0003F, 0x80007F, 0x4000BF};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Pixel(i, 0), strips[i]) << i;
  EXPECT_EQ(Pixel(4, 0), kBlack);
  // Downward, at window scale 2: strips two drawing pixels high.
  ClearDrawScreen();
  WindowScale = 2;
  Game_Picture q;
  Show{.columns = 2, .rows = 2, .x = 0, .y = 0, .kind = PICTURE_KIND_FRAME_OR_SHAPE, .name = "<GRADY-009-900>"}.On(q);
  q.Draw(true);
  // Two game pixels at scale 2 cover 4 x 4 drawing pixels. Rows 0 and 1 belong to the first strip
  // and row 2 starts the second, which is halfway between the colours.
  EXPECT_EQ(Pixel(0, 0), 0x0000FFu);
  EXPECT_EQ(Pixel(3, 1), 0x0000FFu);
  EXPECT_EQ(Pixel(3, 2), 0x7F0080u);
  EXPECT_EQ(Pixel(4, 2), kBlack);
}

TEST_F(DrawTest, ShapesFillTheirRectangle) {
  struct Case {
    std::string name;
    std::vector<std::pair<int, int>> white, black;
  };
  // Each shape spans 100 to 140 on both axes. The probes sit a pixel or two away from the edges,
  // so the rounding of a slanted side does not decide the result.
  const Case cases[] = {
      {"<SQUARE>", {{101, 101}, {138, 138}}, {{99, 99}, {141, 120}}},
      {"<SQUARE>FRAME", {{100, 120}}, {{120, 120}}},
      {"<TRI-UP>", {{120, 138}, {102, 138}}, {{102, 102}, {138, 102}}},
      {"<TRI-DOWN>", {{120, 102}, {102, 102}}, {{102, 138}, {138, 138}}},
      {"<TRI-LEFT>", {{102, 120}, {138, 102}}, {{102, 102}}},
      {"<CIRCLE>", {{120, 120}}, {{101, 101}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearDrawScreen();
    Game_Picture p;
    Show{.columns = 40, .rows = 40, .x = 100, .y = 100, .kind = PICTURE_KIND_FRAME_OR_SHAPE, .name = c.name}.On(p);
    p.Draw(true);
    for (auto [x, y] : c.white) EXPECT_EQ(Pixel(x, y), kWhite) << x << "," << y;
    for (auto [x, y] : c.black) EXPECT_EQ(Pixel(x, y), kBlack) << x << "," << y;
  }
}

// Shapes are not culled: far out, near the end of the int32 range, their
// corners and centres are worked out without overflow and nothing shows.
TEST_F(DrawTest, ShapesNearTheEndOfTheCoordinateRangeDrawNothingOnScreen) {
  // This is 647 below the int32 maximum. Adding the 40-pixel size still fits, but adding two edges
  // to find a centre, or doubling for window scale 2, does not: 4294966000 cut to 32 bits would be
  // -1296, close to the screen.
  constexpr int32_t kFar = 2147483000;
  for (int scale : {1, 2}) {
    for (const char* name : {"<TRI-DOWN>", "<TRI-LEFT>", "<TRI-RIGHT>", "<TRI-UP>", "<CIRCLE>"}) {
      SCOPED_TRACE(testing::Message() << name << " scale " << scale);
      WindowScale = scale;
      ClearDrawScreen();
      Game_Picture p;
      Show{.columns = 40, .rows = 40, .x = kFar, .y = kFar, .kind = PICTURE_KIND_FRAME_OR_SHAPE, .name = name}.On(p);
      p.Draw(true);
      for (auto [x, y] : {std::pair{0, 0}, std::pair{100, 100}, std::pair{319, 239}}) EXPECT_EQ(Pixel(x, y), kBlack);
    }
  }
  WindowScale = 1;
}

TEST_F(DrawTest, AFrameLaysItsNineCellsAroundTheRectangle) {
  // 24 x 24: nine 8 x 8 cells, cell i in grey level 20 x (i + 1).
  KitSurface s = MakeSurface(24, 24, true);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      // The cell number counts along the rows: x = 9, y = 17 is cell 2 x 3 + 1 = 7, so its grey is
      // 20 x 8 = 160. The last cell gets 180, which still fits in a byte.
      const uint32_t g = 20u * static_cast<uint32_t>((y / 8) * 3 + x / 8 + 1);
      s.Row(y)[x] = 0xFF000000u | (g << 16) | (g << 8) | g;
    }
  WriteImage("frame.png", s);
  Image("tiny.png", 2, 2);
  // Must match the levels painted above. Multiplying by 0x010101 copies the level into red, green
  // and blue.
  auto grey = [](int cell) { return 0x010101u * static_cast<uint32_t>(20 * (cell + 1)); };
  for (int scale : {1, 2}) {
    // Every cell has one flat colour, so stretching and tiling must give the same pixels.
    for (bool tiled : {false, true}) {
      SCOPED_TRACE(testing::Message() << "scale " << scale << " tiled " << tiled);
      WindowScale = scale;
      ClearDrawScreen();
      Game_Picture p;
      Show{.columns = 100, .rows = 60, .x = 10, .y = 10, .flags = tiled ? PICTURE_FLAG_TILED_FRAME : 0,
           .kind = PICTURE_KIND_FRAME_OR_SHAPE, .name = "frame.png"}
          .On(p);
      p.Draw(true);
      // The rectangle runs from 10 to 110 across and from 10 to 70 down. With 8-pixel borders, 12
      // falls in the first column or row, 60 and 40 in the middle ones, 108 and 68 in the last.
      const std::pair<int, int> probes[9] = {{12, 12}, {60, 12}, {108, 12}, {12, 40}, {60, 40},
                                             {108, 40}, {12, 68}, {60, 68}, {108, 68}};
      for (int cell = 0; cell < 9; ++cell)
        EXPECT_EQ(Pixel(probes[cell].first * scale, probes[cell].second * scale), grey(cell)) << cell;
      EXPECT_EQ(Pixel(111 * scale, 40 * scale), kBlack);
    }
  }
  WindowScale = 1;
  // An image too small for nine cells draws nothing.
  ClearDrawScreen();
  Game_Picture small;
  Show{.columns = 50, .rows = 50, .kind = PICTURE_KIND_FRAME_OR_SHAPE, .name = "tiny.png"}.On(small);
  small.Draw(true);
  EXPECT_EQ(Pixel(0, 0), kBlack);
}

TEST_F(DrawTest, CutsDrawTheirRectangleWithoutNewImagesEachFrame) {
  KitSurface s = MakeSurface(20, 10, true, 0xFFFF0000u);
  for (int y = 0; y < 10; ++y)
    for (int x = 10; x < 20; ++x) s.Row(y)[x] = 0xFF0000FFu;
  WriteImage("halves.png", s);
  Game_Picture p;
  Show{.x = 0, .y = 0, .name = "<CUT/X10-20/Y0-10>halves.png"}.On(p);
  p.Draw(true);
  // Counted after one draw, so images made once on first use belong to the baseline and only
  // growth per frame fails the check.
  const int images = CountLiveImages();
  for (int i = 0; i < 5; ++i) p.Draw(true);
  EXPECT_EQ(CountLiveImages(), images);
  // Blue at the left edge shows that the cut's own corner, not that of the whole image, is placed
  // at x, y. Uncut, this pixel would be red.
  EXPECT_EQ(Pixel(5, 5), 0x0000FFu);
  EXPECT_EQ(Pixel(12, 5), kBlack);
  // A cut no pattern holds (a save's cut is not fitted) draws nothing.
  ClearDrawScreen();
  // Moved to 15, the cut would run past the 20-pixel image.
  p.cutX = 15;
  p.Draw(true);
  EXPECT_EQ(Pixel(1, 1), kBlack);
  // The valid position comes back first, so the negative width alone is what stops the drawing.
  p.cutX = 10;
  p.cutWidth = -5;
  p.Draw(true);
  EXPECT_EQ(Pixel(1, 1), kBlack);
}

TEST_F(DrawTest, OutOfRangeIndexesDrawSafely) {
  Image("cells.png", 20, 10);
  Game_Picture p;
  Show{.columns = 2, .name = "cells.png"}.On(p);
  // Patterns count from 1: two columns give patterns 1 and 2, so 3 is the first invalid value and
  // 2 is still drawn.
  p.patternTarget = 3;  // past the last pattern
  p.Draw(true);
  EXPECT_EQ(Pixel(1, 1), kBlack);
  p.patternTarget = 2;
  p.blendTarget = 14;  // drawn as index 0; the value stays
  p.Draw(true);
  EXPECT_EQ(Pixel(1, 1), kWhite);
  EXPECT_EQ(p.blendTarget, 14);
}

TEST_F(DrawTest, ExtremeValuesSaturateInsteadOfWrapping) {
  Image("cells.png", 20, 10);
  for (bool free : {false, true})
    for (double v : {1e300, -1e300, 2147483647.0, std::nan("")}) {
      SCOPED_TRACE(testing::Message() << free << " " << v);
      Game_Picture p;
      Show{.columns = 2, .name = "cells.png"}.On(p);
      p.freeTransform = free;
      // Target and start get opposite signs, so their difference is twice as large: for 2147483647
      // it no longer fits in an int32.
      p.xTarget = p.yTarget = v;
      p.xStart = p.yStart = -v;
      p.zoomXTarget = p.zoomYStart = v;
      p.cornerXTarget.fill(v);
      p.cornerYStart.fill(-v);
      // The distance between these angles is 4294967295, also beyond int32. With the frame count
      // below, the progress through a transition of length 1 lies far outside 0 to 1.
      p.angleTarget = INT32_MAX;
      p.angleStart = INT32_MIN;
      p.framesRemaining = INT32_MAX;
      p.transitionLength = 1;
      p.Draw(true);
      p.Draw(false);
      // Apart from this, the case asks only that both calls return. A NaN given as input must not
      // survive into the recorded box.
      EXPECT_FALSE(std::isnan(p.drawnBox.left));
    }
  // A relative show far past the int32 range stays at its limit.
  Game_Picture q;
  Show{.x = INT32_MAX, .name = "cells.png"}.On(q);
  Show{.x = INT32_MAX, .relative = 1, .name = "cells.png"}.On(q);
  Show{.x = INT32_MAX, .relative = 1, .name = "cells.png"}.On(q);
  q.Draw(true);
  // The target is kept wider than 32 bits: a single relative show already brings 2147483647 to
  // 4294967294. A wrapped or clamped int32 could not pass 4e9.
  EXPECT_GT(q.xTarget, 4e9);
}

TEST_F(DrawTest, EachLayerDrawsItsBandOfIds) {
  for (int32_t id : {-100000, -5, 5, 100000}) Picture(id);
  for (int32_t id : {-100000, -5, 5, 100000}) Show{.name = "w10.png"}.On(Picture(id));
  const int32_t ids[4] = {-100000, -5, 5, 100000};
  for (int band = -2; band <= 1; ++band) {
    DrawPictureLayer(band);
    // The bands run in ascending order and drawnOpacity stays set, so the check adds up: after
    // band -1 the ids -100000 and -5 are at 255 while 5 and 100000 are still at -1.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Picture(ids[i]).drawnOpacity, i <= band + 2 ? 255 : -1) << band << " " << i;
  }
}

// A masked picture shows only where the mask lets drawing through (black
// parts of a mask image; a fill with 1 blocks); an unmasked one in the same
// layer is not limited, and the layer leaves mask use off behind it.
TEST_F(DrawTest, MaskedPicturesShowOnlyThroughTheScreenMask) {
  KitSurface mask = MakeSurface(10, 10, true, 0xFF000000u);
  for (int y = 0; y < 10; ++y)
    for (int x = 5; x < 10; ++x) mask.Row(y)[x] = 0xFFFFFFFFu;
  WriteImage("halfmask.png", mask);
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    WindowScale = scale;
    ClearDrawScreen();
    GameScreenMask.Reset();
    // The fill has to come before the mask image, which then opens its black columns 0 to 4 in a
    // layer that blocks everywhere else.
    GameScreenMask.Fill(1);
    GameScreenMask.DrawFile(0, 0, 0, 0, "halfmask.png");
    Game_Picture& masked = Picture(1);
    Show{.name = "w10.png"}.On(masked);
    masked.maskUse = 1;
    // This picture stands outside the opening, where the fill blocks. It shows because it does not
    // use the mask.
    Show{.x = 20, .name = "w10.png"}.On(Picture(2));
    DrawPictureLayer(0);
    // The mask image is not scaled: it lets through its 5 black columns of drawing pixels.
    EXPECT_EQ(Pixel(1, 3), kWhite);
    EXPECT_EQ(Pixel(4, 3), kWhite);
    EXPECT_EQ(Pixel(5, 3), kBlack);
    // The last column of the scaled picture. At scale 2 this is x = 19, past the 10-pixel mask
    // image, where the fill still blocks.
    EXPECT_EQ(Pixel(10 * scale - 1, 3), kBlack);
    EXPECT_EQ(Pixel(20 * scale + 1, 3), kWhite);
    EXPECT_EQ(Pixel(20 * scale + 9, 3), kWhite);
    EXPECT_FALSE(KitMaskLayerEnabled());
  }
  WindowScale = 1;
  GameScreenMask.Reset();
}

}  // namespace
}  // namespace picture_test
