// The panorama (a far background drawn first) and the fog (drawn over the
// whole map): one image each, repeated without seams, scrolling by its own
// speed and following the map scroll by a divisor. What they show lives in
// the screen record (GameScreen); these objects hold the loaded image and
// the scroll state and reload when the number or the name changes.
#pragma once

#include <cstdint>

class Game_Panorama {
 public:
  int32_t loadedNumber = -1;
  int32_t graphicId = -1;  // an id of the graphic cache
  int32_t width = 0, height = 0;
  // Eighths of a pixel: the image point shown at the screen's top-left.
  int32_t positionX = 0, positionY = 0;
  int32_t accumulatorX = 0, accumulatorY = 0;

  void Reset();
  // Loads the image of the screen record's panorama number.
  void LoadImage();
  // Loads the image named by the screen record's panorama file text.
  void ApplyChangedImage();
  void UpdateScroll();
  void Draw();
};

class Game_Fog {
 public:
  int32_t loadedNumber = -1;
  int32_t graphicId = -1;
  int32_t width = 0, height = 0;
  int32_t accumulatorX = 0, accumulatorY = 0;
  int32_t positionX = 0, positionY = 0;

  // Also sets the screen record's fog scroll divisor to 0.
  void Reset();
  void LoadImage();
  void ApplyChangedImage();
  void UpdateScroll();
  void Draw();
};
