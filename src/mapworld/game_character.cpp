// Characters: construction, graphics, timed effects, placing and the
// screen positions the sprites draw at.
#include "mapworld/game_character.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "gamedata/basic_data.h"
#include "gamedata/error_report.h"
#include "gamedata/startup_values.h"
#include "mapworld/game_map.h"
#include "mapworld/map_math.h"
#include "messages/messages.h"
#include "presentation/game_screen.h"

namespace {

// v ÷ 4 rounded toward positive infinity, for both signs.
int64_t QuarterUp(int64_t v) { return v >= 0 ? (v + 3) / 4 : -((-v) / 4); }

// Whole laps of m to add so that v is no longer below `bound`.
int64_t LapsBelow(int64_t v, int64_t bound, int64_t m) { return v < bound ? (bound - v + m - 1) / m : 0; }

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

}  // namespace

// Part of the stamp the event index compares: raising it makes the index rebuild before its next
// answer.
uint64_t UntrackedRowWrites = 0;

// At least 1, because GetScreenY divides by it and the cell arithmetic multiplies by it.
int32_t TileSize() { return ChipSize > 0 ? ChipSize : 1; }
int32_t GameScreenWidth() { return ScreenPixelWidth / std::max(WindowScale, 1); }
int32_t GameScreenHeight() { return ScreenPixelHeight / std::max(WindowScale, 1); }

// The settings come before the last line, which copies the rest pattern they may have changed.
Game_Character::Game_Character() {
  eightDirectionChip = GameInfo.Byte(GIB_CharaDirections) == 8 ? 1 : 0;
  ApplyMovementSettings();
  pattern = restPattern;
}

// Pattern counts other than 3 and 5 leave both pattern fields as they were.
void Game_Character::ApplyMovementSettings() {
  twoRowCollision = GameInfo.Byte(GIB_TwoRowCollision) == 1 ? 1 : 0;
  stepSize = GameInfo.Byte(GIB_FullTileSteps) == 1 ? 2 : 1;
  const int patterns = GameInfo.Byte(GIB_ChipPatterns);
  if (patterns == 3) basePattern = restPattern = 1;
  if (patterns == 5) basePattern = restPattern = 2;
}

void Game_Character::SetGraphic(const std::string& name) {
  graphicName = name;
  // The last matching test wins: "$" (a single image) over "TX" over "T".
  chipKind = 0;
  // The text may stand anywhere in the name and its case counts: "HeroT.png" gives 1, "HeroT.Png"
  // stays 0.
  if (Contains(name, "T.png") || Contains(name, "T.PNG")) chipKind = 1;
  if (Contains(name, "TX.png") || Contains(name, "TX.PNG")) chipKind = 2;
  if (Contains(name, "$.png") || Contains(name, "$.PNG")) chipKind = -1;
}

void Game_Character::SetLayeredChip(const std::string& name, int32_t slot) {
  // Slots count from 1; one out of range lands on the nearest end instead of being ignored.
  slot = std::clamp(slot, 1, CHARACTER_LAYERED_CHIP_SLOTS);
  // Setting slot 3 of an empty list leaves two empty names before it; clearing it again lets the
  // trim below empty the whole list.
  if (layeredChips.size() < static_cast<size_t>(slot)) layeredChips.resize(static_cast<size_t>(slot));
  layeredChips[static_cast<size_t>(slot - 1)] = name;
  layeredChipsChanged = 1;
  while (!layeredChips.empty() && layeredChips.back().empty()) layeredChips.pop_back();
}

// Each colour channel is neutral at 100, and the sprite weakens the flash by remaining / duration.
// With frames below 1 the flash tints nothing.
void Game_Character::StartColorFlash(int32_t color, int32_t frames) {
  tintColor = color;
  tintDuration = tintRemaining = frames;
}

void Game_Character::StartShake(int32_t amplitudeX, int32_t amplitudeY, int32_t count, int32_t halfSwingFrames) {
  shakeX = amplitudeX;
  shakeY = amplitudeY;
  shakeCount = count;
  shakeHalfSwingFrames = std::max(halfSwingFrames, 1);
  // A whole swing is two half swings: 5 frames give 10.
  shakeSwingRemaining = SaturateInt32(2LL * shakeHalfSwingFrames);
}

