// The picture Effect command: what each kind starts on one picture, how the
// running effects advance once per update, and what they add to a draw. All
// arithmetic on the effect state is done in 64 bits and saturated to int32,
// since the command values and a loaded save can hold any int32.
#include "presentation/picture_effects.h"
#include "presentation/picture_effects_for_tests.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "gamedata/startup_values.h"
#include "presentation/picture.h"
#include "platform/kit_movie.h"
#include "presentation/game_screen.h"
#include "presentation/picture_movie.h"
#include "presentation/int_clamp.h"

namespace {

// Packed colours: red in bits 16-23, green 8-15, blue 0-7, each 0 .. 200.
int32_t Component(int32_t packed, int channel) { return (packed >> (16 - 8 * channel)) & 0xFF; }
int32_t Pack(int32_t r, int32_t g, int32_t b) { return (r << 16) | (g << 8) | b; }
int32_t PackCommand(int32_t p1, int32_t p2, int32_t p3) {
  return Pack(PictureEffectComponent(p1), PictureEffectComponent(p2), PictureEffectComponent(p3));
}

// Effect state accessors, so the step reads like the state it changes.
struct Fx {
  Game_Picture& p;
  int32_t& operator[](int field) { return p.effect[static_cast<size_t>(field)]; }
  int32_t Value(int target, int start, int left, int total) {
    return PictureEffectValue((*this)[target], (*this)[start], (*this)[left], (*this)[total]);
  }
  void CountDown(int field) {
    if ((*this)[field] > 0) --(*this)[field];
  }
};

struct ConstFx {
  const Game_Picture& p;
  int32_t operator[](int field) const { return p.effect[static_cast<size_t>(field)]; }
  int32_t Value(int target, int start, int left, int total) const {
    return PictureEffectValue((*this)[target], (*this)[start], (*this)[left], (*this)[total]);
  }
};

const std::array<int32_t, PICTURE_EFFECT_FIELDS>& RestingEffects() {
  static const std::array<int32_t, PICTURE_EFFECT_FIELDS> rest = Game_Picture().effect;
  return rest;
}

// ---- starting an effect --------------------------------------------------------

void StartTintChange(Fx fx, int32_t p1, int32_t p2, int32_t p3, int32_t f) {
  const int32_t target = fx[PEFFECT_TINT_TARGET], start = fx[PEFFECT_TINT_START];
  int32_t now[3];
  for (int c = 0; c < 3; ++c)
    now[c] = std::clamp(PictureEffectValue(Component(target, c), Component(start, c), fx[PEFFECT_TINT_LEFT],
                                           fx[PEFFECT_TINT_TOTAL]),
                        0, 200);
  fx[PEFFECT_TINT_START] = Pack(now[0], now[1], now[2]);
  fx[PEFFECT_TINT_TARGET] = PackCommand(p1, p2, p3);
  fx[PEFFECT_TINT_TOTAL] = fx[PEFFECT_TINT_LEFT] = f;
}

// A pair of interpolated values with one length (offset move, shift, scale):
// the starts take the current values, the targets the command's.
void StartPair(Fx fx, int first, int32_t targetX, int32_t targetY, int32_t f) {
  const int xT = first, xS = first + 1, yT = first + 2, yS = first + 3, total = first + 4, left = first + 5;
  const int32_t x = fx.Value(xT, xS, left, total), y = fx.Value(yT, yS, left, total);
  fx[xS] = x;
  fx[yS] = y;
  fx[xT] = targetX;
  fx[yT] = targetY;
  fx[total] = fx[left] = f;
}

// One interpolated value (angle and opacity offsets): target, start, total, left.
void StartSingle(Fx fx, int first, int32_t target, int32_t f) {
  fx[first + 1] = fx.Value(first, first + 1, first + 3, first + 2);
  fx[first] = target;
  fx[first + 2] = fx[first + 3] = f;
}

void StartZoomAboutPoint(Fx fx, int32_t x, int32_t y, int32_t rate, int32_t f) {
  const int32_t now = fx.Value(PEFFECT_ZOOM_RATE_TARGET, PEFFECT_ZOOM_RATE_START, PEFFECT_ZOOM_LEFT, PEFFECT_ZOOM_TOTAL);
  // At rest the centre jumps to the new point; while zoomed it moves there.
  const bool resting = now == 100;
  const int32_t cx = resting ? x : fx.Value(PEFFECT_ZOOM_X_TARGET, PEFFECT_ZOOM_X_START, PEFFECT_ZOOM_LEFT, PEFFECT_ZOOM_TOTAL);
  const int32_t cy = resting ? y : fx.Value(PEFFECT_ZOOM_Y_TARGET, PEFFECT_ZOOM_Y_START, PEFFECT_ZOOM_LEFT, PEFFECT_ZOOM_TOTAL);
  fx[PEFFECT_ZOOM_RATE_START] = now;
  fx[PEFFECT_ZOOM_X_START] = cx;
  fx[PEFFECT_ZOOM_Y_START] = cy;
  fx[PEFFECT_ZOOM_X_TARGET] = x;
  fx[PEFFECT_ZOOM_Y_TARGET] = y;
  fx[PEFFECT_ZOOM_RATE_TARGET] = rate;
  fx[PEFFECT_ZOOM_TOTAL] = fx[PEFFECT_ZOOM_LEFT] = f;
}

void StartBlink(Fx fx, int32_t colour, int32_t f, int32_t mode) {
  fx[PEFFECT_BLINK_COLOUR] = colour;
  fx[PEFFECT_BLINK_PERIOD] = f;
  fx[PEFFECT_BLINK_PHASE] = 0;
  fx[PEFFECT_BLINK_MODE] = mode;
}

void StartAnimation(Fx fx, int32_t first, int32_t last, int32_t f, int32_t mode) {
  fx[PEFFECT_ANIM_FIRST] = first;
  fx[PEFFECT_ANIM_LAST] = last;
  fx[PEFFECT_ANIM_COUNTER] = fx[PEFFECT_ANIM_FRAMES] = f;
  fx[PEFFECT_ANIM_CURRENT] = first;
  fx[PEFFECT_ANIM_MODE] = mode;
}

// Kinds 18 to 20 tell the player and keep the movie fields, which the
// update applies again after a graphics reset.
void SetMovie(Game_Picture& p, int32_t kind, int32_t p1) {
  if (kind == PEFFECT_MOVIE_PLAY) {
    if (p1 <= 0) {
      PauseImageMovie(p.handle, 0);
    } else {
      SetImageMovieSpeed(p.handle, p1 * 0.01);
      PlayImageMovie(p.handle, 1, 0);
    }
    p.movieSpeed = p1 <= 0 ? 0 : p1;
    p.movieState = p1 <= 0 ? 0 : 1;
  } else if (kind == PEFFECT_MOVIE_SEEK) {
    SeekImageMovie(p.handle, p1);
    p.moviePosition = p1;
  } else {
    SetImageMovieVolume(PictureMovieKitVolume(p1, GameScreen.bgmVolumeCorrection), p.handle);
    p.movieVolume = p1;
  }
}

// ---- the step ------------------------------------------------------------------

void StepShake(Fx fx) {
  if (fx[PEFFECT_SHAKE_COUNT] <= 0) return;
  fx[PEFFECT_SHAKE_PHASE] = SaturateInt32(static_cast<int64_t>(fx[PEFFECT_SHAKE_PHASE]) - 1);
  if (fx[PEFFECT_SHAKE_PHASE] > 0) return;
  int32_t& count = fx[PEFFECT_SHAKE_COUNT];
  // An endless shake steps between two counts, so its direction still alternates.
  if (count >= PICTURE_ENDLESS_SHAKE)
    count = SaturateInt32(static_cast<int64_t>(count) + (count % 2 == 0 ? 1 : -1));
  else
    --count;
  fx[PEFFECT_SHAKE_PHASE] = SaturateInt32(2 * static_cast<int64_t>(fx[PEFFECT_SHAKE_HALF]));
}

void StepZoomAboutPoint(Fx fx) {
  if (fx[PEFFECT_ZOOM_LEFT] <= 0) return;
  if (--fx[PEFFECT_ZOOM_LEFT] <= 0) fx[PEFFECT_ZOOM_RATE_START] = fx[PEFFECT_ZOOM_RATE_TARGET];
}

void StepBlink(Fx fx) {
  const int64_t period = fx[PEFFECT_BLINK_PERIOD];
  const int32_t mode = fx[PEFFECT_BLINK_MODE];
  if (period <= 0 || (mode != 0 && mode != 1)) return;
  const int64_t cycle = mode == 0 ? 2 * period : period;
  fx[PEFFECT_BLINK_PHASE] = SaturateInt32((static_cast<int64_t>(fx[PEFFECT_BLINK_PHASE]) + 1) % cycle);
}

void StepPulse(Fx fx) {
  if (fx[PEFFECT_PULSE_HALF] <= 0) return;
  fx[PEFFECT_PULSE_PHASE] = SaturateInt32(static_cast<int64_t>(fx[PEFFECT_PULSE_PHASE]) - 1);
  if (fx[PEFFECT_PULSE_PHASE] <= -static_cast<int64_t>(fx[PEFFECT_PULSE_PAUSE]))
    fx[PEFFECT_PULSE_PHASE] = SaturateInt32(2 * static_cast<int64_t>(fx[PEFFECT_PULSE_HALF]));
}

void StepAnimation(Fx fx) {
  if (fx[PEFFECT_ANIM_FRAMES] <= 0) return;
  int32_t& counter = fx[PEFFECT_ANIM_COUNTER];
  counter = SaturateInt32(static_cast<int64_t>(counter) - 1);
  if (counter != 0) return;
  const int64_t first = fx[PEFFECT_ANIM_FIRST], last = fx[PEFFECT_ANIM_LAST];
  const int64_t step = (last - first) / std::max<int64_t>(1, std::llabs(last - first));
  int32_t& current = fx[PEFFECT_ANIM_CURRENT];
  int32_t& mode = fx[PEFFECT_ANIM_MODE];
  switch (mode) {
    case 0:
      if (current == last) {
        fx[PEFFECT_ANIM_FRAMES] = 0;
        return;
      }
      counter = fx[PEFFECT_ANIM_FRAMES];
      current = SaturateInt32(current + step);
      // Only the once-animation leaves its pattern behind.
      fx.p.patternTarget = current;
      return;
    case 1:
      counter = fx[PEFFECT_ANIM_FRAMES];
      current = current == last ? static_cast<int32_t>(first) : SaturateInt32(current + step);
      return;
    case 2:
      counter = fx[PEFFECT_ANIM_FRAMES];
      if (current == last) mode = -2;
      current = SaturateInt32(current == last ? current - step : current + step);
      return;
    case -2:
      counter = fx[PEFFECT_ANIM_FRAMES];
      if (current == first) mode = 2;
      current = SaturateInt32(current == first ? current + step : current - step);
      return;
    default: return;
  }
}

// A pass switch written only when it changes: most updates leave it as it
// is, and a store would dirty the record's cache line all the same.
void SetPass(bool& pass, bool on) {
  if (pass != on) pass = on;
}

// The shift and the scale: switched on by every step, off once they rest at
// their neutral targets.
void StepActivePair(Fx fx, int first, int32_t neutral, bool& active) {
  const int xT = first, xS = first + 1, yT = first + 2, yS = first + 3, left = first + 5;
  if (fx[left] > 0) {
    if (--fx[left] <= 0) {
      fx[xS] = fx[xT];
      fx[yS] = fx[yT];
    }
    SetPass(active, true);
    return;
  }
  SetPass(active, fx[xT] != neutral || fx[yT] != neutral);
}

void StepOffsets(Fx fx, bool& active) {
  for (int first : {static_cast<int>(PEFFECT_ANGLE_TARGET), static_cast<int>(PEFFECT_OPACITY_TARGET)}) {
    int32_t& left = fx[first + 3];
    if (left > 0 && --left <= 0) fx[first + 1] = fx[first];
  }
  SetPass(active, fx[PEFFECT_ANGLE_LEFT] > 0 || fx[PEFFECT_OPACITY_LEFT] > 0 || fx[PEFFECT_ANGLE_TARGET] != 0 ||
                      fx[PEFFECT_OPACITY_TARGET] != 0);
}

// The steps of the groups, each answering whether its group still has
// something to do, by the same test Idle applies to it.
bool StepCountDown(Fx fx, int left) {
  fx.CountDown(left);
  return fx[left] > 0;
}

bool StepShakeGroup(Fx fx) {
  StepShake(fx);
  return fx[PEFFECT_SHAKE_COUNT] > 0;
}

bool StepZoomGroup(Fx fx) {
  StepZoomAboutPoint(fx);
  return fx[PEFFECT_ZOOM_LEFT] > 0;
}

bool StepBlinkGroup(Fx fx) {
  StepBlink(fx);
  return fx[PEFFECT_BLINK_PERIOD] > 0 && (fx[PEFFECT_BLINK_MODE] == 0 || fx[PEFFECT_BLINK_MODE] == 1);
}

bool StepPulseGroup(Fx fx) {
  StepPulse(fx);
  return fx[PEFFECT_PULSE_HALF] > 0;
}

bool StepAnimationGroup(Fx fx) {
  StepAnimation(fx);
  return fx[PEFFECT_ANIM_FRAMES] > 0;
}

// Still running while counting, or while the pass is not yet switched the
// way the next step would switch it.
bool StepPairGroup(Fx fx, int first, int32_t neutral, bool& pass) {
  StepActivePair(fx, first, neutral, pass);
  return fx[first + 5] > 0 || pass != (fx[first] != neutral || fx[first + 2] != neutral);
}

bool StepOffsetsGroup(Fx fx, bool& pass) {
  // With both counts at 0 the step has just switched the pass from the targets.
  StepOffsets(fx, pass);
  return fx[PEFFECT_ANGLE_LEFT] > 0 || fx[PEFFECT_OPACITY_LEFT] > 0;
}

// Steps the groups in `groups` in the order of the whole step and answers
// those still running. One test per group, in a fixed order: pictures that
// run the same effects take the same branches, which the processor learns.
uint16_t StepGroups(Game_Picture& p, uint16_t groups) {
  const Fx fx{p};
  uint32_t running = 0;
  auto step = [&](uint16_t group, auto&& stepGroup) {
    if ((groups & group) != 0 && stepGroup()) running |= group;
  };
  step(PEFFECT_GROUP_FADE, [&] { return StepCountDown(fx, PEFFECT_FADE_LEFT); });
  step(PEFFECT_GROUP_FLASH, [&] { return StepCountDown(fx, PEFFECT_FLASH_LEFT); });
  step(PEFFECT_GROUP_TINT, [&] { return StepCountDown(fx, PEFFECT_TINT_LEFT); });
  step(PEFFECT_GROUP_OFFSET, [&] { return StepCountDown(fx, PEFFECT_OFFSET_LEFT); });
  step(PEFFECT_GROUP_SHAKE, [&] { return StepShakeGroup(fx); });
  step(PEFFECT_GROUP_ZOOM, [&] { return StepZoomGroup(fx); });
  step(PEFFECT_GROUP_BLINK, [&] { return StepBlinkGroup(fx); });
  step(PEFFECT_GROUP_PULSE, [&] { return StepPulseGroup(fx); });
  // The groups after the pulse run more rarely: one test passes them all by.
  if ((groups & ~(PEFFECT_GROUP_PULSE * 2 - 1)) == 0) return static_cast<uint16_t>(running);
  step(PEFFECT_GROUP_ANIMATION, [&] { return StepAnimationGroup(fx); });
  step(PEFFECT_GROUP_SHIFT, [&] { return StepPairGroup(fx, PEFFECT_SHIFT_X_TARGET, 0, p.effectPasses[PEFFECT_PASS_SHIFT]); });
  step(PEFFECT_GROUP_SCALE, [&] { return StepPairGroup(fx, PEFFECT_SCALE_X_TARGET, 100, p.effectPasses[PEFFECT_PASS_SCALE]); });
  step(PEFFECT_GROUP_ANGLE_OPACITY, [&] { return StepOffsetsGroup(fx, p.effectPasses[PEFFECT_PASS_OFFSETS]); });
  return static_cast<uint16_t>(running);
}

void Step(Game_Picture& p) { StepGroups(p, PICTURE_ALL_EFFECT_GROUPS); }

// Whether Step would leave the picture as it is: nothing counts down or
// swings, and with nothing counting each pass is on exactly when its targets
// are away from rest (StepActivePair, StepOffsets).
bool Idle(const Game_Picture& p) {
  const ConstFx fx{p};
  for (int counting : {PEFFECT_FADE_LEFT, PEFFECT_FLASH_LEFT, PEFFECT_TINT_LEFT, PEFFECT_OFFSET_LEFT, PEFFECT_SHAKE_COUNT,
                       PEFFECT_ZOOM_LEFT, PEFFECT_PULSE_HALF, PEFFECT_ANIM_FRAMES, PEFFECT_SHIFT_LEFT, PEFFECT_SCALE_LEFT,
                       PEFFECT_ANGLE_LEFT, PEFFECT_OPACITY_LEFT})
    if (fx[counting] > 0) return false;
  if (fx[PEFFECT_BLINK_PERIOD] > 0 && (fx[PEFFECT_BLINK_MODE] == 0 || fx[PEFFECT_BLINK_MODE] == 1)) return false;
  std::array<bool, 3> passes{};
  passes[PEFFECT_PASS_SCALE] = fx[PEFFECT_SCALE_X_TARGET] != 100 || fx[PEFFECT_SCALE_Y_TARGET] != 100;
  passes[PEFFECT_PASS_OFFSETS] = fx[PEFFECT_ANGLE_TARGET] != 0 || fx[PEFFECT_OPACITY_TARGET] != 0;
  passes[PEFFECT_PASS_SHIFT] = fx[PEFFECT_SHIFT_X_TARGET] != 0 || fx[PEFFECT_SHIFT_Y_TARGET] != 0;
  return p.effectPasses == passes;
}

// ---- contributions -------------------------------------------------------------

// Library units of a component c: (c - 100) x 2.55, worked with whole
// numbers first so the ends of the range give exactly -255 and 255.
double Units(int32_t c) { return (c - 100) * 255.0 / 100.0; }

// The colour fade, flash, tint change and blink, summed per channel.
void AddColours(ConstFx fx, PictureEffectContribution& out) {
  int32_t* sums[3] = {&out.colourR, &out.colourG, &out.colourB};
  const int64_t fadeLeft = fx[PEFFECT_FADE_LEFT], flashLeft = fx[PEFFECT_FLASH_LEFT];
  const int64_t fadeTotal = std::max<int64_t>(fadeLeft, fx[PEFFECT_FADE_TOTAL]);
  // A flash of one frame has no middle: it shows at full strength for that frame.
  const int64_t half = fx[PEFFECT_FLASH_TOTAL] / 2;
  const double flashK = half == 0 ? 1.0 : static_cast<double>(half - std::llabs(flashLeft - half)) / static_cast<double>(half);
  const int64_t period = fx[PEFFECT_BLINK_PERIOD], phase = fx[PEFFECT_BLINK_PHASE], mode = fx[PEFFECT_BLINK_MODE];
  const bool blinking = period >= 1 && (mode == 0 || mode == 1);
  const double blinkK = !blinking ? 0.0 : static_cast<double>(mode == 0 ? std::llabs(phase - period) : period - phase);
  for (int c = 0; c < 3; ++c) {
    double eff = 0.0;
    if (fadeLeft >= 1)
      eff = std::trunc(Units(Component(fx[PEFFECT_FADE_COLOUR], c)) * 2 *
                       static_cast<double>(fadeLeft) / static_cast<double>(fadeTotal));
    if (flashLeft >= 1) eff = std::trunc(Units(Component(fx[PEFFECT_FLASH_COLOUR], c)) * flashK + eff);
    const int32_t tint = PictureEffectValue(Component(fx[PEFFECT_TINT_TARGET], c), Component(fx[PEFFECT_TINT_START], c),
                                            fx[PEFFECT_TINT_LEFT], fx[PEFFECT_TINT_TOTAL]);
    eff = std::trunc(Units(tint) * 2 + eff);
    if (blinking)
      eff = std::trunc(Units(Component(fx[PEFFECT_BLINK_COLOUR], c)) * 2 * blinkK /
                           static_cast<double>(period) + eff);
    *sums[c] = PictureTrunc(eff);
  }
}

int64_t ShakeOffset(int64_t amplitude, int64_t phase, int64_t half, int64_t dir) {
  if (phase < half) return phase * amplitude / half * dir;
  return (amplitude - amplitude * (phase - half) / half) * dir;
}

void AddOffset(ConstFx fx, PictureEffectContribution& out) {
  out.offsetX = fx.Value(PEFFECT_OFFSET_X_TARGET, PEFFECT_OFFSET_X_START, PEFFECT_OFFSET_LEFT, PEFFECT_OFFSET_TOTAL);
  out.offsetY = fx.Value(PEFFECT_OFFSET_Y_TARGET, PEFFECT_OFFSET_Y_START, PEFFECT_OFFSET_LEFT, PEFFECT_OFFSET_TOTAL);
  const int64_t count = fx[PEFFECT_SHAKE_COUNT];
  if (count <= 0) return;
  const int64_t dir = count % 2 == 1 ? 1 : -1, half = std::max<int64_t>(1, fx[PEFFECT_SHAKE_HALF]);
  const int64_t phase = fx[PEFFECT_SHAKE_PHASE];
  out.offsetX += static_cast<double>(ShakeOffset(fx[PEFFECT_SHAKE_X], phase, half, dir));
  out.offsetY += static_cast<double>(ShakeOffset(fx[PEFFECT_SHAKE_Y], phase, half, dir));
}

void AddZoomAboutPoint(ConstFx fx, PictureEffectContribution& out) {
  if (fx[PEFFECT_ZOOM_RATE_TARGET] == 100 && fx[PEFFECT_ZOOM_RATE_START] == 100) return;
  // PictureEffectValue gives the targets once the left count is 0.
  out.zoomCentreX = fx.Value(PEFFECT_ZOOM_X_TARGET, PEFFECT_ZOOM_X_START, PEFFECT_ZOOM_LEFT, PEFFECT_ZOOM_TOTAL);
  out.zoomCentreY = fx.Value(PEFFECT_ZOOM_Y_TARGET, PEFFECT_ZOOM_Y_START, PEFFECT_ZOOM_LEFT, PEFFECT_ZOOM_TOTAL);
  out.zoomRate = fx.Value(PEFFECT_ZOOM_RATE_TARGET, PEFFECT_ZOOM_RATE_START, PEFFECT_ZOOM_LEFT, PEFFECT_ZOOM_TOTAL);
}

void AddPulse(ConstFx fx, PictureEffectContribution& out) {
  const int64_t half = fx[PEFFECT_PULSE_HALF], phase = fx[PEFFECT_PULSE_PHASE];
  if (half == 0 || phase < 0) return;
  const int64_t k = half - std::llabs(phase - half);
  out.pulseActive = true;
  out.pulseX = static_cast<double>(fx[PEFFECT_PULSE_X] * k / half);
  out.pulseY = static_cast<double>(fx[PEFFECT_PULSE_Y] * k / half);
}

}  // namespace

