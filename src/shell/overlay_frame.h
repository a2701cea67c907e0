// What the test-play overlays share: the frame as it was when they opened,
// kept in a work image and drawn again under every page, and their font.
#pragma once

class FrozenFrame {
 public:
  // Copies the current draw target; sets brightness 255 and the error font.
  FrozenFrame();
  // Deletes the work image and puts the game's default font size back.
  ~FrozenFrame();
  FrozenFrame(const FrozenFrame&) = delete;
  FrozenFrame& operator=(const FrozenFrame&) = delete;

  // The frozen frame, then a black box of `alpha` over the whole screen.
  void DrawDimmed(int alpha) const;

 private:
  int image_ = -1;
};

// A black box of `alpha` over the whole screen.
void DimScreen(int alpha);