void Game_Character::StartColorPulse(int32_t color, int32_t mode, int32_t period) {
  pulseColor = color;
  pulseMode = mode;
  pulsePeriod = period;
  // Phase 0 starts modes 0 and 1 at full strength, since the sprite's rate is then period * 1000 /
  // period. A period below 1 shows no pulse.
  pulsePhase = 0;
}

void Game_Character::StartOpacityFade(int32_t target, int32_t frames) {
  // The fade starts where the running one stands now.
  const int64_t duration = std::max(fadeDuration, 1);
  // Must run before the target is overwritten. Halfway (5 of 10 frames left) from 0 to -100 it
  // gives -100 + 100 * 5 / 10 = -50; with no frames left it gives the old target.
  fadeStart = SaturateInt32(static_cast<int64_t>(fadeTarget) -
                            (static_cast<int64_t>(fadeTarget) - fadeStart) * fadeRemaining / duration);
  fadeTarget = target;
  fadeDuration = fadeRemaining = frames;
}

// In quarter pixels, with x in half tiles: for tiles of 32, x 3 and offset 5 give (96 + 10) * 2 =
// 212, which is 53 pixels, or 48 + 5.
int32_t Game_Character::TargetFineX() const {
  return SaturateInt32((static_cast<int64_t>(x) * TileSize() + pixelOffsetX * 2LL) * 2);
}

int32_t Game_Character::TargetFineY() const {
  return SaturateInt32((static_cast<int64_t>(y) * TileSize() + pixelOffsetY * 2LL) * 2);
}

// Also stores the answer in movingNow, so it is not a plain query.
bool Game_Character::IsMoving() {
  const bool moving = fineX != TargetFineX() || fineY != TargetFineY();
  movingNow = moving ? 1 : 0;
  return moving;
}

void Game_Character::ResetAnimation() {
  if (walkingAnimation || steppingAnimation) pattern = restPattern;
  // Zero means no saved facing, so a later RestoreDirectionAfterEvent leaves the direction alone.
  savedFacing = 0;
  animationCounter = 0;
}

void Game_Character::TurnToPlayerForEvent() {
  // A second call would save the already turned direction and lose the original one.
  if (turnedToPlayer) return;
  savedFacing = direction;
  FaceTowardPlayer();
  turnedToPlayer = 1;
}

void Game_Character::RestoreDirectionAfterEvent() {
  if (!turnedToPlayer) return;
  turnedToPlayer = 0;
  if (!directionFix && savedFacing != 0) direction = static_cast<int16_t>(savedFacing);
}

void Game_Character::SetCell(int32_t cellX, int32_t cellY) {
  x = cellX;
  if (y.v_ == cellY) return;
  // Written past the counted assignment, which would force a full index rebuild. The new row must
  // be stored before NoteRowChange, which files the event under the y it reads.
  y.v_ = cellY;
  GameMap.NoteRowChange(*this);
}

void Game_Character::MoveTo(int32_t tx, int32_t ty, int32_t unit) {
  const int32_t w = GameMap.GetWidth(), h = GameMap.GetHeight();
  // Unit 0 means whole tiles, unit 1 half tiles; cells are half tiles, so whole tiles are doubled.
  const int32_t scale = 2 - unit;
  if (w > 0 && h > 0) {
    const int32_t d = unit + 1;
    if (tx / d >= w || ty / d >= h) {
      ShowErrorOverlay(0,
                       FormatReportLine(TranslateText("エラー：キャラクター%dをマップ外[X%d Y%d](Map%d)に場所移動させようとしました"),
                                        int32_t{id}, tx, ty, GameMap.mapId),
                       FormatReportLine(TranslateText("強制的にマップ内におさめます、このマップ最大位置は[%d,%d]です"), w - 1,
                                        h - 1),
                       ErrorLocation());
      // The last tile of the map in the call's own unit (in half tiles the
      // last tile's cell, so a character never stands half off the map).
      tx = std::min<int64_t>(tx, static_cast<int64_t>(w) * d - d);
      ty = std::min<int64_t>(ty, static_cast<int64_t>(h) * d - d);
    }
    tx = static_cast<int32_t>((tx % (2LL * w)) * scale);
    ty = static_cast<int32_t>((ty % (2LL * h)) * scale);
  } else {
    // Without a map size there is nothing to keep within, so the values are only scaled and
    // saturated.
    tx = SaturateInt32(static_cast<int64_t>(tx) * scale);
    ty = SaturateInt32(static_cast<int64_t>(ty) * scale);
  }
  SetCell(tx, ty);
  // Cleared before the fine targets are computed, as those include the offsets. Setting the fine
  // position to its target makes the move instant: IsMoving then finds no distance left.
  pixelOffsetX = pixelOffsetY = 0;
  savedFacing = 0;
  fineX = TargetFineX();
  fineY = TargetFineY();
}