int32_t PictureEffectValue(int32_t target, int32_t start, int32_t left, int32_t total) {
  const int64_t t = std::max<int64_t>(1, total);
  const int64_t l = std::clamp<int64_t>(left, 0, t);
  return SaturateInt32(target - (static_cast<int64_t>(target) - start) * l / t);
}

int32_t PictureEffectComponent(int32_t p) { return static_cast<int32_t>(std::clamp<int64_t>(p / 2 + 100, 0, 200)); }

void Game_Picture::StepEffect(int32_t kind, int32_t p1, int32_t p2, int32_t p3, int32_t frames) {
  const int32_t f = frames >= 2 ? frames / std::max(FramesPerTick, 1) : frames;
  effectsIdle = false;
  effectsRunning = PICTURE_ALL_EFFECT_GROUPS;
  Fx fx{*this};
  switch (kind) {
    case PEFFECT_COLOUR_FADE:
      fx[PEFFECT_FADE_COLOUR] = PackCommand(p1, p2, p3);
      fx[PEFFECT_FADE_TOTAL] = fx[PEFFECT_FADE_LEFT] = f;
      break;
    case PEFFECT_TINT_CHANGE: StartTintChange(fx, p1, p2, p3, f); break;
    case PEFFECT_OFFSET_MOVE: StartPair(fx, PEFFECT_OFFSET_X_TARGET, p1, p2, f); break;
    case PEFFECT_SHAKE:
      fx[PEFFECT_SHAKE_X] = p1;
      fx[PEFFECT_SHAKE_Y] = p2;
      fx[PEFFECT_SHAKE_COUNT] = p3;
      fx[PEFFECT_SHAKE_HALF] = std::max(1, f);
      fx[PEFFECT_SHAKE_PHASE] = SaturateInt32(2 * static_cast<int64_t>(fx[PEFFECT_SHAKE_HALF]));
      break;
    case PEFFECT_ZOOM_ABOUT_POINT: StartZoomAboutPoint(fx, p1, p2, p3, f); break;
    case PEFFECT_BLINK_TRIANGLE: StartBlink(fx, PackCommand(p1, p2, p3), f, 0); break;
    case PEFFECT_BLINK_SAWTOOTH: StartBlink(fx, PackCommand(p1, p2, p3), f, 1); break;
    case PEFFECT_ZOOM_PULSE:
      fx[PEFFECT_PULSE_X] = p1;
      fx[PEFFECT_PULSE_Y] = p2;
      fx[PEFFECT_PULSE_PAUSE] = p3;
      fx[PEFFECT_PULSE_HALF] = f;
      fx[PEFFECT_PULSE_PHASE] = SaturateInt32(2 * static_cast<int64_t>(f));
      break;
    case PEFFECT_ANIMATE_ONCE:
    case PEFFECT_ANIMATE_LOOP:
    case PEFFECT_ANIMATE_BACK_AND_FORTH: StartAnimation(fx, p1, p2, f, kind - PEFFECT_ANIMATE_ONCE); break;
    case PEFFECT_LOCAL_SHIFT: StartPair(fx, PEFFECT_SHIFT_X_TARGET, p1, p2, f); break;
    case PEFFECT_SCALE: StartPair(fx, PEFFECT_SCALE_X_TARGET, p1, p2, f); break;
    case PEFFECT_ANGLE_OFFSET: StartSingle(fx, PEFFECT_ANGLE_TARGET, p1, f); break;
    case PEFFECT_OPACITY_OFFSET: StartSingle(fx, PEFFECT_OPACITY_TARGET, p1, f); break;
    case PEFFECT_COLOUR_FLASH:
      fx[PEFFECT_FLASH_COLOUR] = PackCommand(p1, p2, p3);
      fx[PEFFECT_FLASH_TOTAL] = fx[PEFFECT_FLASH_LEFT] = f;
      break;
    case PEFFECT_MOVIE_PLAY:
    case PEFFECT_MOVIE_SEEK:
    case PEFFECT_MOVIE_VOLUME: SetMovie(*this, kind, p1); break;
    case PEFFECT_FILTER_HUE_RELATIVE:
    case PEFFECT_FILTER_HUE_ABSOLUTE:
    case PEFFECT_FILTER_BLUR:
    case PEFFECT_FILTER_INVERT:
    case PEFFECT_FILTER_LEVELS: AddPictureFilterRow(*this, {kind - PEFFECT_FILTER_HUE_RELATIVE, p1, p2, p3, f}); break;
    case PEFFECT_RESET:
      effect = RestingEffects();
      effectPasses = {false, false, false};
      break;
    case PEFFECT_REMOVE_FILTERS: RemovePictureFilters(*this); break;
    default: break;
  }
}

