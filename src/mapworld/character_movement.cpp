// Character movement and animation: the per-frame slide toward the cell, the
// jump, the timed effects, the pattern cycle, and the step, face and turn
// operations that routes, the player's keys and event commands call.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "gamedata/basic_data.h"
#include "gamedata/startup_values.h"
#include "mapworld/game_character.h"
#include "mapworld/character_movement_for_tests.h"
#include "mapworld/game_event.h"
#include "mapworld/game_map.h"
#include "mapworld/game_player.h"
#include "mapworld/map_math.h"
#include "presentation/game_screen.h"
#include "shellstate/game_random.h"

namespace {

// Indexed by animation speed; the animation counter must pass the entry before the pattern
// changes.
constexpr std::array<int32_t, 7> kAnimationThresholds = {0, 6, 10, 16, 24, 60, 84};
// The one-time rescale for 5-pattern chips happens at the first character
// update of a run; the program reset puts the table back.
std::array<int32_t, 7> g_thresholds = kAnimationThresholds;
bool g_thresholdsChecked = false;

// The flag is set before the pattern test, so the first call also settles a project without 5
// patterns. With 5 patterns the table becomes 0, 3, 5, 8, 12, 40, 63; a second pass would shrink
// it again.
void RescaleThresholdsOnce() {
  if (g_thresholdsChecked) return;
  g_thresholdsChecked = true;
  if (GameInfo.Byte(GIB_ChipPatterns) != 5) return;
  for (int i = 1; i <= 4; ++i) g_thresholds[static_cast<size_t>(i)] /= 2;
  g_thresholds[5] = g_thresholds[5] * 2 / 3;
  g_thresholds[6] = g_thresholds[6] * 3 / 4;
}

// Speeds and animation speeds index tables of seven; pages and routes may
// store any value, which reads as the nearest end.
int32_t TableIndex(int32_t v) { return std::clamp(v, 0, 6); }

// At least 1, so the counters still move when FramesPerTick is 0 or below.
int32_t Frames() { return std::max(FramesPerTick, 1); }
int32_t MoveDirections() { return GameInfo.Byte(GIB_MoveDirections); }

// The smallest of d, d + 2N and d - 2N in absolute value on a looping axis (d wins ties).
int64_t LoopDifference(int64_t d, bool loops, int32_t tiles) {
  if (!loops || tiles <= 0) return d;
  // Positions count half tiles, so a lap is twice the tile count: on a 20-tile axis d = 38 becomes
  // 38 - 40 = -2, the short way across the seam.
  const int64_t lap = 2LL * tiles;
  int64_t best = d;
  for (int64_t c : {d + lap, d - lap})
    if (std::llabs(c) < std::llabs(best)) best = c;
  return best;
}

// Opposite directions add up to 10 (2 and 8, 1 and 9). Direction 5 and numbers outside 1 to 9 give
// 0, which StepInDirection takes as no step.
int32_t Opposite(int32_t d) { return d >= 1 && d <= 9 && d != 5 ? 10 - d : 0; }

}  // namespace

int32_t AnimationThreshold(int32_t animationSpeed) {
  return g_thresholds[static_cast<size_t>(TableIndex(animationSpeed))];
}

bool AnimationThresholdsRescaleChecked() { return g_thresholdsChecked; }

// The table and the flag go back together: with the flag still set, a 5-pattern project would keep
// the unscaled table.
void ResetAnimationThresholds() {
  g_thresholds = kAnimationThresholds;
  g_thresholdsChecked = false;
}

// ---- the frame --------------------------------------------------------------------------------

void Game_Character::Update() {
  RescaleThresholdsOnce();
  // A jump and a slide both drive fineX and fineY toward the cell, so one of them at most runs in
  // a frame, the jump first.
  if (IsJumping())
    UpdateJump();
  else if (IsMoving() || pixelMoving)
    UpdateMove();
  else
    UpdateStop();
  UpdateEffects();
  UpdateAnimation();
  // The frame that brings waitCount down to 0 does not run the route; the route goes on in the
  // next one. The player's route is not run from here.
  if (waitCount > 0)
    waitCount -= Frames();
  else if (!isPlayer && routeActive)
    RunMoveRoute();
  // The older value is copied first; the other order would lose the state of two frames ago.
  movingTwoFramesAgo = movingLastFrame;
  movingLastFrame = movingNow;
  movedXBefore = movedXLast;
  movedYBefore = movedYLast;
  movedXLast = movedX;
  movedYLast = movedY;
}

void Game_Character::UpdateJump() {
  jumpCount = std::max(0, jumpCount - Frames());
  const int64_t c = jumpCount;
  // The share of the remaining way covered grows as the count falls. From 0 to 100 with a count of
  // 2 and one frame per tick, c = 1 gives 50 and c = 0 gives 100, so the landing is exact.
  fineX = SaturateInt32((static_cast<int64_t>(fineX) * c + TargetFineX()) / (c + 1));
  fineY = SaturateInt32((static_cast<int64_t>(fineY) * c + TargetFineY()) / (c + 1));
}

