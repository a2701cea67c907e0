// Pixel surfaces of the platform kit and the back screen.
//
// Pixels are 32-bit values 0xAARRGGBB held in uint32_t (so byte order in memory
// is B, G, R, A on little-endian machines), row-major, with a stride in pixels.
// Surfaces without alpha keep 0xFF in the alpha byte.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct KitSurface {
  int width = 0;
  int height = 0;
  int stride = 0;            // pixels per row in the underlying storage
  uint32_t* pixels = nullptr;  // first pixel; may point into a parent's storage (sub-images)
  bool hasAlpha = false;
  std::shared_ptr<std::vector<uint32_t>> storage;  // keeps the pixels alive

  uint32_t* Row(int y) { return pixels + static_cast<std::ptrdiff_t>(y) * stride; }
  const uint32_t* Row(int y) const { return pixels + static_cast<std::ptrdiff_t>(y) * stride; }
  bool Empty() const { return width <= 0 || height <= 0 || pixels == nullptr; }
};

// A fresh surface of w x h pixels filled with `fill`; an empty surface when the
// size is not positive or too large to allocate sensibly.
KitSurface MakeSurface(int w, int h, bool hasAlpha, uint32_t fill = 0xFF000000u);

// Handle numbers shared by every draw call.
constexpr int KIT_BACK_SCREEN = -2;
constexpr int KIT_FRONT_SCREEN = -4;

// The back screen: the target that PresentFrame shows. It keeps its pixels
// after presenting, since scripts capture it during the next update.
KitSurface& KitBackScreen();
void KitResizeBackScreen(int w, int h);

// Colours handed to draw calls: 0x00RRGGBB, each component clamped to 0..255.
uint32_t PackColor(int r, int g, int b);

// Writes a surface as PNG (alpha kept only when the surface has alpha).
// Returns false and fills `error` when the file cannot be written.
bool WriteSurfacePng(const KitSurface& s, const std::string& path, int compressionLevel, std::string* error);
