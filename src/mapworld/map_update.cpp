// The map's frame: scroll command, screen shake, zoom and every event.
#include <algorithm>
#include <cmath>

#include "gamedata/basic_data.h"
#include "gamedata/startup_values.h"
#include "interpreter/game_interpreter.h"
#include "mapworld/game_character.h"
#include "mapworld/game_map.h"
#include "platform/int32_range.h"
#include "shellstate/game_system.h"

namespace {

// Advances the map by one frame. Update clears the frame's command count, runs a requested event
// refresh, moves the scroll, shake and zoom, and then updates the events in list order. The Start
// methods only store targets, speeds and counts in Game_Map's fields, which the matching update
// step works off frame by frame. Events come last, so an effect started while they update first
// moves on the next frame.
constexpr int32_t kFastScrollSpeed = 8;
constexpr double kFastScrollDistanceCap = 2000000000.0;
// A shake count from here on never ends.
constexpr int32_t kEndlessShake = 100000;

int32_t SaturateToInt32(__int128 v) {
  return static_cast<int32_t>(std::clamp<__int128>(v, INT32_MIN, INT32_MAX));
}

int64_t SaturateToInt64(__int128 v) {
  return static_cast<int64_t>(std::clamp<__int128>(v, INT64_MIN, INT64_MAX));
}

// The base step of one axis at `speed`; speed 8 covers an axis whose
// distance is at least e ÷ 2T in the first frame.
double ScrollBaseStep(int32_t speed, double distance) {
  if (speed == kFastScrollSpeed) {
    const double t2 = 2.0 * TileSize();
    // Equals 2T × distance, held at 2000000000 so the base stays within int32 range.
    return t2 * std::min(distance, kFastScrollDistanceCap / t2);
  }
  // Speed 4 gives 2^5 = 32. Speeds above 8 use 2^speed, because 8 itself is the distance-based
  // case.
  return std::ldexp(1.0, speed <= 7 ? speed + 1 : speed);
}

int32_t ScrollSpeedOf(double base, double distance, double e) {
  if (e <= 0.0) return 1;
  // Splits the base step along the direction: base 32 over (300, 400) has e = 500, giving 19 and
  // 25, so both axes finish in 16 frames.
  const double v = base * distance / e;
  // At least 1, so that a started axis cannot stall; the negated test also catches NaN.
  if (!(v >= 1.0)) return 1;
  return v >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(v);
}

// 2^exponent within int32 (exponents beyond 30 are held at 30).
int32_t PowerOfTwo(int32_t exponent) { return 1 << std::clamp(exponent, 0, 30); }

// current = target − r × (target − start) ÷ duration, in 64 bits.
int32_t Interpolate(int32_t target, int32_t start, int32_t remaining, int32_t duration) {
  // Also guards the division below. Halfway from 100 to 200, with 5 of 10 frames left, the result
  // is 200 - 5 × 100 / 10 = 150.
  if (remaining <= 0 || duration <= 0) return target;
  const int64_t v = target - static_cast<int64_t>(remaining) * (static_cast<int64_t>(target) - start) / duration;
  return SaturateInt32(v);
}

}  // namespace

bool Game_Map::IsScrolling() const { return scrollRemainingX > 0 || scrollRemainingY > 0; }

void Game_Map::Update(bool afterReset) {
  GameSystem.frame.commandCount = 0;
  GameSystem.frame.commandsStopped = false;
  updatingAfterReset = afterReset;
  if (refreshRequest) RefreshEvents();
  UpdateScroll();
  UpdateShake();
  // The game data's tile-size byte itself, not the chip size the screen mode
  // settled on: a byte the screen mode refused still scales the shake.
  const int64_t t = GameInfo.ChipSize();
  // The phase peaks near amplitude × 128, so amplitude 16 swings about one tile-size value (2048 /
  // 2048) each way.
  shakeOffsetX = SaturateToInt32(static_cast<__int128>(t) * shakePhase[0] / 2048);
  shakeOffsetY = SaturateToInt32(static_cast<__int128>(t) * shakePhase[1] / 2048);
  UpdateZoom();
  // By index, never holding an event across its script: a load replaces the list.
  for (size_t i = 0; i < events.size(); ++i) {
    events[i].Update();
    // A load has replaced the list, so the loop must stop here; the frame counter does not advance
    // either.
    if (LoadedThisFrame) {
      updatingAfterReset = false;
      return;
    }
  }
  updatingAfterReset = false;
  frameCounter = (frameCounter + 1) % MAP_FRAME_COUNTER_PERIOD;
}

// ---- scroll command -----------------------------------------------------------------------------