void Game_Character::UpdateMove() {
  const int first = (isPlayer || isFollower) ? GIS_PlayerSpeed0 : GIS_EventSpeed0;
  const int64_t v = static_cast<int64_t>(GameInfo.Short(first + 2 * TableIndex(moveSpeed))) * Frames();
  const int64_t tx = TargetFineX(), ty = TargetFineY();
  // The diagonal speeds are percentages of v: 70 at v = 16 gives 11. The floor of 1 keeps a small
  // percentage from halting the slide.
  const int64_t diagX = std::max<int64_t>(1, v * GameScreen.diagonalSpeedX / 100);
  const int64_t diagY = std::max<int64_t>(1, v * GameScreen.diagonalSpeedY / 100);
  int64_t fx = fineX, fy = fineY;
  // Down, left, right, up: each axis sees the other as it stands at that moment.
  if (ty > fy) fy = std::min(fy + (fx == tx ? v : diagY), ty);
  // If the line above has just brought fy to ty, this axis already runs at the full v in the same
  // frame. The max and min stop the slide on the target instead of past it.
  if (tx < fx) fx = std::max(fx - (fy == ty ? v : diagX), tx);
  if (tx > fx) fx = std::min(fx + (fy == ty ? v : diagX), tx);
  if (ty < fy) fy = std::max(fy - (fx == tx ? v : diagY), ty);
  fineX = static_cast<int32_t>(fx);
  fineY = static_cast<int32_t>(fy);
  // The one place that ends a chase's slide permission.
  if (tx < fx && ty == fy) temporarySlide = 0;
  if (fx == tx && fy == ty) stopCount = SaturateInt32(static_cast<int64_t>(stopCount) + Frames());
  if (walkingAnimation)
    animationCounter += Frames();
  else if (steppingAnimation)
    animationCounter += 0.75 * Frames();
}

// The last branch keeps the counter running until UpdateAnimation has put the rest pattern back;
// after that it stands still unless the character walks or steps in place.
void Game_Character::UpdateStop() {
  if (walkInPlace == 1 && walkingAnimation)
    animationCounter += Frames();
  else if (steppingAnimation)
    animationCounter += 0.75 * Frames();
  else if (pattern != restPattern)
    animationCounter += Frames();
  stopCount = SaturateInt32(static_cast<int64_t>(stopCount) + Frames());
}

void Game_Character::UpdateEffects() {
  if (tintRemaining > 0) --tintRemaining;
  if (pulsePeriod > 0) {
    // With a period of 30, mode 0 runs the phase through 0 to 59 and mode 1 through 0 to 29; other
    // modes leave it where it is.
    if (pulseMode == 0) pulsePhase = static_cast<int32_t>((static_cast<int64_t>(pulsePhase) + 1) % (2LL * pulsePeriod));
    if (pulseMode == 1) pulsePhase = static_cast<int32_t>((static_cast<int64_t>(pulsePhase) + 1) % pulsePeriod);
  }
  if (shakeCount >= 1) {
    const int64_t l = std::max(shakeHalfSwingFrames, 1);
    const int64_t r = shakeSwingRemaining;
    const int64_t sign = (shakeCount & 1) ? 1 : -1;
    // As r falls from 2l to 0 the offset swings out to a at r = l and back: for a = 8 and l = 4, r
    // = 8, 6, 4, 2 gives 0, 4, 8, 4. The sign follows the parity of the count, so the next swing
    // goes the other way.
    auto offset = [&](int64_t a) { return SaturateInt32(sign * (r >= l ? a - a * (r - l) / l : r * a / l)); };
    shakeOffsetX = offset(shakeX);
    shakeOffsetY = offset(shakeY);
    if (--shakeSwingRemaining <= 0) {
      // An endless shake alternates between two counts.
      if (shakeCount >= CHARACTER_ENDLESS_SHAKE && (shakeCount & 1) == 0) shakeCount += 2;
      // An even endless count n thus ends as n + 1, and the next swing takes it back to n; a
      // finite count runs down to 0.
      --shakeCount;
      shakeSwingRemaining = SaturateInt32(2 * l);
    }
  } else {
    shakeOffsetX = shakeOffsetY = 0;
  }
  if (fadeRemaining > 0) --fadeRemaining;
}

