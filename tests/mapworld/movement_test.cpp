// Movement and animation: steps around corners, the slide, jumps, the
// timed effects and the pattern cycles.
#include "map_fixture.h"

#include <vector>

#include "mapworld/character_movement_for_tests.h"

namespace map_test {
namespace {

using Movement = MapWorldTest;

// Directions follow the numeric keypad: 2 is down, 4 left, 6 right, 8 up, and the odd digits are
// the diagonals. Positions count half-tile cells, so tile (3, 3) starts at cell (6, 6).
TEST_F(Movement, DiagonalStepsNeverCutACorner) {
  // A wall on tile (3, 3): cells 6..7 × 6..7. From (4, 4) a step down-right
  // would pass it at the corner.
  const struct {
    const char* what;
    bool wall, slide;
    int32_t lastStep;
    bool moved;
    int32_t x, y, last;
  } cases[] = {
      {"open corner", false, false, 0, true, 5, 5, 3},
      {"blocked corner, no slide", true, false, 0, false, 4, 4, 0},
      {"blocked corner, slide takes the vertical step", true, true, 0, true, 4, 5, 2},
      {"after a vertical step the slide goes across", true, true, 2, true, 5, 4, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh map drops the wall of the row before, so the rows do not depend on their order.
    Map(10, 8);
    if (c.wall) Tile(0, 3, 3, TILE_WALL);
    Game_Character ch;
    Place(ch, 4, 4);
    ch.slideAlongWalls = c.slide;
    // The remembered step chooses the slide's axis. With 0 the blocked diagonal becomes a step
    // down to (4, 5) and 2 is recorded; starting from 2 it becomes a step right to (5, 4) and 6 is
    // recorded.
    ch.lastStepDirection = c.lastStep;
    EXPECT_EQ(ch.StepDownRight(true), c.moved);
    EXPECT_EQ(ch.x, c.x);
    EXPECT_EQ(ch.y, c.y);
    EXPECT_EQ(ch.lastStepDirection, c.last);
    EXPECT_EQ(ch.direction, 3);  // turned first in every case
  }
}

// A character covers columns x and x + 1 with its feet on row y + 1. Going down from (4, 4) puts
// the feet on row 6, inside tile (2, 3); going right puts a foot on column 6, inside tile (3, 2).
// The corner tile (3, 3) is open, yet the step still fails and the cell stays.
TEST_F(Movement, SlideFailsWhenBothAxesAreBlocked) {
  Tile(0, 2, 3, TILE_WALL);  // below
  Tile(0, 3, 2, TILE_WALL);  // right
  Game_Character ch;
  Place(ch, 4, 4);
  ch.slideAlongWalls = 1;
  EXPECT_FALSE(ch.StepDownRight(false));
  EXPECT_EQ(ch.x, 4);
  EXPECT_EQ(ch.y, 4);
}

TEST_F(Movement, StepsSlideTheFinePositionAndCountTheStop) {
  Game_Character ch;
  Place(ch, 4, 4);
  ASSERT_TRUE(ch.StepRight(false));
  // The cell changes at once, before any update. Only the fine position lags behind, and IsMoving
  // reports that gap.
  EXPECT_EQ(ch.x, 5);
  EXPECT_TRUE(ch.IsMoving());
  // A cell is 32 fine units wide, so the slide runs from 4 * 32 = 128 to 5 * 32 = 160.
  std::vector<int32_t> fine;
  for (int i = 0; i < 5; ++i) {
    ch.Update();
    fine.push_back(ch.fineX);
  }
  // 32 quarter pixels at 8 a frame: four frames, then standing.
  EXPECT_EQ(fine, (std::vector<int32_t>{136, 144, 152, 160, 160}));
  EXPECT_FALSE(ch.IsMoving());
  EXPECT_EQ(ch.stopCount, 2);  // the arriving frame and one standing frame
}

TEST_F(Movement, DiagonalSpeedPercentagesSlowTheOtherAxis) {
  // The percentages scale the frame speed of a diagonal slide: 8 * 50 / 100 = 4 units on an axis,
  // so one update takes 128 to 132.
  GameScreen.diagonalSpeedX = 50;
  GameScreen.diagonalSpeedY = 50;
  Game_Character ch;
  Place(ch, 4, 4);
  ASSERT_TRUE(ch.StepDownRight(false));
  ch.Update();
  // Down first at the diagonal rate (fine x not yet at its target), then
  // right at the diagonal rate too (fine y not at its target either).
  EXPECT_EQ(ch.fineY, 128 + 4);
  EXPECT_EQ(ch.fineX, 128 + 4);
}

// The jump distance is given in steps, so dx = 2 with step size 2 lands four cells away, at x = 8.
// The peak uses the longer distance in cells and the speed, in integer division: 15 / 2 gives 7.
// The count is twice the peak, one half for rising and one for falling.
TEST_F(Movement, JumpPeakAndLanding) {
  const struct {
    int32_t step, speed, dx, dy;
    bool wall;
    int32_t x, y, peak, count;
    int16_t direction;
  } cases[] = {
      {2, 3, 2, 0, false, 8, 4, 8, 16, 6},   // a = 4: (4 - 3 + 15) / 2
      {1, 3, 0, -3, false, 4, 1, 7, 14, 8},  // b = -3: (3 - 3 + 15) / 2
      {1, 5, 0, 0, false, 4, 4, 5, 10, 2},   // in place
      {1, 3, -2, 0, true, 4, 4, 0, 0, 4},    // landing on the wall: only the turn
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    Map(10, 8);
    // Tile (1, 2) holds cells 2..3 × 4..5, and a jump to (2, 4) would put the feet on row 5 there.
    // The refused jump leaves cell, peak and count alone but has already turned the character to
    // 4.
    if (c.wall) Tile(0, 1, 2, TILE_WALL);
    Game_Character ch;
    Place(ch, 4, 4);
    ch.stepSize = c.step;
    ch.moveSpeed = static_cast<int16_t>(c.speed);
    ch.Jump(c.dx, c.dy);
    EXPECT_EQ(ch.x, c.x);
    EXPECT_EQ(ch.y, c.y);
    EXPECT_EQ(ch.jumpPeak, c.peak);
    EXPECT_EQ(ch.jumpCount, c.count);
    EXPECT_EQ(ch.direction, c.direction);
  }
}

TEST_F(Movement, JumpEndsOnTheLandingCell) {
  Game_Character ch;
  Place(ch, 4, 4);
  ch.stepSize = 2;
  ch.Jump(2, 0);
  int frames = 0;
  // The frame limit keeps a jump that fails to land from hanging the test; a correct one uses up
  // its count of 16, one per update.
  while (ch.IsJumping() && frames < 100) {
    ch.Update();
    ++frames;
  }
  EXPECT_EQ(frames, 16);
  EXPECT_EQ(ch.fineX, 8 * kT * 2);
  EXPECT_FALSE(ch.IsMoving());
}

// The first two arguments are the peaks for x and y, the third the number of half swings. Here a
// half swing lasts four frames (0, 2, 4, 2 on x), so three of them fill 12 frames with signs plus,
// minus, plus. The last two frames show the offsets resting at 0.
TEST_F(Movement, ShakeRunsItsHalfSwingsWithAlternatingSign) {
  Game_Character ch;
  ch.StartShake(4, 2, 3, 2);
  std::vector<int32_t> xs, ys;
  for (int i = 0; i < 14; ++i) {
    ch.Update();
    xs.push_back(ch.shakeOffsetX);
    ys.push_back(ch.shakeOffsetY);
  }
  EXPECT_EQ(xs, (std::vector<int32_t>{0, 2, 4, 2, 0, -2, -4, -2, 0, 2, 4, 2, 0, 0}));
  EXPECT_EQ(ys, (std::vector<int32_t>{0, 1, 2, 1, 0, -1, -2, -1, 0, 1, 2, 1, 0, 0}));
  EXPECT_EQ(ch.shakeCount, 0);
}

TEST_F(Movement, EndlessShakeNeverEnds) {
  Game_Character ch;
  ch.StartShake(6, 0, CHARACTER_ENDLESS_SHAKE, 1);
  // The extremes over the whole run are kept because the final count alone would not show a dip
  // below the constant on the way.
  int32_t low = ch.shakeCount, high = ch.shakeCount;
  for (int i = 0; i < 1000; ++i) {
    ch.Update();
    low = std::min(low, ch.shakeCount);
    high = std::max(high, ch.shakeCount);
  }
  EXPECT_EQ(low, CHARACTER_ENDLESS_SHAKE);
  EXPECT_EQ(high, CHARACTER_ENDLESS_SHAKE + 1);
  // The count staying up is not enough: the offset must still be swinging after 1000 frames.
  EXPECT_NE(ch.shakeOffsetX, 0);
}

TEST_F(Movement, PulsePhaseCycles) {
  // Mode 0 runs through six phases, mode 1 through three, and mode 2 holds phase 0. Seven updates
  // are enough to show the longest cycle wrap from 5 to 0 and go on.
  const struct {
    int32_t mode;
    std::vector<int32_t> phases;
  } cases[] = {{0, {1, 2, 3, 4, 5, 0, 1}}, {1, {1, 2, 0, 1, 2, 0, 1}}, {2, {0, 0, 0, 0, 0, 0, 0}}};
  for (const auto& c : cases) {
    Game_Character ch;
    ch.StartColorPulse(0x646464, c.mode, 3);
    std::vector<int32_t> phases;
    for (int i = 0; i < 7; ++i) {
      ch.Update();
      phases.push_back(ch.pulsePhase);
    }
    EXPECT_EQ(phases, c.phases) << c.mode;
  }
}

// The sequences start one past the middle pattern. Without the cyclic setting the pattern swings
// back at both ends, so five patterns repeat after eight frames; with it the last pattern is
// followed by 0.
TEST_F(Movement, PatternSequences) {
  const struct {
    const char* what;
    int patterns, cyclic;
    std::vector<int16_t> sequence;
  } cases[] = {
      {"three patterns", 3, 0, {2, 1, 0, 1, 2, 1, 0, 1}},
      {"five patterns", 5, 0, {3, 4, 3, 2, 1, 0, 1, 2}},
      {"cyclic three", 3, 1, {2, 0, 1, 2, 0, 1, 2, 0}},
      {"cyclic five", 5, 1, {3, 4, 0, 1, 2, 3, 4, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetByte(GIB_ChipPatterns, c.patterns);
    SetByte(GIB_CyclicWalk, c.cyclic);
    Game_Character ch;
    ch.steppingAnimation = 1;  // cycles while standing
    ch.animationSpeed = 0;     // threshold 0 at both pattern counts
    std::vector<int16_t> seen;
    for (size_t i = 0; i < c.sequence.size(); ++i) {
      ch.Update();
      seen.push_back(ch.pattern);
    }
    EXPECT_EQ(seen, c.sequence);
  }
}

TEST_F(Movement, AStoppedWalkerReturnsToItsRestPattern) {
  Game_Character ch;
  Place(ch, 4, 4);
  ch.animationSpeed = 1;  // threshold 6
  // Pattern 0 differs from the rest pattern, so the return is visible. The counter has to exceed
  // the threshold: six updates only reach 6, and the seventh triggers the return.
  ch.pattern = 0;
  for (int i = 0; i < 6; ++i) ch.Update();
  EXPECT_EQ(ch.pattern, 0);
  ch.Update();  // the counter passed 6 and the stop count k
  EXPECT_EQ(ch.pattern, ch.restPattern);
  EXPECT_EQ(ch.animationStep, 0);
}

// The threshold table is shared program state, not part of a character. The first update with five
// patterns rescales it, for example 24 to 12 at speed 4 and 6 to 3 at speed 1. A second rescaling
// would shrink speed 1 further, hence the check after another update.
TEST_F(Movement, FivePatternThresholdsAreRescaledOnceAtTheFirstUpdate) {
  EXPECT_EQ(AnimationThreshold(4), 24);
  SetByte(GIB_ChipPatterns, 5);
  Game_Character ch;
  ch.Update();
  const int32_t expected[7] = {0, 3, 5, 8, 12, 40, 63};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(AnimationThreshold(i), expected[i]) << i;
  ch.Update();
  EXPECT_EQ(AnimationThreshold(1), 3);  // not halved again
  EXPECT_EQ(AnimationThreshold(-5), 0);  // out-of-range speeds read the nearest end
  EXPECT_EQ(AnimationThreshold(99), 63);
  ResetProgramState();
  EXPECT_EQ(AnimationThreshold(1), 6);
}

TEST_F(Movement, OutOfRangeSpeedsAreClampedWhereTheTableIsRead) {
  // Consecutive speeds lie two shorts apart, so speed 6 is at 6 * 2 = 12. Speed 40 reads that
  // entry and moves 128 to 160 in one frame; speed -3 reads the first entry and moves it to 129.
  GameInfo.shorts[GIS_EventSpeed0 + 12] = 32;  // speed 6
  GameInfo.shorts[GIS_EventSpeed0] = 1;        // speed 0
  const struct {
    int16_t speed;
    int32_t fine;
  } cases[] = {{40, 160}, {-3, 129}, {6, 160}};
  for (const auto& c : cases) {
    Game_Character ch;
    ch.id = 0;
    Place(ch, 4, 4);
    ch.moveSpeed = c.speed;
    ch.StepRight(false);
    ch.Update();
    EXPECT_EQ(ch.fineX, c.fine) << c.speed;
    EXPECT_EQ(ch.moveSpeed, c.speed);  // the stored value stays
  }
}

TEST_F(Movement, TurnsAndDiagonalFacesWithAndWithoutDiagonalChips) {
  Game_Character ch;
  ch.eightDirectionChip = 1;
  std::vector<int16_t> right;
  for (int i = 0; i < 8; ++i) {
    ch.TurnRight();
    right.push_back(ch.direction);
  }
  // Eight turns close the circle at 2, which is where the left turns below begin.
  EXPECT_EQ(right, (std::vector<int16_t>{1, 4, 7, 8, 9, 6, 3, 2}));
  ch.eightDirectionChip = 0;
  std::vector<int16_t> left;
  for (int i = 0; i < 4; ++i) {
    ch.TurnLeft();
    left.push_back(ch.direction);
  }
  EXPECT_EQ(left, (std::vector<int16_t>{6, 8, 4, 2}));
  // Without diagonal chips a diagonal face picks one of its two parts. Facing the opposite
  // horizontal way gives the horizontal part, as 6 to 4 for down-left. The other rows give the
  // vertical part, even 4 to 8 for up-left, where 4 was already a part.
  const struct {
    int16_t facing;
    void (Game_Character::*face)();
    int16_t result;
  } faces[] = {
      {6, &Game_Character::FaceDownLeft, 4},  {2, &Game_Character::FaceDownLeft, 2},
      {6, &Game_Character::FaceUpLeft, 4},    {4, &Game_Character::FaceUpLeft, 8},
      {4, &Game_Character::FaceUpRight, 6},   {2, &Game_Character::FaceUpRight, 8},
      {4, &Game_Character::FaceDownRight, 6}, {8, &Game_Character::FaceDownRight, 2},
  };
  for (const auto& f : faces) {
    ch.direction = f.facing;
    (ch.*f.face)();
    EXPECT_EQ(ch.direction, f.result) << f.facing;
  }
  // The last row left the character facing 2. Unfixed, the turn would give 4 and FaceUp 8.
  ch.directionFix = 1;
  ch.TurnRight();
  ch.FaceUp();
  EXPECT_EQ(ch.direction, 2);
}

// Positive dy points down. A nearly vertical vector such as (-1, -20) counts as straight up, not
// up-left, and the zero vector also gives 8.
TEST_F(Movement, FaceVectorPicksTheSector) {
  const struct {
    int32_t dx, dy;
    int16_t direction;
  } cases[] = {{0, -5, 8}, {5, -5, 9}, {5, 0, 6}, {5, 5, 3}, {0, 5, 2}, {-5, 5, 1}, {-5, 0, 4}, {-5, -5, 7},
               {-1, -20, 8}, {0, 0, 8}};
  for (const auto& c : cases) {
    Game_Character ch;
    ch.eightDirectionChip = 1;
    ch.FaceVector(c.dx, c.dy);
    EXPECT_EQ(ch.direction, c.direction) << c.dx << "," << c.dy;
  }
}

TEST_F(Movement, StepTowardTargetsAndAbsentTargets) {
  Game_Character ch;
  ch.id = 3;
  Place(ch, 4, 4);
  Event(7, 10, 4);
  ch.StepTowardTarget(1, 7);
  EXPECT_EQ(ch.x, 5);
  Stop(ch);
  ch.StepTowardTarget(1, 99);  // no such event
  ch.StepTowardTarget(1, -1);
  ch.StepTowardTarget(1, -9);  // beyond the five followers
  EXPECT_EQ(ch.x, 5);
  EXPECT_EQ(ch.y, 4);
  // Negative ids from the follower range select party followers: -7 is the last of the five. It
  // stands straight below (5, 4), so only y changes.
  Place(GamePlayer.followers[4], 5, 10);
  ch.StepTowardTarget(1, -7);
  EXPECT_EQ(ch.y, 5);
  Stop(ch);
  // The target is one cell left and five up of (5, 5), yet the step is diagonal and ends on (4,
  // 4).
  ch.StepTowardTarget(0, 2, 0);  // tile (2, 0): cell (4, 0), up-left
  EXPECT_EQ(ch.x, 4);
  EXPECT_EQ(ch.y, 4);
}

TEST_F(Movement, PixelMoveOfExactlyHalfATileCrossesOneCellAndKeepsTheOffset) {
  Game_Character ch;
  Place(ch, 4, 4);
  ch.MoveByPixels(3, 0);
  // Offsets count pixels and fine positions quarter pixels, so 3 pixels show up as 12 units.
  EXPECT_EQ(ch.pixelOffsetX, 3);
  EXPECT_EQ(ch.fineX, 128 + 12);
  ch.MoveByPixels(kT / 2, 0);
  EXPECT_EQ(ch.x, 5);
  EXPECT_EQ(ch.pixelOffsetX, 3);
  EXPECT_EQ(ch.fineX, 160 + 12);
  EXPECT_EQ(ch.crossedCell, 1);
  // movedX adds up both moves, 11 pixels, although the offset within the cell is back at 3.
  EXPECT_EQ(ch.movedX, 3 + 8);
  // Against the map's edge it snaps back to its cell.
  Place(ch, 18, 4);
  // Column 18 is the last one that fits a two-cell-wide character on 20 columns, so the move is
  // refused and no partial offset remains.
  ch.MoveByPixels(5, 0);
  EXPECT_EQ(ch.pixelOffsetX, 0);
  EXPECT_EQ(ch.x, 18);
}

TEST_F(Movement, HugePixelMovesOnALoopingMapDropWholeLaps) {
  GameMap.loopX = 1;
  Game_Character ch;
  Place(ch, 4, 4);
  // In quarter pixels this distance would be 8,000,000,000, beyond int32, and walking it would
  // cross 250,000,000 cells. Removing whole laps first avoids both and leaves the same place on
  // the loop.
  ch.MoveByPixels(2000000000, 0);
  // 2,000,000,000 pixels is 12,500,000 laps of 160 pixels exactly: two laps stay.
  EXPECT_EQ(ch.x, 4 + 2 * 20);
  EXPECT_EQ(ch.pixelOffsetX, 0);
}

}  // namespace
}  // namespace map_test

namespace map_test {
namespace {

using Facing = MapWorldTest;

TEST_F(Facing, TowardAndAwayFromThePlayer) {
  // The character stands at (10, 8); the player at the offsets given.
  const struct {
    // These are the player's absolute cells: (13, 11) is three right of and three below the
    // character.
    int32_t px, py;
    int moveDirections, version;
    int16_t toward, away;
  } cases[] = {
      {10, 12, 8, 220, 2, 8},  // straight below
      {4, 8, 8, 220, 4, 6},    // straight left
      {13, 11, 8, 220, 3, 7},  // diagonal
      {13, 11, 8, 219, 3, 8},  // away: no diagonal before version 220; vertical on a tie
      {13, 11, 4, 220, 3, 8},
      {20, 9, 8, 220, 6, 4},   // more than three times wider than high
      {10, 8, 8, 220, 5, 5},   // on the same cell: unchanged
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.px << "," << c.py << " dirs " << c.moveDirections << " v" << c.version);
    SetByte(GIB_MoveDirections, c.moveDirections);
    GameInfo.shorts[GIS_BehaviourVersion] = static_cast<int16_t>(c.version);
    Place(GamePlayer, c.px, c.py);
    Game_Character ch;
    Place(ch, 10, 8);
    // No other row expects 5, so it shows whether the facing was changed at all; it is set again
    // before the away check for the same reason.
    ch.direction = 5;
    ch.FaceTowardPlayer();
    EXPECT_EQ(ch.direction, c.toward);
    ch.direction = 5;
    ch.FaceAwayFromPlayer();
    EXPECT_EQ(ch.direction, c.away);
  }
}

TEST_F(Facing, LoopingAxesTakeTheShorterWayAround) {
  GameMap.loopX = 1;  // 20 cells around
  Place(GamePlayer, 18, 8);
  Game_Character ch;
  Place(ch, 1, 8);
  ch.FaceTowardPlayer();
  EXPECT_EQ(ch.direction, 4);  // three cells to the left, not seventeen to the right
  ch.StepTowardPlayer();
  EXPECT_EQ(ch.x, 0);
}

TEST_F(Facing, ForwardBackwardAndAwaySteps) {
  Game_Character ch;
  Place(ch, 10, 8);
  ch.direction = 6;
  ch.StepForward();
  EXPECT_EQ(ch.x, 11);
  Stop(ch);
  ch.StepBackward();
  EXPECT_EQ(ch.x, 10);
  // The step back runs against the facing, from 11 to 10, and leaves no direction lock behind.
  EXPECT_EQ(ch.direction, 6);  // backward keeps the facing
  EXPECT_EQ(ch.directionFix, 0);
  Stop(ch);
  Place(GamePlayer, 10, 12);
  GameInfo.shorts[GIS_BehaviourVersion] = 300;
  ch.StepAwayFromPlayer();
  EXPECT_EQ(ch.y, 7);
  EXPECT_EQ(ch.temporarySlide, 1);
}

TEST_F(Facing, TheChaseSlideIsClearedOnlyWhileMovingLeft) {
  Game_Character ch;
  Place(ch, 10, 8);
  ch.temporarySlide = 1;
  ch.StepRight(false);
  while (ch.IsMoving()) ch.Update();
  EXPECT_EQ(ch.temporarySlide, 1);
  ch.StepDown(false);
  while (ch.IsMoving()) ch.Update();
  EXPECT_EQ(ch.temporarySlide, 1);
  ch.StepLeft(false);
  // One update is enough: the flag drops during the slide, well before the four frames to arrival.
  ch.Update();
  EXPECT_EQ(ch.temporarySlide, 0);
}

TEST_F(Facing, FourDirectionApproachPicksTheFirstAxisAtRandom) {
  SetByte(GIB_MoveDirections, 4);
  bool horizontal = false, vertical = false;
  // A single run shows only one axis, so the test repeats until both should have appeared; with
  // even odds, missing one in 40 runs is about 1 in 2^39.
  for (int i = 0; i < 40; ++i) {
    Game_Character ch;
    Place(ch, 4, 4);
    ch.StepTowardTarget(0, 3, 3);  // cell (6, 6): as far right as down
    horizontal |= ch.x == 5;
    vertical |= ch.y == 5;
    // The sum 9 means exactly one axis moved, by one cell.
    EXPECT_EQ(ch.x + ch.y, 9);
  }
  EXPECT_TRUE(horizontal);
  EXPECT_TRUE(vertical);
}

TEST_F(Facing, MovingHistoryOfThreeFrames) {
  Game_Character ch;
  Place(ch, 10, 8);
  ch.StepRight(false);
  ch.Update();
  EXPECT_TRUE(ch.WasMovingRecently());
  Stop(ch);
  ch.Update();  // moved last frame
  EXPECT_TRUE(ch.WasMovingRecently());
  // Three standing updates in all push the moving frame out of the three-frame history.
  ch.Update();
  ch.Update();
  EXPECT_FALSE(ch.WasMovingRecently());
}

}  // namespace
}  // namespace map_test
