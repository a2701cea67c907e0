// Pictures the program draws itself: shapes named by a keyword, colour
// gradients, and 3 x 3 frames whose nine cells are laid around and inside a
// rectangle of any size. Also the kept sub-images of cut pictures.
#include <algorithm>
#include <map>
#include <tuple>

#include "gamedata/startup_values.h"
#include "platform/int32_range.h"
#include "platform/kit_draw.h"
#include "platform/kit_image.h"
#include "platform/surface.h"
#include "presentation/picture.h"
#include "presentation/picture_geometry.h"

namespace {

// One cut sub-image per pattern and rectangle, made on first use: a cut
// picture drawn every frame would otherwise use up the kit's handles, which
// are never reused. Handles are never reused either, so a key never meets a
// different image; the table is emptied whole when it grows large.
using CutKey = std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t>;
std::map<CutKey, int32_t> g_cutImages;
constexpr size_t kMaxCutImages = 512;

// Gradient colour digits: each 0..9 times 29, at most 255.
int DigitColour(int64_t n, int64_t modulus) {
  const int64_t digit = (n % modulus) / (modulus / 10);
  return static_cast<int>(std::clamp<int64_t>(digit * 29, 0, 255));
}

struct Rgb {
  int r, g, b;
};

void GradientColours(int32_t parameter, Rgb* first, Rgb* second) {
  const int64_t n = parameter;
  *first = {DigitColour(n, 1000000), DigitColour(n, 100000), DigitColour(n, 10000)};
  *second = {DigitColour(n, 1000), DigitColour(n, 100), DigitColour(n, 10)};
}

int BlendStep(int from, int to, int64_t i, int64_t k) { return static_cast<int>(from - i * (from - to) / k); }

// Strips of one game pixel from the near edge on; strips outside the draw
// target are skipped (they would draw nothing).
void DrawGradient(bool horizontal, int64_t l, int64_t t, int64_t r, int64_t b, int64_t S, int32_t parameter) {
  Rgb c1, c2;
  GradientColours(parameter, &c1, &c2);
  const int64_t k = horizontal ? std::abs(r - l) / S : std::abs(b - t) / S;
  const int64_t limit = horizontal ? ScreenPixelWidth : ScreenPixelHeight;
  const int64_t origin = horizontal ? l : t;
  const int64_t first = std::clamp<int64_t>(origin < 0 ? (-origin) / S - 1 : 0, 0, k);
  for (int64_t i = first; i < k; ++i) {
    const int64_t p = origin + i * S;
    if (p >= limit) break;
    if (p + S <= 0) continue;
    const uint32_t colour = PackColor(BlendStep(c1.r, c2.r, i, k), BlendStep(c1.g, c2.g, i, k), BlendStep(c1.b, c2.b, i, k));
    if (horizontal)
      DrawRectangle(SaturateInt32(p), SaturateInt32(t), SaturateInt32(p + S), SaturateInt32(b), colour, 1);
    else
      DrawRectangle(SaturateInt32(l), SaturateInt32(p), SaturateInt32(r), SaturateInt32(p + S), colour, 1);
  }
  const uint32_t last = PackColor(c2.r, c2.g, c2.b);
  if (horizontal)
    DrawRectangle(SaturateInt32(l + k * S), SaturateInt32(t), SaturateInt32(r), SaturateInt32(b), last, 1);
  else
    DrawRectangle(SaturateInt32(l), SaturateInt32(t + k * S), SaturateInt32(r), SaturateInt32(b), last, 1);
}

// The midpoint of two drawing coordinates, summed in 64 bits: far out both
// may lie near the end of the int32 range.
int Midpoint(int a, int b) { return static_cast<int>((int64_t{a} + b) / 2); }

void DrawTriangle(int32_t direction, int l, int t, int r, int b, uint32_t white, int fill) {
  switch (direction) {
    case 1: DrawTriangleShape(l, t, r, t, Midpoint(l, r), b, white, fill); break;
    case 2: DrawTriangleShape(r, t, r, b, l, Midpoint(t, b), white, fill); break;
    case 3: DrawTriangleShape(l, t, l, b, r, Midpoint(t, b), white, fill); break;
    case 4: DrawTriangleShape(l, b, r, b, Midpoint(l, r), t, white, fill); break;
    default: break;
  }
}

void DrawShape(const Game_Picture& p, int64_t left, int64_t top, int64_t right, int64_t bottom, int64_t S) {
  const int64_t l64 = left * S, t64 = top * S, r64 = right * S, b64 = bottom * S;
  const int l = SaturateInt32(l64), t = SaturateInt32(t64), r = SaturateInt32(r64), b = SaturateInt32(b64);
  const uint32_t white = PackColor(255, 255, 255);
  switch (p.shapeKind) {
    case PICTURE_SHAPE_SQUARE: DrawRectangle(l, t, r, b, white, p.filled); break;
    case PICTURE_SHAPE_LINE: DrawLineSegment(l, t, r, b, white, p.filled); break;
    case PICTURE_SHAPE_CIRCLE:
      DrawEllipse(SaturateInt32((l64 + r64) / 2), SaturateInt32((t64 + b64) / 2),
                  SaturateInt32(std::abs(r64 - l64) / 2), SaturateInt32(std::abs(b64 - t64) / 2), white, p.filled, 1);
      break;
    case PICTURE_SHAPE_TRIANGLE:
      DrawTriangle(p.shapeParameter, l, t, r, b, white, p.filled);
      break;
    case PICTURE_SHAPE_GRADIENT_X: DrawGradient(true, l64, t64, r64, b64, S, p.shapeParameter); break;
    case PICTURE_SHAPE_GRADIENT_Y: DrawGradient(false, l64, t64, r64, b64, S, p.shapeParameter); break;
    default: break;
  }
}

struct FramePiece {
  int cell;
  int64_t l, t, r, b;
};

// Remainder with the dividend's sign, halved toward zero; 0 for an empty cell.
int64_t TileStart(int64_t span, int64_t cell) { return cell > 0 ? (span % (2 * cell)) / 2 : 0; }

void DrawFrame(const Game_Picture& p, int64_t left, int64_t top, int64_t right, int64_t bottom, int64_t S,
               double angle) {
  // An image under 3 pixels has a single cell: no frame can be laid.
  if (p.patterns.size() < 9) return;
  const int64_t W = p.patternWidth, H = p.patternHeight;
  const FramePiece corners[4] = {{0, left, top, left + W, top + H},
                                 {2, right - W, top, right, top + H},
                                 {6, left, bottom - H, left + W, bottom},
                                 {8, right - W, bottom - H, right, bottom}};
  auto stretch = [&](const FramePiece& f) {
    DrawImageStretchedF(static_cast<float>(f.l * S), static_cast<float>(f.t * S), static_cast<float>(f.r * S),
                        static_cast<float>(f.b * S), p.patterns[static_cast<size_t>(f.cell)], 1);
  };
  for (const FramePiece& f : corners) stretch(f);
  const FramePiece inner[5] = {{3, left, top + H, left + W, bottom - H},
                               {5, right - W, top + H, right, bottom - H},
                               {1, left + W, top, right - W, top + H},
                               {4, left + W, top + H, right - W, bottom - H},
                               {7, left + W, bottom - H, right - W, bottom}};
  const int64_t tx = TileStart(right - W - left, W), ty = TileStart(bottom - H - top, H);
  for (const FramePiece& f : inner) {
    if (!p.tiledFrame) {
      stretch(f);
      continue;
    }
    const bool side = f.cell == 3 || f.cell == 5;
    const bool edge = f.cell == 1 || f.cell == 7;
    DrawImageTiled(SaturateInt32(f.l * S), SaturateInt32(f.t * S), SaturateInt32(f.r * S), SaturateInt32(f.b * S),
                   SaturateInt32(side ? 0 : tx), SaturateInt32(edge ? 0 : ty), static_cast<double>(S),
                   f.cell == 4 ? angle : 0.0, p.patterns[static_cast<size_t>(f.cell)], 1);
  }
}

}  // namespace