void Game_Character::UpdateAnimation() {
  // The counter must exceed the threshold: at 6, with one unit a frame, the pattern changes on the
  // seventh frame.
  if (!(animationCounter > AnimationThreshold(animationSpeed))) return;
  // stopCount equals Frames() on the frame that reaches a cell, and a step right after sets it to
  // 0, so a walk across several cells does not drop to the rest pattern between them.
  if (!steppingAnimation && stopCount > Frames() && walkInPlace == 0) {
    pattern = restPattern;
    animationStep = 0;
  } else {
    const int patterns = GameInfo.Byte(GIB_ChipPatterns);
    const int b = basePattern;
    if (GameInfo.Byte(GIB_CyclicWalk) != 0) {
      if (patterns > 0) {
        // Runs one way and wraps: base 1 of 3 patterns shows 2, 0, 1. The test above keeps a
        // pattern count of 0 out of the remainder.
        animationStep = static_cast<int16_t>((animationStep + 1) % patterns);
        pattern = static_cast<int16_t>((b + animationStep) % patterns);
      }
    } else if (patterns == 3) {
      // Swings to and fro in four steps: base 1 shows 2, 1, 0, 1.
      animationStep = static_cast<int16_t>((animationStep + 1) % 4);
      pattern = static_cast<int16_t>(animationStep <= 1 ? b + animationStep : b - animationStep + 2);
    } else if (patterns == 5) {
      // Eight steps swing two patterns to either side: base 2 shows 3, 4, 3, 2, 1, 0, 1, 2.
      animationStep = static_cast<int16_t>((animationStep + 1) % 8);
      pattern = static_cast<int16_t>(animationStep <= 4 ? b - std::abs(2 - animationStep) + 2
                                                         : b + std::abs(6 - animationStep) - 2);
    }
  }
  animationCounter = 0;
}

// ---- steps ------------------------------------------------------------------------------------

void Game_Character::RecordStepForFollowers(int32_t d) {
  // The downcast holds only while isPlayer is set on Game_Player objects alone.
  if (isPlayer) static_cast<Game_Player*>(this)->RecordStep(d);
}

// Tries one step of stepSize half tiles and answers whether it was taken. With turnFirst a blocked
// step still turns the character; without it the facing changes only on success. The touch check
// runs first, while the character is still on the old cell.
bool Game_Character::StepStraight(int32_t d, bool turnFirst) {
  if (touchSteps) CheckTouchBeforeStep(d);
  if (turnFirst) Face(d);
  if (!CanStep(x, y, d)) {
    // A positive offset lies to the right of or below the cell, so a blocked step left or up
    // brings the character flush with the cell's edge.
    if (d == 4) pixelOffsetX = 0;
    if (d == 8) pixelOffsetY = 0;
    return false;
  }
  Face(d);
  const int32_t s = stepSize;
  const int32_t dx = d == 6 ? s : d == 4 ? -s : 0, dy = d == 2 ? s : d == 8 ? -s : 0;
  SetCell(x + dx, y + dy);
  // Face returns early under directionFix, so stopCount has to be cleared here as well.
  stopCount = 0;
  RecordStepForFollowers(d);
  lastStepDirection = d;
  // A leftover offset reaches into the next cell down or right; it is dropped when the way there
  // is closed.
  if (d == 2 && pixelOffsetY > 0 && !CanStep(x, y, 2)) pixelOffsetY = 0;
  if (d == 6 && pixelOffsetX > 0 && !CanStep(x, y, 6)) pixelOffsetX = 0;
  return true;
}

bool Game_Character::StepDiagonal(int32_t d, bool turnFirst) {
  if (touchSteps) CheckTouchBeforeStep(d);
  // Splits the direction into its two axes: 7 gives 8 and 4, 3 gives 2 and 6.
  const int32_t dv = d <= 3 ? 2 : 8;
  const int32_t dh = (d == 1 || d == 7) ? 4 : 6;
  const int32_t s = stepSize;
  const int32_t sx = dh == 6 ? s : -s, sy = dv == 2 ? s : -s;
  if (turnFirst) FaceDiagonal(d);
  // Both answers are for the old cell and are kept, since the slide below needs them when the
  // corner is closed.
  const bool verticalFree = CanStep(x, y, dv);
  const bool horizontalFree = CanStep(x, y, dh);
  // Both ways around the corner must be open: a diagonal never cuts one.
  if (verticalFree && horizontalFree && CanStep(x, y + sy, dh) && CanStep(x + sx, y, dv)) {
    FaceDiagonal(d);
    lastStepDirection = d;
    SetCell(x + sx, y + sy);
    stopCount = 0;
    RecordStepForFollowers(d);
    if (dv == 2 && pixelOffsetY > 0 && !CanStep(x, y, 2)) pixelOffsetY = 0;
    if (dh == 6 && pixelOffsetX > 0 && !CanStep(x, y, 6)) pixelOffsetX = 0;
    return true;
  }
  if (!slideAlongWalls && !temporarySlide) return false;
  // Sliding alternates the axis by the last step, so a character climbs a
  // diagonal wall in a staircase.
  if ((lastStepDirection == dv || !verticalFree) && horizontalFree) {
    FaceDiagonal(d);
    lastStepDirection = dh;
    SetCell(x + sx, y);
    // The offset across the slide is dropped, so the character moves along flush with its cell.
    pixelOffsetY = 0;
    stopCount = 0;
    // The axis walked is recorded, not the diagonal asked for, so the followers' record matches
    // the real path.
    RecordStepForFollowers(dh);
    return true;
  }
  // If the vertical is blocked at this point the horizontal is too, as the branch above took the
  // other case.
  if (!verticalFree) return false;
  FaceDiagonal(d);
  lastStepDirection = dv;
  SetCell(x, y + sy);
  pixelOffsetX = 0;
  stopCount = 0;
  RecordStepForFollowers(dv);
  return true;
}

