// The pixels of a kit image, row after row: for comparing what two draws or
// two decodings left in an image. Empty for a handle that holds no image.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kit_image.h"
#include "platform/surface.h"

inline std::vector<uint32_t> ImagePixels(int image) {
  std::vector<uint32_t> out;
  const KitSurface* s = FindImageSurface(image);
  if (!s) return out;
  for (int y = 0; y < s->height; ++y) out.insert(out.end(), s->Row(y), s->Row(y) + s->width);
  return out;
}
