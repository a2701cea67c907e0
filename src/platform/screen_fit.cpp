/*
 * Scales by the tighter of the two axis ratios and halves the leftover space, an odd pixel going
 * right or below.
 */
#include "platform/screen_fit.h"

#include <algorithm>
#include <cmath>

ScreenFit FitScreenInOutput(int screenW, int screenH, int outputW, int outputH, bool keepAspect, bool wholeMultiples) {
  outputW = std::max(1, outputW);
  outputH = std::max(1, outputH);
  if (!keepAspect || screenW <= 0 || screenH <= 0) return {0, 0, outputW, outputH};
  double scale = std::min(static_cast<double>(outputW) / screenW, static_cast<double>(outputH) / screenH);
  // 320x200 in 1000x700 gives 3.125, floored to 3: 960x600 at (20, 50).
  if (wholeMultiples && scale >= 1.0) scale = std::floor(scale);
  const int w = std::clamp(static_cast<int>(screenW * scale), 1, outputW);
  const int h = std::clamp(static_cast<int>(screenH * scale), 1, outputH);
  return {(outputW - w) / 2, (outputH - h) / 2, w, h};
}
