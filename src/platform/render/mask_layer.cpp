/*
 * Keeps one byte-per-pixel mask layer the size of the back screen, and a table of mask images that
 * are copied into it by handle. Images are decoded to luminance once, at load, so drawing one is a
 * clipped copy of bytes. The layer and the table have separate lifetimes: deleting either leaves
 * the other as it was. Whether masking is on is a flag in the draw state, apart from whether a
 * layer exists.
 */
#include <algorithm>

#include "platform/handle_table.h"
#include "platform/render/mask_layer_for_tests.h"
#include "platform/image/image_table.h"
#include "platform/kit_image.h"
#include "platform/render/draw_state.h"

namespace {
struct MaskImage {
  int width = 0, height = 0;
  std::vector<uint8_t> values;
};
HandleTable<MaskImage>& Masks() {
  static HandleTable<MaskImage> m;
  return m;
}
}  // namespace

int CreateMaskLayer() {
  const KitSurface& screen = KitBackScreen();
  KitMaskLayer& m = MaskLayer();
  // Dropped before the screen is checked, so a failed call also leaves no old layer behind.
  m = KitMaskLayer{};
  if (screen.Empty()) return -1;
  m.width = screen.width;
  m.height = screen.height;
  m.values.assign(static_cast<size_t>(m.width) * m.height, 0);
  DrawState().maskEnabled = true;
  return 0;
}

void DeleteMaskLayer() {
  MaskLayer() = KitMaskLayer{};
  DrawState().maskEnabled = false;
}

void FillMaskLayer(int value) {
  KitMaskLayer& m = MaskLayer();
  // Any nonzero value fills with 255, so 1 and 200 give the same layer.
  std::fill(m.values.begin(), m.values.end(), value ? 255 : 0);
}

void EnableMaskLayer(int on) { DrawState().maskEnabled = on != 0; }
bool KitMaskLayerExists() { return !MaskLayer().values.empty(); }
bool KitMaskLayerEnabled() { return DrawState().maskEnabled; }

int LoadMaskImage(const char* path) {
  std::vector<uint8_t> bytes;
  KitSurface s;
  if (!path || !ReadFileWithKitReader(path, &bytes) || !DecodeImage(bytes.data(), bytes.size(), &s)) return -1;
  MaskImage mi;
  mi.width = s.width;
  mi.height = s.height;
  mi.values = SurfaceLuminance(s);
  return Masks().Add(std::move(mi));
}

int GetMaskImageSize(int* w, int* h, int mask) {
  const MaskImage* mi = Masks().Find(mask);
  if (w) *w = mi ? mi->width : 0;
  if (h) *h = mi ? mi->height : 0;
  return mi ? 0 : -1;
}

int DrawIntoMaskLayer(int mask, int x, int y, int transMode) {
  const MaskImage* found = Masks().Find(mask);
  if (!found) return -1;
  KitMaskLayer& m = MaskLayer();
  const MaskImage& mi = *found;
  // Clipped in 64 bits, as x + width could overflow an int. With x = -3 and width 10 on a wide
  // layer, x0 = 0 and x1 = 7: seven values a row, read from source column 3.
  const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{x} + mi.width, m.width);
  const int64_t y1 = std::min<int64_t>(int64_t{y} + mi.height, m.height);
  for (int64_t ty = y0; ty < y1; ++ty) {
    const uint8_t* s = mi.values.data() + (ty - y) * mi.width + (x0 - x);
    uint8_t* d = m.values.data() + ty * m.width + x0;
    // In mode 1 a source value of 255 leaves the layer's value; other modes overwrite it.
    for (int64_t i = 0; i < x1 - x0; ++i)
      if (transMode != 1 || s[i] != 255) d[i] = s[i];
  }
  return 0;
}

int DeleteMaskImage(int mask) { return Masks().Erase(mask) ? 0 : -1; }
void DeleteAllMaskImages() { Masks().Clear(); }
void ResetMaskImages() { Masks() = HandleTable<MaskImage>{}; }