bool Game_Character::StepDown(bool turnFirst) { return StepStraight(2, turnFirst); }
bool Game_Character::StepLeft(bool turnFirst) { return StepStraight(4, turnFirst); }
bool Game_Character::StepRight(bool turnFirst) { return StepStraight(6, turnFirst); }
bool Game_Character::StepUp(bool turnFirst) { return StepStraight(8, turnFirst); }
bool Game_Character::StepDownLeft(bool turnFirst) { return StepDiagonal(1, turnFirst); }
bool Game_Character::StepDownRight(bool turnFirst) { return StepDiagonal(3, turnFirst); }
bool Game_Character::StepUpLeft(bool turnFirst) { return StepDiagonal(7, turnFirst); }
bool Game_Character::StepUpRight(bool turnFirst) { return StepDiagonal(9, turnFirst); }

// Directions 0 and 5 and numbers outside 1 to 9 take no step and answer false, so callers may pass
// the 0 that Opposite returns.
bool Game_Character::StepInDirection(int32_t d, bool turnFirst) {
  switch (d) {
    case 2: case 4: case 6: case 8: return StepStraight(d, turnFirst);
    case 1: case 3: case 7: case 9: return StepDiagonal(d, turnFirst);
    default: return false;
  }
}

void Game_Character::StepRandom() {
  // The straight directions come first, so a remainder of 4 picks from those alone. With a
  // direction count other than 4 or 8 no random number is drawn and no step taken.
  static constexpr int32_t kEight[8] = {2, 4, 6, 8, 1, 3, 7, 9};
  const int dirs = MoveDirections();
  if (dirs == 8) StepInDirection(kEight[GameRandom(0) % 8], false);
  if (dirs == 4) StepInDirection(kEight[GameRandom(0) % 4], false);
}

namespace {

// The cell a step toward `c` aims at: half a cell or more of pixel offset counts as the next cell.
void RoundedCell(const Game_Character& c, int64_t& tx, int64_t& ty) {
  // Half a cell is a quarter tile in pixels: at tile size 32 an offset of 8 counts as the next
  // cell, 7 does not.
  const int32_t quarter = TileSize() / 4;
  tx = static_cast<int64_t>(c.x) + (c.pixelOffsetX >= quarter ? 1 : 0);
  ty = static_cast<int64_t>(c.y) + (c.pixelOffsetY >= quarter ? 1 : 0);
}

}  // namespace

// delta is the own position minus the target, so a negative one leads right or down. Zero does
// too, so callers must leave out an axis that is already lined up.
bool Game_Character::MoveStraightTowardAxis(bool horizontal, int32_t delta) {
  if (horizontal) return delta < 1 ? StepRight(true) : StepLeft(true);
  return delta < 1 ? StepDown(true) : StepUp(true);
}

void Game_Character::StepTowardCell(int32_t tx, int32_t ty) {
  const int64_t dx = LoopDifference(static_cast<int64_t>(x) - tx, GameMap.loopX, GameMap.GetWidth());
  const int64_t dy = LoopDifference(static_cast<int64_t>(y) - ty, GameMap.loopY, GameMap.GetHeight());
  if (dx == 0 && dy == 0) return;
  const int dirs = MoveDirections();
  if (dirs == 8) {
    // Lets StepDiagonal slide along walls during this chase even when slideAlongWalls is off;
    // UpdateMove clears it.
    temporarySlide = 1;
    if (dx == 0)
      dy < 1 ? StepDown(true) : StepUp(true);
    else if (dy == 0)
      dx < 1 ? StepRight(true) : StepLeft(true);
    else if (dx < 1 && dy < 1)
      StepDownRight(true);
    else if (dx < 1)
      StepUpRight(true);
    else if (dy < 1)
      StepDownLeft(true);
    else
      StepUpLeft(true);
    return;
  }
  if (dirs != 4) return;
  int64_t ax = std::llabs(dx), ay = std::llabs(dy);
  // Equal distances are settled by adding 1 to a random one. Both differences are nonzero in that
  // case, since 0 and 0 returned above.
  if (ax == ay) (GameRandom(0) % 2 == 0 ? ax : ay) += 1;
  // Signs are enough for the choice of direction, and a 64-bit difference might not fit delta.
  const int32_t sdx = dx < 0 ? -1 : (dx > 0 ? 1 : 0), sdy = dy < 0 ? -1 : (dy > 0 ? 1 : 0);
  if (ax > ay) {
    MoveStraightTowardAxis(true, sdx);
    // The shorter axis is tried when the first step left the character standing, which lets it get
    // past a wall on the longer one.
    if (!IsMoving() && dy != 0) MoveStraightTowardAxis(false, sdy);
  } else {
    MoveStraightTowardAxis(false, sdy);
    if (!IsMoving() && dx != 0) MoveStraightTowardAxis(true, sdx);
  }
}

void Game_Character::StepTowardPlayer() {
  int64_t tx, ty;
  RoundedCell(GamePlayer, tx, ty);
  StepTowardCell(SaturateInt32(tx), SaturateInt32(ty));
}

