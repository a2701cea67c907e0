// Where the game screen lands in a window's drawable pixels.
#pragma once

struct ScreenFit {
  int x = 0, y = 0, w = 1, h = 1;
};

// A screenW x screenH picture in an outputW x outputH drawable. Without
// keepAspect it fills the drawable. With it, the picture keeps its aspect
// ratio and is centred between black bars; `wholeMultiples` scales it by the
// largest whole multiple that fits (sharp pixels all of one size), and by the
// largest fraction only when not even one multiple fits.
ScreenFit FitScreenInOutput(int screenW, int screenH, int outputW, int outputH, bool keepAspect, bool wholeMultiples);
