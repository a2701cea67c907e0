// What the test-play overlays share: the frame as it was when they opened,
// kept in a work image and drawn again under every page, and their font.
#pragma once

#include "platform/owned_image.h"

class FrozenFrame {
 public:
  // Copies the current draw target; sets brightness 255 and the error font.
  FrozenFrame();
  // Puts the game's default font size back (the work image goes with the frame).
  ~FrozenFrame();
  FrozenFrame(const FrozenFrame&) = delete;
  FrozenFrame& operator=(const FrozenFrame&) = delete;

  // The frozen frame, then a black box of `alpha` over the whole screen.
  void DrawDimmed(int alpha) const;

 private:
  OwnedImage image_;
};

// A black box of `alpha` over the whole screen.
void DimScreen(int alpha);