// Mode 0 reads a and b as whole tiles and doubles them to cells: tile 3, 4 is cell 6, 8. In other
// modes a is a character ID and b is not used.
void Game_Character::StepTowardTarget(int32_t mode, int32_t a, int32_t b) {
  if (mode == 0) {
    StepTowardCell(SaturateInt32(2LL * a), SaturateInt32(2LL * b));
    return;
  }
  // A target that is not on the map (an absent event, a follower beyond the
  // list, -1) takes no step.
  const Game_Character* target = nullptr;
  // IDs from 0 up are map events. Follower IDs run downward, so CHARACTER_ID_FIRST_FOLLOWER - 1
  // asks for index 1.
  if (a >= 0)
    target = GameMap.EventById(a);
  else if (a == CHARACTER_ID_PLAYER)
    target = &GamePlayer;
  else if (a <= CHARACTER_ID_FIRST_FOLLOWER)
    target = GamePlayer.Follower(CHARACTER_ID_FIRST_FOLLOWER - a);
  if (!target) return;
  int64_t tx, ty;
  RoundedCell(*target, tx, ty);
  StepTowardCell(SaturateInt32(tx), SaturateInt32(ty));
}

void Game_Character::StepAwayFromPlayer() {
  // The player's plain cell is used, without the pixel-offset rounding of StepTowardPlayer.
  int64_t dx = LoopDifference(static_cast<int64_t>(x) - GamePlayer.x, GameMap.loopX, GameMap.GetWidth());
  int64_t dy = LoopDifference(static_cast<int64_t>(y) - GamePlayer.y, GameMap.loopY, GameMap.GetHeight());
  const int64_t ax = std::llabs(dx), ay = std::llabs(dy);
  if (MoveDirections() == 8 && GameInfo.BehaviourVersion() >= 220) {
    temporarySlide = 1;
    // A diagonal needs both axes nonzero and within a factor of three. On the player's own cell
    // both are 0, so the branch below steps up.
    if (dx != 0 && dy != 0 && ax <= 3 * ay && ay <= 3 * ax) {
      if (dx <= 0)
        dy <= 0 ? StepUpLeft(true) : StepDownLeft(true);
      else
        dy <= 0 ? StepUpRight(true) : StepDownRight(true);
    } else if (ay >= ax) {
      dy <= 0 ? StepUp(true) : StepDown(true);
    } else {
      dx <= 0 ? StepLeft(true) : StepRight(true);
    }
    return;
  }
  // Eight directions below behaviour version 220 and any other direction count also come here. On
  // the player's own cell the random choice leads up or left.
  int64_t bx = ax, by = ay;
  if (bx == by) (GameRandom(0) % 2 == 0 ? bx : by) += 1;
  auto vertical = [&] { dy <= 0 ? StepUp(true) : StepDown(true); };
  auto horizontal = [&] { dx <= 0 ? StepLeft(true) : StepRight(true); };
  if (by >= bx) {
    vertical();
    if (!IsMoving() && dx != 0) horizontal();
  } else {
    horizontal();
    if (!IsMoving() && dy != 0) vertical();
  }
}

void Game_Character::StepForward() { StepInDirection(direction, false); }

void Game_Character::StepBackward() {
  // With directionFix held, Face returns early and the character walks backward without turning.
  // The old value goes back whether or not the step was taken.
  const uint8_t fixed = directionFix;
  directionFix = 1;
  StepInDirection(Opposite(direction), false);
  directionFix = fixed;
}

// The distance counts steps of stepSize half tiles. A jump of 0, 0 skips the facing and the
// landing test and hops on the spot.
void Game_Character::Jump(int32_t dx, int32_t dy) {
  const int64_t a = static_cast<int64_t>(dx) * stepSize, b = static_cast<int64_t>(dy) * stepSize;
  const int64_t lx = static_cast<int64_t>(x) + a, ly = static_cast<int64_t>(y) + b;
  if (a != 0 || b != 0) {
    if (std::llabs(b) < std::llabs(a))
      a < 0 ? FaceLeft() : FaceRight();
    else
      b < 0 ? FaceUp() : FaceDown();
    // The character has turned by now, so a refused landing still changes its facing. The landing
    // cell is tested here, not the cells passed over.
    if (lx < INT32_MIN || lx > INT32_MAX || ly < INT32_MIN || ly > INT32_MAX) return;
    if (!CanStep(static_cast<int32_t>(lx), static_cast<int32_t>(ly), 0)) return;
  }
  ResetAnimation();
  SetCell(static_cast<int32_t>(lx), static_cast<int32_t>(ly));
  stopCount = 0;
  // a² + b² of two int32 products can pass 2^63 only in unsigned terms; the
  // root is taken in long double.
  const long double squares = static_cast<long double>(a) * a + static_cast<long double>(b) * b;
  const int64_t length = static_cast<int64_t>(std::floor(std::sqrt(squares)));
  // Length raises the jump and moveSpeed flattens it: length 10 at speed 4 gives (10 - 4 + 15) / 2
  // = 10, and twice that, 20, as the count for UpdateJump.
  const int64_t peak = (length - moveSpeed + 15) / 2;
  jumpPeak = SaturateInt32(peak);
  jumpCount = SaturateInt32(2 * static_cast<int64_t>(jumpPeak));
}

