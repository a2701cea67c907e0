// Internal: the table behind image handles.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/surface.h"

// Decodes PNG, JPEG, TIFF or BMP (by content) into an image with alpha.
// False for anything it cannot read whole; sizes are checked before allocation.
bool DecodeImage(const uint8_t* data, size_t size, KitSurface* out);

// Whether the image data chunks of a PNG (its header read by libpng already)
// hold enough compressed bytes to inflate to the pixels its header claims,
// deflate making at most 1032 bytes of one. A header claiming a huge image
// over a few bytes is refused before its pixels are allocated.
bool PngDataCanFillImage(const uint8_t* data, size_t size);

// Turns a surface into one grey value per pixel (luminance, rounded).
std::vector<uint8_t> SurfaceLuminance(const KitSurface& s);
inline uint8_t Luminance(uint32_t p) {
  return static_cast<uint8_t>((((p >> 16) & 0xFFu) * 299 + ((p >> 8) & 0xFFu) * 587 + (p & 0xFFu) * 114 + 500) / 1000);
}

// Orders and clips (x1, y1)-(x2, y2) to a surface; false when nothing is left.
bool ClipRect(const KitSurface& s, int& x1, int& y1, int& x2, int& y2);

bool IsRenderTarget(int handle);
void ResetImageTable();
void ResetMaskImages();
void ResetSoftImages();