void DrawPictureFrameOrShape(const Game_Picture& p, int64_t left, int64_t top, int64_t right, int64_t bottom,
                             double angle) {
  const int64_t S = std::max(WindowScale, 1);
  if (p.shapeKind == PICTURE_SHAPE_FRAME)
    DrawFrame(p, left, top, right, bottom, S, angle);
  else
    DrawShape(p, left, top, right, bottom, S);
}

int32_t PictureCutImage(int32_t pattern, int32_t x, int32_t y, int32_t w, int32_t h) {
  int32_t pw = 0, ph = 0;
  if (GetImageSize(pattern, &pw, &ph) != 0) return -1;
  // A save's cut is not fitted to its pattern: it must lie inside it.
  if (w <= 0 || h <= 0 || x < 0 || y < 0 || static_cast<int64_t>(x) + w > pw || static_cast<int64_t>(y) + h > ph)
    return -1;
  const CutKey key{pattern, x, y, w, h};
  const auto found = g_cutImages.find(key);
  if (found != g_cutImages.end()) return found->second;
  if (g_cutImages.size() >= kMaxCutImages) ReleasePictureCutImages();
  const int32_t image = DeriveSubImage(x, y, w, h, pattern);
  g_cutImages.emplace(key, image);
  return image;
}

void ReleasePictureCutImages() {
  for (const auto& [key, image] : g_cutImages) DeleteImage(image);
  g_cutImages.clear();
}