// ---- facing -----------------------------------------------------------------------------------

void Game_Character::Face(int32_t d) {
  // A fixed direction leaves stopCount alone too, so the attempted turn does not count as
  // activity.
  if (directionFix) return;
  direction = static_cast<int16_t>(d);
  stopCount = 0;
}

void Game_Character::FaceDiagonal(int32_t d) {
  if (eightDirectionChip) return Face(d);
  // Without diagonal rows the chip keeps the axis it already shows.
  switch (d) {
    case 1: return Face(direction == 6 ? 4 : 2);
    case 7: return Face(direction == 6 ? 4 : 8);
    case 9: return Face(direction == 4 ? 6 : 8);
    case 3: return Face(direction == 4 ? 6 : 2);
    default: return;
  }
}

void Game_Character::FaceDown() { Face(2); }
void Game_Character::FaceLeft() { Face(4); }
void Game_Character::FaceRight() { Face(6); }
void Game_Character::FaceUp() { Face(8); }
void Game_Character::FaceDownLeft() { FaceDiagonal(1); }
void Game_Character::FaceDownRight() { FaceDiagonal(3); }
void Game_Character::FaceUpLeft() { FaceDiagonal(7); }
void Game_Character::FaceUpRight() { FaceDiagonal(9); }

void Game_Character::TurnRight() {
  int32_t next = 0;
  if (eightDirectionChip) {
    // The index is the present direction and the entry the next one clockwise, an eighth turn
    // each: 8, 9, 6, 3, 2, 1, 4, 7. An entry of 0 means no turn.
    static constexpr int32_t kClockwise[10] = {0, 4, 1, 2, 7, 0, 3, 8, 9, 6};
    next = direction >= 0 && direction <= 9 ? kClockwise[direction] : 0;
  } else {
    // Quarter turns through 8, 6, 2, 4. Diagonal directions hold 0 and stay as they are.
    static constexpr int32_t kClockwise[10] = {0, 0, 4, 0, 8, 0, 2, 0, 6, 0};
    next = direction >= 0 && direction <= 9 ? kClockwise[direction] : 0;
  }
  if (next) Face(next);
}

void Game_Character::TurnLeft() {
  int32_t next = 0;
  if (eightDirectionChip) {
    // The clockwise ring walked backward: 8, 7, 4, 1, 2, 3, 6, 9.
    static constexpr int32_t kCounter[10] = {0, 2, 3, 6, 1, 0, 9, 4, 7, 8};
    next = direction >= 0 && direction <= 9 ? kCounter[direction] : 0;
  } else {
    static constexpr int32_t kCounter[10] = {0, 0, 6, 0, 2, 0, 8, 0, 4, 0};
    next = direction >= 0 && direction <= 9 ? kCounter[direction] : 0;
  }
  if (next) Face(next);
}

void Game_Character::TurnRandomSide() { GameRandom(0) % 2 == 0 ? TurnLeft() : TurnRight(); }

void Game_Character::FaceRandom() {
  const int dirs = MoveDirections();
  uint32_t r;
  if (dirs == 8)
    r = GameRandom(0) % 8;
  else if (dirs == 4)
    r = GameRandom(0) % 4;
  else
    return;
  // Cases 0 to 3 are the straight directions, so a draw out of four does not give a diagonal.
  switch (r) {
    case 0: return FaceUp();
    case 1: return FaceRight();
    case 2: return FaceLeft();
    case 3: return FaceDown();
    case 4: return FaceDownLeft();
    case 5: return FaceDownRight();
    case 6: return FaceUpLeft();
    default: return FaceUpRight();
  }
}

namespace {

// The player's offset from `c`, loop-aware, with its pixel offsets rounding.
void OffsetFromPlayer(const Game_Character& c, int64_t& h, int64_t& m) {
  int64_t px, py;
  RoundedCell(GamePlayer, px, py);
  // A positive h means the player is to the left, a positive m that the player is above.
  h = LoopDifference(static_cast<int64_t>(c.x) - px, GameMap.loopX, GameMap.GetWidth());
  m = LoopDifference(static_cast<int64_t>(c.y) - py, GameMap.loopY, GameMap.GetHeight());
}

// Tells whether an offset is near enough to a diagonal: 6 and 2 is, 7 and 2 is not, and a zero on
// either axis rules it out.
bool NeitherThreeTimesTheOther(int64_t h, int64_t m) {
  const int64_t ah = std::llabs(h), am = std::llabs(m);
  return h != 0 && m != 0 && ah <= 3 * am && am <= 3 * ah;
}

}  // namespace

void Game_Character::FaceTowardPlayer() {
  int64_t h, m;
  OffsetFromPlayer(*this, h, m);
  if (h == 0 && m == 0) return;
  // Unlike FaceAwayFromPlayer this tests neither direction count nor version; FaceDiagonal fits
  // the result to the chip.
  if (NeitherThreeTimesTheOther(h, m)) {
    if (h <= 0)
      m <= 0 ? FaceDownRight() : FaceUpRight();
    else
      m <= 0 ? FaceDownLeft() : FaceUpLeft();
  } else if (std::llabs(m) >= std::llabs(h)) {
    m <= 0 ? FaceDown() : FaceUp();
  } else {
    h <= 0 ? FaceRight() : FaceLeft();
  }
}

