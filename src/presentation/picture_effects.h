// The fields of a picture's effect state by name (indexes into
// Game_Picture::effect, group by group as the Effect command kinds write
// them), the three passes the drawing runs, and the once-per-update step.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "presentation/picture.h"

enum PictureEffectField : int {
  PEFFECT_FADE_COLOUR = PEFFECT_KIND0,
  PEFFECT_FADE_TOTAL,
  PEFFECT_FADE_LEFT,
  PEFFECT_FLASH_COLOUR = PEFFECT_KIND17,
  PEFFECT_FLASH_TOTAL,
  PEFFECT_FLASH_LEFT,
  PEFFECT_TINT_TARGET = PEFFECT_KIND1,
  PEFFECT_TINT_START,
  PEFFECT_TINT_TOTAL,
  PEFFECT_TINT_LEFT,
  PEFFECT_OFFSET_X_TARGET = PEFFECT_KIND2,
  PEFFECT_OFFSET_X_START,
  PEFFECT_OFFSET_Y_TARGET,
  PEFFECT_OFFSET_Y_START,
  PEFFECT_OFFSET_TOTAL,
  PEFFECT_OFFSET_LEFT,
  PEFFECT_SHAKE_X = PEFFECT_KIND3,
  PEFFECT_SHAKE_Y,
  PEFFECT_SHAKE_COUNT,  // swings left; PICTURE_ENDLESS_SHAKE or more never ends
  PEFFECT_SHAKE_HALF,
  PEFFECT_SHAKE_PHASE,
  PEFFECT_ZOOM_X_TARGET = PEFFECT_KIND4,  // the centre of the zoom about a point
  PEFFECT_ZOOM_X_START,
  PEFFECT_ZOOM_Y_TARGET,
  PEFFECT_ZOOM_Y_START,
  PEFFECT_ZOOM_RATE_TARGET,
  PEFFECT_ZOOM_RATE_START,
  PEFFECT_ZOOM_TOTAL,
  PEFFECT_ZOOM_LEFT,
  PEFFECT_BLINK_COLOUR = PEFFECT_KIND5,
  PEFFECT_BLINK_PERIOD,
  PEFFECT_BLINK_PHASE,
  PEFFECT_BLINK_MODE,  // 0 triangle, 1 sawtooth
  PEFFECT_PULSE_X = PEFFECT_KIND7,
  PEFFECT_PULSE_Y,
  PEFFECT_PULSE_PHASE,
  PEFFECT_PULSE_HALF,
  PEFFECT_PULSE_PAUSE,
  PEFFECT_ANIM_FIRST = PEFFECT_KIND10,
  PEFFECT_ANIM_LAST,
  PEFFECT_ANIM_COUNTER,
  PEFFECT_ANIM_FRAMES,
  PEFFECT_ANIM_MODE,  // 0 once, 1 loop, 2 toward the last, -2 back toward the first
  PEFFECT_ANIM_CURRENT,
  PEFFECT_SHIFT_X_TARGET = PEFFECT_KIND11,
  PEFFECT_SHIFT_X_START,
  PEFFECT_SHIFT_Y_TARGET,
  PEFFECT_SHIFT_Y_START,
  PEFFECT_SHIFT_TOTAL,
  PEFFECT_SHIFT_LEFT,
  PEFFECT_SCALE_X_TARGET = PEFFECT_KIND12,
  PEFFECT_SCALE_X_START,
  PEFFECT_SCALE_Y_TARGET,
  PEFFECT_SCALE_Y_START,
  PEFFECT_SCALE_TOTAL,
  PEFFECT_SCALE_LEFT,
  PEFFECT_ANGLE_TARGET = PEFFECT_KIND13,
  PEFFECT_ANGLE_START,
  PEFFECT_ANGLE_TOTAL,
  PEFFECT_ANGLE_LEFT,
  PEFFECT_OPACITY_TARGET = PEFFECT_KIND14,
  PEFFECT_OPACITY_START,
  PEFFECT_OPACITY_TOTAL,
  PEFFECT_OPACITY_LEFT,
};

// Game_Picture::effectPasses: which passes of the drawing the step switched on.
enum PictureEffectPass : int {
  PEFFECT_PASS_SCALE = 0,
  PEFFECT_PASS_OFFSETS = 1,  // the angle and opacity offsets
  PEFFECT_PASS_SHIFT = 2,
};

// A shake of this many swings or more swings for ever.
constexpr int32_t PICTURE_ENDLESS_SHAKE = 100000;

