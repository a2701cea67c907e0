// Draw state shared by every draw call of the kit, and the screen mask layer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/surface.h"

struct KitDrawState {
  int blendMode = 0;     // 0, 1, 2, 3, 4, 10, 11 (others draw as 0)
  int blendParam = 255;  // 0..255
  int brightR = 255, brightG = 255, brightB = 255;  // clamped to 0..255
  int samplingMode = 0;  // 0 nearest neighbour, anything else bilinear
  bool maskEnabled = false;
};

KitDrawState& DrawState();

// The screen mask layer: one byte per pixel. 0 lets drawing through
// untouched, 255 blocks it, values between pass 255 - m of 255 (see
// render/blend.cpp). Present only between CreateMaskLayer and DeleteMaskLayer.
struct KitMaskLayer {
  int width = 0, height = 0;
  std::vector<uint8_t> values;
  bool Exists() const { return width > 0 && height > 0; }
};
KitMaskLayer& MaskLayer();

// Back to the state at start: back screen as target, blend (0, 255),
// brightness 255, nearest sampling, no mask layer, no images.
void ResetKitDrawing();