void Game_Character::FaceAwayFromPlayer() {
  int64_t h, m;
  OffsetFromPlayer(*this, h, m);
  if (h == 0 && m == 0) return;
  // When one of these conditions fails the longer axis decides, and equal distances go to the
  // vertical.
  if (MoveDirections() == 8 && GameInfo.BehaviourVersion() >= 220 && NeitherThreeTimesTheOther(h, m)) {
    if (h <= 0)
      m <= 0 ? FaceUpLeft() : FaceDownLeft();
    else
      m <= 0 ? FaceUpRight() : FaceDownRight();
  } else if (std::llabs(m) >= std::llabs(h)) {
    m <= 0 ? FaceUp() : FaceDown();
  } else {
    h <= 0 ? FaceLeft() : FaceRight();
  }
}

void Game_Character::FaceVector(int32_t dx, int32_t dy) {
  if (!eightDirectionChip || directionFix) return;
  // Angle 0 points up and grows clockwise, as y grows downward. The 64-bit negation covers
  // INT32_MIN. A zero vector gives angle 0 and so faces up.
  const double a = std::atan2(static_cast<double>(dx), static_cast<double>(-static_cast<int64_t>(dy)));
  // Tenths of a degree, shifted by half a sector so that a sector is centred on its direction. For
  // dx = 1, dy = 0 this is 900 + 225 = 1125, and 1125 / 450 = 2 picks 6, right. Up stands at both
  // ends of the table because its sector straddles 0.
  const int64_t tenths = static_cast<int64_t>(std::floor(a / 3.1415926535 * 1800 + 3600)) % 3600 + 225;
  static constexpr int32_t kSectors[9] = {8, 9, 6, 3, 2, 1, 4, 7, 8};
  Face(kSectors[std::clamp<int64_t>(tenths / 450, 0, 8)]);
}

// ---- pixel movement -----------------------------------------------------------------------------

namespace {
// Whole laps beyond two of a looping axis change nothing of the wrapped cell.
int64_t DropLaps(int64_t d, bool loops, int32_t tiles) {
  if (!loops || tiles <= 0) return d;
  const int64_t lap = static_cast<int64_t>(tiles) * TileSize();
  const int64_t ad = std::llabs(d);
  if (ad <= 2 * lap) return d;
  // Bounds the number of cells the walk visits while keeping the end point: with a lap of 640
  // pixels, 2000 becomes 80 + 1280 = 1360.
  const int64_t kept = ad % lap + 2 * lap;
  return d < 0 ? -kept : kept;
}
}  // namespace

void Game_Character::MoveByPixelsX(int32_t request) {
  // half is one cell in pixels, and t2 is the same cell in fine units, four to a pixel.
  const int64_t half = TileSize() / 2;
  const int64_t t2 = 2LL * TileSize();
  int64_t dx = DropLaps(request, GameMap.loopX, GameMap.GetWidth());
  // A tile size below 2 makes half 0, and the loops would no longer bring dx closer to its end.
  if (half <= 0) return;
  while (dx > 0) {
    // With a vertical offset the character also covers part of the row below, so that row must be
    // open in the next column too. When blocked, the offset is taken back and the rest of the
    // request dropped.
    if (!CanStep(x, y, 6) || (pixelOffsetY > 0 && !CanStep(x + 1, y, 2))) {
      fineX = SaturateInt32(fineX - 4LL * pixelOffsetX);
      pixelOffsetX = 0;
      return;
    }
    // The offset stays below one cell. At tile size 32, offset 10 and dx = 20 reach 30, so one
    // cell of 16 is crossed first, and the remaining 4 make the offset 14.
    if (dx + pixelOffsetX < half) {
      pixelOffsetX += static_cast<int32_t>(dx);
      fineX = SaturateInt32(fineX + 4 * dx);
      return;
    }
    SetCell(x + 1, y);
    crossedCell = 1;
    // fineX moves along with the cell at once, so UpdateMove does not slide over this distance a
    // second time.
    fineX = SaturateInt32(fineX + t2);
    const bool exact = dx == half;
    dx -= half;
    if (exact) return;
  }
  while (dx < 0) {
    // A blocked way left still lets the character return to its own cell's edge: with offset 5, a
    // request of -8 moves -5.
    if (!CanStep(x, y, 4) || (pixelOffsetY > 0 && !CanStep(x - 1, y, 2))) {
      const int64_t m = std::max<int64_t>(dx, -pixelOffsetX);
      pixelOffsetX += static_cast<int32_t>(m);
      fineX = SaturateInt32(fineX + 4 * m);
      return;
    }
    if (dx + pixelOffsetX >= 0) {
      pixelOffsetX += static_cast<int32_t>(dx);
      fineX = SaturateInt32(fineX + 4 * dx);
      return;
    }
    SetCell(x - 1, y);
    crossedCell = 1;
    fineX = SaturateInt32(fineX - t2);
    dx += half;
  }
}