uint16_t StepPictureEffectGroups(Game_Picture& p, uint16_t groups) { return StepGroups(p, groups); }

void StepPictureEffects(Game_Picture& p) { Step(p); }

bool PictureEffectsIdle(const Game_Picture& p) { return Idle(p); }

PictureEffectContribution Game_Picture::EffectContributions() const {
  const ConstFx fx{*this};
  PictureEffectContribution out;
  AddColours(fx, out);
  AddOffset(fx, out);
  AddZoomAboutPoint(fx, out);
  if (effectPasses[PEFFECT_PASS_SCALE]) {
    out.scaleActive = true;
    out.scaleX = fx.Value(PEFFECT_SCALE_X_TARGET, PEFFECT_SCALE_X_START, PEFFECT_SCALE_LEFT, PEFFECT_SCALE_TOTAL);
    out.scaleY = fx.Value(PEFFECT_SCALE_Y_TARGET, PEFFECT_SCALE_Y_START, PEFFECT_SCALE_LEFT, PEFFECT_SCALE_TOTAL);
  }
  AddPulse(fx, out);
  if (effectPasses[PEFFECT_PASS_OFFSETS]) {
    out.angleOpacityActive = true;
    out.angleOffset = fx.Value(PEFFECT_ANGLE_TARGET, PEFFECT_ANGLE_START, PEFFECT_ANGLE_LEFT, PEFFECT_ANGLE_TOTAL);
    out.opacityOffset =
        fx.Value(PEFFECT_OPACITY_TARGET, PEFFECT_OPACITY_START, PEFFECT_OPACITY_LEFT, PEFFECT_OPACITY_TOTAL);
  }
  if (effectPasses[PEFFECT_PASS_SHIFT]) {
    out.shiftActive = true;
    out.shiftX = fx.Value(PEFFECT_SHIFT_X_TARGET, PEFFECT_SHIFT_X_START, PEFFECT_SHIFT_LEFT, PEFFECT_SHIFT_TOTAL);
    out.shiftY = fx.Value(PEFFECT_SHIFT_Y_TARGET, PEFFECT_SHIFT_Y_START, PEFFECT_SHIFT_LEFT, PEFFECT_SHIFT_TOTAL);
  }
  if (fx[PEFFECT_ANIM_FRAMES] > 0) {
    out.animationActive = true;
    out.animationPattern = fx[PEFFECT_ANIM_CURRENT];
  }
  return out;
}
