// The current map's frame: scroll command speeds, scrolling at the edges and
// around looping maps, the screen shake and its stop, zoom and the frame
// counter.
#include "mapworld/map_fixture.h"

namespace map_test {
namespace {

using CurrentMap = MapWorldTest;

TEST_F(CurrentMap, ScrollCommandSpeedsPerAxis) {
  const struct {
    int32_t dx, dy, speed;
    int32_t speedX, speedY, dirX, dirY;
  } cases[] = {
      {400, 300, 4, 25, 19, 6, 2},     // e = 500, base 32, rounded down
      {-400, -300, 4, 25, 19, 4, 8},
      {0, 0, 4, 1, 1, 4, 8},           // no 0 ÷ 0: both speeds 1
      {0, 0, 8, 1, 1, 4, 8},
      {100, 0, 0, 2, 1, 6, 8},         // base 2^(0+1)
      {100, 0, 9, 512, 1, 6, 8},       // from 9 on the base is 2^speed
      {64, 0, 8, 2048, 1, 6, 8},       // speed 8: 2T × distance, one frame covers the axis
      {1000, 1000, 60, INT32_MAX, INT32_MAX, 6, 2},           // 2^60 is beyond int32
  };
  for (const auto& c : cases) {
    GameMap.StartScroll(c.dx, c.dy, c.speed);
    const std::string what = std::to_string(c.dx) + "," + std::to_string(c.dy) + " @" + std::to_string(c.speed);
    EXPECT_EQ(GameMap.scrollSpeedX, c.speedX) << what;
    EXPECT_EQ(GameMap.scrollSpeedY, c.speedY) << what;
    EXPECT_EQ(GameMap.scrollDirectionX, c.dirX) << what;
    EXPECT_EQ(GameMap.scrollDirectionY, c.dirY) << what;
  }
}

TEST_F(CurrentMap, AScrollCommandEndsExactlyAtItsDistance) {
  Map(100, 100);
  GameMap.StartScroll(400, 300, 4);
  int frames = 0;
  while (GameMap.IsScrolling() && frames < 100) {
    GameMap.Update();
    ++frames;
  }
  EXPECT_EQ(frames, 16);  // 400 ÷ 25 rounded up, and 300 ÷ 19 as well
  EXPECT_EQ(GameMap.displayX, 400);
  EXPECT_EQ(GameMap.displayY, 300);
  GameMap.StartScroll(-1000, 0, 8);
  GameMap.Update();
  EXPECT_EQ(GameMap.displayX, 0);  // stops at the edge, in the first frame
  EXPECT_FALSE(GameMap.IsScrolling());
}

TEST_F(CurrentMap, ScrollingAtTheEdgesAndAroundLoopingMaps) {
  // 10 × 8 tiles of 16 pixels on a 320 × 240 screen: 160 × 128 pixels, narrower than the screen.
  GameMap.ScrollRight(100);
  GameMap.ScrollDown(100);
  EXPECT_EQ(GameMap.displayX, 0);
  EXPECT_EQ(GameMap.displayY, 0);
  GameMap.CenterScrollOn(10, 8);
  EXPECT_EQ(GameMap.displayX, 0);
  EXPECT_EQ(GameMap.displayY, 0);

  Map(40, 30);  // 640 × 480 pixels: limits (640 − 320) × 4 and (480 − 240) × 4
  GameMap.ScrollRight(INT32_MAX);
  GameMap.ScrollDown(INT32_MAX);
  EXPECT_EQ(GameMap.displayX, 1280);
  EXPECT_EQ(GameMap.displayY, 960);
  GameMap.CenterScrollOn(40, 30);  // (2·40 + 2)·16 − 640 = 672
  EXPECT_EQ(GameMap.displayX, 672);
  EXPECT_EQ(GameMap.displayY, (2 * 30 + 2) * 16 - 480);

  GameMap.loopX = GameMap.loopY = 1;
  GameMap.displayX = GameMap.displayY = 0;
  GameMap.ScrollLeft(10);  // 4·40·16 − 10
  GameMap.ScrollUp(INT32_MAX);
  EXPECT_EQ(GameMap.displayX, 4 * 40 * 16 - 10);
  EXPECT_GE(GameMap.displayY, 0);
  EXPECT_LT(GameMap.displayY, 4 * 30 * 16);
  EXPECT_EQ(GameMap.displayY, static_cast<int32_t>(((4LL * 30 * 16 - INT32_MAX) % (4 * 30 * 16) + 4 * 30 * 16) % (4 * 30 * 16)));
}

TEST_F(CurrentMap, ShakeSwingsEndsAtTheCentreAndItsStop) {
  SetByte(GIB_ChipSize, kT);
  // Slot 0 shakes vertically (index 1), slot 1 horizontally (index 0).
  GameMap.StartShake(2, 3, 0, 10);
  EXPECT_EQ(GameMap.shakeRemaining[1], 11);
  EXPECT_EQ(GameMap.shakeRemaining[0], 0);
  EXPECT_EQ(GameMap.shakeAmplitude[1], 4);
  GameMap.Update();
  EXPECT_EQ(GameMap.shakePhase[1], 8 * 4 * 64 / 10);  // d = speed × amplitude × 64 ÷ k ÷ 10
  EXPECT_EQ(GameMap.shakeOffsetY, kT * GameMap.shakePhase[1] / 2048);
  int frames = 1;
  while ((GameMap.shakeRemaining[1] > 0 || GameMap.shakePhase[1] != 0) && frames < 1000) {
    GameMap.Update();
    ++frames;
  }
  EXPECT_EQ(GameMap.shakePhase[1], 0);
  EXPECT_EQ(GameMap.shakeOffsetY, 0);
  EXPECT_LT(frames, 1000);

  // Endless until stopped; then it swings back to the centre and stays there.
  GameMap.StartShake(4, 4, 1, CHARACTER_ENDLESS_SHAKE);
  for (int i = 0; i < 500; ++i) GameMap.Update();
  EXPECT_EQ(GameMap.shakeRemaining[0], CHARACTER_ENDLESS_SHAKE + 1);
  GameMap.StopShake();
  frames = 0;
  while (GameMap.shakePhase[0] != 0 && frames < 1000) {
    GameMap.Update();
    ++frames;
  }
  EXPECT_EQ(GameMap.shakePhase[0], 0);
  EXPECT_LT(frames, 1000);

  // The largest exponents step by 2^36 without overflow; the offset saturates.
  GameMap.StartShake(15, 15, 1, 5);
  GameMap.Update();
  EXPECT_EQ(GameMap.shakePhase[0], (int64_t{1} << 36) / 10);
  EXPECT_EQ(GameMap.shakeOffsetX, static_cast<int32_t>(kT * ((int64_t{1} << 36) / 10) / 2048));
  GameMap.shakePhase = {0, 0};
  GameMap.StartShake(40, 40, 1, 5);
  GameMap.Update();
  EXPECT_EQ(GameMap.shakeOffsetX, INT32_MAX);

  // Any other slot is ignored.
  Game_Map before = GameMap;
  GameMap.StartShake(3, 3, 2, 10);
  GameMap.StartShake(3, 3, -1, 10);
  EXPECT_EQ(GameMap.shakeRemaining, before.shakeRemaining);
}

// The offset scales by the tile-size byte as the game data holds it, even
// where the screen mode fell back to another chip size.
TEST_F(CurrentMap, ShakeOffsetScalesByTheTileSizeSettingByte) {
  const struct {
    int byte;
    int32_t chipSize;
  } cases[] = {{16, 16}, {48, 48}, {24, 32}, {0, 32}, {-16, 32}};
  for (const auto& c : cases) {
    SetByte(GIB_ChipSize, c.byte);
    ChipSize = c.chipSize;
    GameMap.shakePhase = {0, 0};
    GameMap.StartShake(4, 4, 1, 10);
    GameMap.StartShake(4, 4, 0, 10);
    GameMap.Update();
    const int64_t phase = 16 * 16 * 64 / 10;
    ASSERT_EQ(GameMap.shakePhase[0], phase);
    EXPECT_EQ(GameMap.shakeOffsetX, c.byte * phase / 2048) << "byte " << c.byte;
    EXPECT_EQ(GameMap.shakeOffsetY, c.byte * phase / 2048) << "byte " << c.byte;
  }
}

TEST_F(CurrentMap, ShakeStepIsDividedByTheFrameStep) {
  FramesPerTick = 2;
  GameMap.StartShake(2, 3, 1, 10);
  GameMap.Update();
  EXPECT_EQ(GameMap.shakePhase[0], 8 * 4 * 64 / 2 / 10);
}

TEST_F(CurrentMap, ZoomInterpolatesFromTheCurrentValue) {
  GameMap.StartZoom(100, 200, 200, 4);
  EXPECT_EQ(GameMap.zoomStartX, 100);  // from 100 % the start position is the new centre
  const int32_t expected[] = {125, 150, 175, 200, 200};
  for (int32_t z : expected) {
    GameMap.Update();
    EXPECT_EQ(GameMap.zoom, z);
  }
  EXPECT_EQ(GameMap.zoomStart, 200);
  GameMap.StartZoom(300, 400, 100, 2);
  EXPECT_EQ(GameMap.zoomStartX, 100);  // not from 100 %: the current position
  GameMap.Update();
  EXPECT_EQ(GameMap.zoom, 150);
  EXPECT_EQ(GameMap.zoomX, 200);
  // Far positions and long zooms interpolate in 64 bits.
  GameMap.StartZoom(INT32_MAX, INT32_MIN, 100, INT32_MAX);
  GameMap.Update();
  EXPECT_GE(GameMap.zoomX, 100);
  EXPECT_LE(GameMap.zoomY, 400);
}

TEST_F(CurrentMap, FrameCounterWraps) {
  GameMap.frameCounter = MAP_FRAME_COUNTER_PERIOD - 1;
  GameMap.Update();
  EXPECT_EQ(GameMap.frameCounter, 0);
}

}  // namespace
}  // namespace map_test