void Game_Map::StartScroll(int32_t dx, int32_t dy, int32_t speed) {
  scrollDirectionX = dx <= 0 ? 4 : 6;
  scrollDirectionY = dy <= 0 ? 8 : 2;
  // Taken as double because the absolute value of INT32_MIN does not fit in int32; the remaining
  // distance is then capped.
  const double ax = std::fabs(static_cast<double>(dx));
  const double ay = std::fabs(static_cast<double>(dy));
  scrollRemainingX = static_cast<int32_t>(std::min<double>(ax, INT32_MAX));
  scrollRemainingY = static_cast<int32_t>(std::min<double>(ay, INT32_MAX));
  const double e = std::sqrt(ax * ax + ay * ay);
  scrollSpeedX = ScrollSpeedOf(ScrollBaseStep(speed, ax), ax, e);
  scrollSpeedY = ScrollSpeedOf(ScrollBaseStep(speed, ay), ay, e);
}

void Game_Map::UpdateScroll() {
  if (scrollRemainingX > 0) {
    // The last step is cut to what is left, so the scroll ends exactly on its distance.
    const int32_t step = std::min(scrollSpeedX, scrollRemainingX);
    if (scrollDirectionX == 4)
      ScrollLeft(step);
    else
      ScrollRight(step);
    scrollRemainingX = std::max(0, scrollRemainingX - scrollSpeedX);
  }
  if (scrollRemainingY > 0) {
    const int32_t step = std::min(scrollSpeedY, scrollRemainingY);
    if (scrollDirectionY == 2)
      ScrollDown(step);
    else
      ScrollUp(step);
    scrollRemainingY = std::max(0, scrollRemainingY - scrollSpeedY);
  }
}

// ---- shake --------------------------------------------------------------------------------------

void Game_Map::StartShake(int32_t a, int32_t b, int32_t slot, int32_t frames) {
  if (slot != 0 && slot != 1) return;
  const size_t axis = slot == 1 ? 0 : 1;  // slot 0 shakes vertically
  shakeAmplitude[axis] = PowerOfTwo(a);
  shakeSpeed[axis] = PowerOfTwo(b);
  // One extra count, because UpdateShake uses the last one to bring the phase back to the centre.
  shakeRemaining[axis] = frames < INT32_MAX ? frames + 1 : INT32_MAX;
  shakeDirection[axis] = 1;
}

// The phase is left alone: UpdateShake lets it swing on until it reaches or crosses the centre.
void Game_Map::StopShake() { shakeRemaining = {0, 0}; }

void Game_Map::UpdateShake() {
  const int64_t k = std::max(FramesPerTick, 1);
  for (size_t axis = 0; axis < 2; ++axis) {
    int64_t& phase = shakePhase[axis];
    if (shakeRemaining[axis] <= 0 && phase == 0) continue;
    // With speed 4, amplitude 8 and k = 1 this is 4 × 8 × 64 / 10 = 204; the bound is 1024, so the
    // swing turns on the sixth frame, at 1224.
    const __int128 d =
        static_cast<__int128>(shakeSpeed[axis]) * shakeAmplitude[axis] * shakeDirection[axis] * 64 / k / 10;
    const __int128 next = static_cast<__int128>(phase) + d;
    // The last swing stops at the centre.
    const bool sameSide = (phase > 0 && next > 0) || (phase < 0 && next < 0);
    phase = shakeRemaining[axis] > 1 || sameSide ? SaturateToInt64(next) : 0;
    const int64_t bound = static_cast<int64_t>(shakeAmplitude[axis]) * 128;
    if (phase > bound) shakeDirection[axis] = -1;
    if (phase < -bound) shakeDirection[axis] = 1;
    // StartShake adds one, so 99999 frames already give a count that is never lowered.
    if (shakeRemaining[axis] >= 1 && shakeRemaining[axis] < kEndlessShake) --shakeRemaining[axis];
  }
}

// ---- zoom ---------------------------------------------------------------------------------------

void Game_Map::UpdateZoom() {
  // Counted down before interpolating, so the first update already shows one step of movement.
  if (zoomRemaining > 0) {
    --zoomRemaining;
    if (zoomRemaining == 0) zoomStart = zoomTarget;
  }
  zoomX = Interpolate(zoomTargetX, zoomStartX, zoomRemaining, zoomDuration);
  zoomY = Interpolate(zoomTargetY, zoomStartY, zoomRemaining, zoomDuration);
  zoom = Interpolate(zoomTarget, zoomStart, zoomRemaining, zoomDuration);
}

void Game_Map::StartZoom(int32_t x, int32_t y, int32_t zoomPercent, int32_t frames) {
  // Read before any field changes, so a zoom that interrupts another continues from where that one
  // stands.
  const int32_t current = Interpolate(zoomTarget, zoomStart, zoomRemaining, zoomDuration);
  const int32_t currentX = Interpolate(zoomTargetX, zoomStartX, zoomRemaining, zoomDuration);
  const int32_t currentY = Interpolate(zoomTargetY, zoomStartY, zoomRemaining, zoomDuration);
  zoomStart = current;
  // At 100 percent the centre has no effect on the picture, so the new one applies at once;
  // otherwise it glides from the current centre.
  zoomStartX = current == 100 ? x : currentX;
  zoomStartY = current == 100 ? y : currentY;
  zoomTargetX = x;
  zoomTargetY = y;
  zoomTarget = zoomPercent;
  zoomDuration = zoomRemaining = frames;
}