// The same walk as MoveByPixelsX with the axes swapped: a horizontal offset covers part of the
// column to the right, so that column must be open too.
void Game_Character::MoveByPixelsY(int32_t request) {
  const int64_t half = TileSize() / 2;
  const int64_t t2 = 2LL * TileSize();
  int64_t dy = DropLaps(request, GameMap.loopY, GameMap.GetHeight());
  if (half <= 0) return;
  while (dy > 0) {
    if (!CanStep(x, y, 2) || (pixelOffsetX > 0 && !CanStep(x, y + 1, 6))) {
      fineY = SaturateInt32(fineY - 4LL * pixelOffsetY);
      pixelOffsetY = 0;
      return;
    }
    if (dy + pixelOffsetY < half) {
      pixelOffsetY += static_cast<int32_t>(dy);
      fineY = SaturateInt32(fineY + 4 * dy);
      return;
    }
    SetCell(x, y + 1);
    crossedCell = 1;
    fineY = SaturateInt32(fineY + t2);
    const bool exact = dy == half;
    dy -= half;
    if (exact) return;
  }
  while (dy < 0) {
    if (!CanStep(x, y, 8) || (pixelOffsetX > 0 && !CanStep(x, y - 1, 6))) {
      const int64_t m = std::max<int64_t>(dy, -pixelOffsetY);
      pixelOffsetY += static_cast<int32_t>(m);
      fineY = SaturateInt32(fineY + 4 * m);
      return;
    }
    if (dy + pixelOffsetY >= 0) {
      pixelOffsetY += static_cast<int32_t>(dy);
      fineY = SaturateInt32(fineY + 4 * dy);
      return;
    }
    SetCell(x, y - 1);
    crossedCell = 1;
    fineY = SaturateInt32(fineY - t2);
    dy += half;
  }
}

void Game_Character::MoveByPixels(int32_t dx, int32_t dy) {
  // The requests add up as asked, walls or not, while movedX and movedY below add up what was
  // really covered.
  pixelRequestX = SaturateInt32(static_cast<int64_t>(pixelRequestX) + dx);
  pixelRequestY = SaturateInt32(static_cast<int64_t>(pixelRequestY) + dy);
  const int32_t savedStep = stepSize;
  // The walk goes by single cells, so stepSize is 1 for its duration. It must be put back before
  // this method returns.
  stepSize = 1;
  // Set even if walls then stop the move; Update takes the UpdateMove branch while it is on.
  if (dx != 0 || dy != 0) pixelMoving = 1;
  const int32_t oldFineX = fineX, oldFineY = fineY;
  // X goes first, so the Y walk is tested from the column just reached.
  MoveByPixelsX(dx);
  MoveByPixelsY(dy);
  // Four fine units make a pixel: a fineX change of 40 adds 10.
  movedX = SaturateInt32(movedX + (static_cast<int64_t>(fineX) - oldFineX) / 4);
  movedY = SaturateInt32(movedY + (static_cast<int64_t>(fineY) - oldFineY) / 4);
  stepSize = savedStep;
  if (isPlayer && GameScreen.scrollLocked == 0) ScrollWithPixelMove(oldFineX, oldFineY);
}

void Game_Character::ScrollWithPixelMove(int32_t oldFineX, int32_t oldFineY) {
  const int64_t t = TileSize();
  auto onScreen = [&](int64_t fine, int64_t scroll, bool loops, int32_t tiles) {
    // Both positions become pixels before the subtraction. On a looping map a character beyond the
    // seam comes out negative and gets one map length added: 10 - 600 on a 640-pixel axis gives
    // 50.
    int64_t p = fine / 4 - scroll / 4;
    if (loops && p < 0) p += t * tiles;
    return p * 4;
  };
  const int64_t px = onScreen(fineX, GameMap.displayX, GameMap.loopX, GameMap.GetWidth());
  const int64_t py = onScreen(fineY, GameMap.displayY, GameMap.loopY, GameMap.GetHeight());
  // The player's centred position in fine units: for a width of 320, centre offset 0 and tile size
  // 32, 288 * 2 = 576, which is pixel 144.
  const int64_t tx = (GameScreenWidth() + 2LL * GameScreen.heroCentreX - t) * 2;
  const int64_t ty = (GameScreenHeight() + 2LL * GameScreen.heroCentreY - t) * 2;
  const int64_t ddx = static_cast<int64_t>(fineX) - oldFineX, ddy = static_cast<int64_t>(fineY) - oldFineY;
  // The map follows only once the player is past the centre in the direction of the move, and by
  // the distance really covered, so a blocked move does not scroll.
  if (ddy > 0 && py > ty) GameMap.ScrollDown(SaturateInt32(ddy));
  if (ddx < 0 && px < tx) GameMap.ScrollLeft(SaturateInt32(-ddx));
  if (ddx > 0 && px > tx) GameMap.ScrollRight(SaturateInt32(ddx));
  if (ddy < 0 && py < ty) GameMap.ScrollUp(SaturateInt32(-ddy));
}
