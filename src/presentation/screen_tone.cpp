// Screen tone and flash: a tone change moves the whole screen's colour over a
// number of frames; a flash lays a fading colour over it.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "gamedata/startup_values.h"
#include "platform/kit_draw.h"
#include "presentation/game_screen.h"

namespace {

int16_t SaturateInt16(int64_t v) {
  return static_cast<int16_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// n frames run as n + 1 counter steps; the 16-bit counters never wrap.
int16_t FadeCounter(int frames) { return SaturateInt16(std::min<int64_t>(int64_t{frames} + 1, SCREEN_MAX_FADE_FRAMES)); }

int FrameStep() { return std::max(FramesPerTick, 1); }

uint32_t ClampedColour(int64_t r, int64_t g, int64_t b) {
  auto c = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, 255)); };
  return PackColor(c(r), c(g), c(b));
}

}  // namespace

void Game_Screen::StartToneChange(int r, int g, int b, int frames) {
  toneCounter = toneDuration = FadeCounter(frames);
  std::copy(tone, tone + 3, toneStart);
  toneTarget[0] = SaturateInt16(r);
  toneTarget[1] = SaturateInt16(g);
  toneTarget[2] = SaturateInt16(b);
}

void Game_Screen::StartFlash(int r, int g, int b, int frames) {
  flashCounter = flashDuration = FadeCounter(frames);
  flashColor[0] = SaturateInt16(int64_t{r} + 255);
  flashColor[1] = SaturateInt16(int64_t{g} + 255);
  flashColor[2] = SaturateInt16(int64_t{b} + 255);
}

void Game_Screen::UpdateTone() {
  const int k = FrameStep();
  if (toneCounter >= 0) {
    // A duration of 0 (a change of -1 frames) divides as by 1: the target comes at once.
    const int64_t duration = std::max<int64_t>(toneDuration, 1);
    for (int i = 0; i < 3; ++i)
      tone[i] = SaturateInt16(toneTarget[i] + toneCounter * (int64_t{toneStart[i]} - toneTarget[i]) / duration);
    toneCounter = toneCounter == 0 ? int16_t{-1} : static_cast<int16_t>(std::max(0, toneCounter - k));
  }
  if (flashCounter > 0) flashCounter = SaturateInt16(int64_t{flashCounter} - k);
  if (effectsOn == 1) {
    for (int32_t* counter : {&stage1ColorCounter, &stage1BlurCounter, &stage2ColorCounter, &stage2BlurCounter})
      *counter = std::max(0, *counter - 1);
  }
  screenCapturedThisFrame = 0;
  mapCapturedThisFrame = 0;
}

void Game_Screen::ApplyTone(int additive, int reset, int* out) {
  if (reset) {
    SetDrawBrightness(255, 255, 255);
    return;
  }
  if (!additive) {
    if (tone[0] > 0 && tone[1] > 0 && tone[2] > 0) return;
    int level[3];
    for (int i = 0; i < 3; ++i) level[i] = tone[i] <= 0 ? std::max(255 + tone[i], 0) : 255;
    SetDrawBrightness(level[0], level[1], level[2]);
    if (out) std::copy(level, level + 3, out);
    return;
  }
  // The additive blend stays set for the caller.
  SetDrawBlend(2, 255);
  SetDrawBrightness(255, 255, 255);
  if (tone[0] <= 0 && tone[1] <= 0 && tone[2] <= 0) return;
  DrawRectangle(0, 0, ScreenPixelWidth, ScreenPixelHeight, ClampedColour(tone[0], tone[1], tone[2]), 1);
}

void Game_Screen::DrawFlash() {
  if (flashCounter <= 0) return;
  const int64_t duration = std::max<int64_t>(flashDuration, 1);
  const int alpha = static_cast<int>(std::clamp<int64_t>(int64_t{flashCounter} * 255 / duration, 0, 255));
  SetDrawBlend(1, alpha);
  SetDrawBrightness(255, 255, 255);
  DrawRectangle(0, 0, ScreenPixelWidth, ScreenPixelHeight, ClampedColour(flashColor[0], flashColor[1], flashColor[2]),
                1);
  // What the frame draws after the flash (transition, text entry boxes) starts unblended.
  SetDrawBlend(0, 255);
}