int32_t Game_Character::GetScreenX(bool wrap) const {
  const int64_t t = TileSize();
  // The anchor is the tile's horizontal centre, hence the half tile.
  int64_t sx = QuarterUp(static_cast<int64_t>(fineX) - GameMap.displayX) + t / 2;
  if (GameMap.loopX && GameMap.GetWidth() > 0) {
    const int64_t m = t * GameMap.GetWidth();
    const int64_t sw = GameScreenWidth();
    if (wrap) sx += m * LapsBelow(sx, 0, m);
    const int64_t h = (m - sw) / 2;
    // Past the right edge by more than half the map's surplus width, the left side is nearer: with
    // a map of 960 and a screen of 640 pixels, 900 becomes -60.
    if (sx > std::max<int64_t>(h, 0) + sw) sx -= m;
  }
  // The shake is added after wrapping, so it cannot throw the character to the other side.
  return SaturateInt32(sx + shakeOffsetX);
}

namespace {
// The lower wrap bound of drawn characters: below 0 while the map is drawn
// beyond its upper edge.
int64_t LowerWrapBound() {
  if (GameScreen.zoomExpansion < 1) return 0;
  // With tiles of 32, a first row of -3 gives -2 * 32 * 4 = -256; rows from -1 up give 0.
  return std::min<int64_t>(0, (static_cast<int64_t>(GameMap.firstDrawnTileRow) + 1) * TileSize() * 4);
}
}  // namespace

int32_t Game_Character::GetScreenY(bool wrap) const {
  const int64_t t = TileSize();
  const int64_t u = std::llabs(static_cast<int64_t>(jumpCount) - jumpPeak);
  const int64_t divisor = std::max<int64_t>(160 / t, 1);
  // A parabola, 0 at count 0 and at twice the peak, negative (upward) between. Tiles of 32 give
  // divisor 5, so a peak of 10 lifts by 100 * 3 / 5 = 60 pixels at count 10.
  const int64_t lift = (u * u - static_cast<int64_t>(jumpPeak) * jumpPeak) * 3 / divisor;
  int64_t sy = lift + QuarterUp(static_cast<int64_t>(fineY) - GameMap.displayY) - altitude + t;
  if (GameMap.loopY && GameMap.GetHeight() > 0) {
    const int64_t m = t * GameMap.GetHeight();
    const int64_t b = LowerWrapBound();
    if (wrap) sy += m * LapsBelow(sy, b, m);
    const int64_t folded = sy > m ? sy - m : sy;
    // The value is the sprite's bottom edge, so one exactly at the bound moves a lap down: with a
    // lap of 640 and bound 0, 0 becomes 640 and 650 becomes 10.
    sy = folded > b ? folded : folded + m;
  }
  return SaturateInt32(sy + shakeOffsetY);
}

// Leaves out jump and altitude, so a character in the air keeps its ground depth and its shadow
// stays on the ground.
int32_t Game_Character::GetSortY() const {
  const int64_t t = TileSize();
  int64_t sy = QuarterUp(static_cast<int64_t>(fineY) - GameMap.displayY) + t;
  if (GameMap.loopY && GameMap.GetHeight() > 0) {
    const int64_t m = t * GameMap.GetHeight();
    const int64_t b = LowerWrapBound();
    sy += m * LapsBelow(sy, b, m);
    // The fold starts earlier the further the view is scrolled: with a lap of 640 and displayY 400
    // the limit is 540, so 600 becomes -40. That stands for a bound of -256, while a bound of 0
    // brings it back to 600.
    const int64_t folded = sy > m - GameMap.displayY / 4 ? sy - m : sy;
    sy = folded > b ? folded : folded + m;
    if (sy > m) sy -= m;
  }
  return SaturateInt32(sy + shakeOffsetY);
}

int32_t Game_Character::GetTerrainTag() const { return GameMap.GetTerrainTagAt(x, y); }