// The Effect command kinds a picture takes (Game_Picture::StepEffect).
enum PictureEffectKind : int32_t {
  PEFFECT_COLOUR_FADE = 0,
  PEFFECT_TINT_CHANGE = 1,
  PEFFECT_OFFSET_MOVE = 2,
  PEFFECT_SHAKE = 3,
  PEFFECT_ZOOM_ABOUT_POINT = 4,
  PEFFECT_BLINK_TRIANGLE = 5,
  PEFFECT_BLINK_SAWTOOTH = 6,
  PEFFECT_ZOOM_PULSE = 7,
  PEFFECT_ANIMATE_ONCE = 8,
  PEFFECT_ANIMATE_LOOP = 9,
  PEFFECT_ANIMATE_BACK_AND_FORTH = 10,
  PEFFECT_LOCAL_SHIFT = 11,
  PEFFECT_SCALE = 12,
  PEFFECT_ANGLE_OFFSET = 13,
  PEFFECT_OPACITY_OFFSET = 14,
  PEFFECT_COLOUR_FLASH = 17,
  PEFFECT_MOVIE_PLAY = 18,
  PEFFECT_MOVIE_SEEK = 19,
  PEFFECT_MOVIE_VOLUME = 20,
  PEFFECT_FILTER_HUE_RELATIVE = 21,
  PEFFECT_FILTER_HUE_ABSOLUTE = 22,
  PEFFECT_FILTER_BLUR = 23,
  PEFFECT_FILTER_INVERT = 24,
  PEFFECT_RESET = 25,
  PEFFECT_FILTER_LEVELS = 26,
  PEFFECT_REMOVE_FILTERS = 27,
};

// Filter row kinds (the first value of a filter row).
enum PictureFilterKind : int32_t {
  PFILTER_HUE_RELATIVE = 0,
  PFILTER_HUE_ABSOLUTE = 1,
  PFILTER_BLUR = 2,
  PFILTER_INVERT = 3,
  PFILTER_NONE = 4,
  PFILTER_LEVELS = 5,
};

// Steps the groups in `groups` (PictureEffectGroupBit) in the order of the
// whole step and answers those still running.
uint16_t StepPictureEffectGroups(Game_Picture& picture, uint16_t groups);

// The groups the update steps in place: the four countdowns, the shake and
// the pulse. Shake and pulse run endlessly, so they are what keeps a busy
// picture busy frame after frame; the rest are stepped out of line.
constexpr uint16_t PICTURE_INLINE_EFFECT_GROUPS = PEFFECT_GROUP_FADE | PEFFECT_GROUP_FLASH | PEFFECT_GROUP_TINT |
                                                  PEFFECT_GROUP_OFFSET | PEFFECT_GROUP_SHAKE | PEFFECT_GROUP_PULSE;

// The in-place steps of those groups. Each does what its group's step in
// StepPictureEffectGroups does, with the 64-bit saturation worked out for
// the values each field can hold at that point, so a frame that changes
// nothing but a count costs a decrement and a compare.
namespace picture_effect_step {

using Fields = std::array<int32_t, PICTURE_EFFECT_FIELDS>;

// One less, resting at the lowest int32 (a damaged save may hold it).
inline int32_t Decremented(int32_t v) { return v == INT32_MIN ? v : v - 1; }
// Twice a positive value, saturated.
inline int32_t Doubled(int32_t positive) { return positive > INT32_MAX / 2 ? INT32_MAX : 2 * positive; }

// A countdown runs while its count is above 0.
inline uint16_t CountDown(Fields& e, int left, uint16_t group) {
  int32_t& count = e[static_cast<size_t>(left)];
  if (count > 0) --count;
  return count > 0 ? group : 0;
}

// A swing ends: the next starts, the count stepping down, or for an endless
// shake between two counts so that the direction still alternates.
inline void EndShakeSwing(Fields& e) {
  int32_t& count = e[PEFFECT_SHAKE_COUNT];
  // count > 0 here: the step below cannot overflow, and INT32_MAX, odd, steps down.
  if (count >= PICTURE_ENDLESS_SHAKE)
    count += count % 2 == 0 ? 1 : -1;
  else
    --count;
  // The half of a damaged save may be 0 or below.
  e[PEFFECT_SHAKE_PHASE] =
      static_cast<int32_t>(std::clamp<int64_t>(2 * static_cast<int64_t>(e[PEFFECT_SHAKE_HALF]), INT32_MIN, INT32_MAX));
}

inline uint16_t Shake(Fields& e) {
  if (e[PEFFECT_SHAKE_COUNT] <= 0) return 0;
  int32_t& phase = e[PEFFECT_SHAKE_PHASE];
  // Above 1 the swing goes on; from 1 down it ends with this step.
  if (phase > 1) [[likely]] {
    --phase;
    return PEFFECT_GROUP_SHAKE;
  }
  phase = Decremented(phase);
  EndShakeSwing(e);
  return e[PEFFECT_SHAKE_COUNT] > 0 ? PEFFECT_GROUP_SHAKE : 0;
}

inline uint16_t Pulse(Fields& e) {
  const int32_t half = e[PEFFECT_PULSE_HALF];
  if (half <= 0) return 0;
  int32_t& phase = e[PEFFECT_PULSE_PHASE];
  // The pause ends where the phase would pass -pause. Worked in 64 bits, the
  // step needs no saturation: a phase still above -pause fits an int32, and
  // one that would fall below the lowest int32 is past -pause in any case.
  const int64_t next = static_cast<int64_t>(phase) - 1;
  phase = next > -static_cast<int64_t>(e[PEFFECT_PULSE_PAUSE]) ? static_cast<int32_t>(next) : Doubled(half);
  return PEFFECT_GROUP_PULSE;
}

// The groups of `groups` still running after one step; the in-place ones
// here, the others out of line.
[[gnu::always_inline]] inline uint16_t StepGroups(Game_Picture& p, uint16_t groups) {
  Fields& e = p.effect;
  // The fade, the shake and the pulse live in the update's own cache line.
  // The step of one at rest changes nothing and answers 0 (a group outside
  // `groups` rests), so they are stepped without testing their bits.
  uint16_t running = CountDown(e, PEFFECT_FADE_LEFT, PEFFECT_GROUP_FADE) | Shake(e) | Pulse(e);
  if ((groups & (PEFFECT_GROUP_FLASH | PEFFECT_GROUP_TINT | PEFFECT_GROUP_OFFSET)) != 0) {
    if ((groups & PEFFECT_GROUP_FLASH) != 0) running |= CountDown(e, PEFFECT_FLASH_LEFT, PEFFECT_GROUP_FLASH);
    if ((groups & PEFFECT_GROUP_TINT) != 0) running |= CountDown(e, PEFFECT_TINT_LEFT, PEFFECT_GROUP_TINT);
    if ((groups & PEFFECT_GROUP_OFFSET) != 0) running |= CountDown(e, PEFFECT_OFFSET_LEFT, PEFFECT_GROUP_OFFSET);
  }
  const uint16_t outOfLine = groups & static_cast<uint16_t>(~PICTURE_INLINE_EFFECT_GROUPS);
  if (outOfLine != 0) running |= StepPictureEffectGroups(p, outOfLine);
  return running;
}

}  // namespace picture_effect_step

// The running effects advance by one update (the picture's update calls it
// after its delayed commands and text reveal). A picture whose effects are
// idle (Game_Picture::effectsIdle) is left as it is: most pictures run no
// effect, and the step would read every effect field of each of them. Inline,
// since the update of every busy picture runs it each frame.
[[gnu::always_inline]] inline void AdvancePictureEffects(Game_Picture& p) {
  if (p.effectsIdle) return;
  // A group at rest stays at rest until something writes the effect state
  // again, and that marks every group: only the running ones are stepped,
  // so a picture with one effect reads that effect's fields alone. No group
  // marked while not idle means the state was written without marking: all.
  const uint16_t groups = p.effectsRunning != 0 ? p.effectsRunning : PICTURE_ALL_EFFECT_GROUPS;
  const uint16_t running = picture_effect_step::StepGroups(p, groups);
  // Written only when they change, as the pass switches are.
  if (running != p.effectsRunning) p.effectsRunning = running;
  if (running == 0) p.effectsIdle = true;
}

// The current value of an interpolated effect value: start at `left` =
// `total`, target at 0. The left count is held within 0 .. total, so a
// damaged save cannot make a value run past its ends.
int32_t PictureEffectValue(int32_t target, int32_t start, int32_t left, int32_t total);
// A command colour value as a packed colour component: p / 2 + 100 in 0 .. 200.
int32_t PictureEffectComponent(int32_t p);

// Effect kinds 21 to 24 and 26: the row is kept and applied (not to a string,
// shape or movie picture).
void AddPictureFilterRow(Game_Picture& picture, std::vector<int32_t> row);
// Effect kind 27: the filter copy and every filter row go.
void RemovePictureFilters(Game_Picture& picture);
