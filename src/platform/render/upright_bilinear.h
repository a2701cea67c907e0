// Upright draws sampled bilinearly: an image zoomed or mirrored but not
// turned. Every target row then reads one pair of source rows at one
// vertical fraction, and every target column the same pair of texels at the
// same horizontal fraction in every row. So each source row the draw reads
// is mixed across once (SampleRow's first step, per column), and each target
// row is the mix of two such rows at its fraction (the second step), then
// blended. The pixels are SampleRow's, bit for bit: the same rounding, the
// same order of the steps, the same clamping at the image's edges.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/blend.h"
#include "platform/render/mapped_kernel_wide.h"
#include "platform/render/raster.h"

namespace upright_bilinear {

// The two texel columns and the fraction of each target column of a draw,
// as SampleRow finds them: with U the column's 16.16 position moved back by
// half a texel, left = clamp(U >> 16), right = clamp((U >> 16) + 1) (both
// inside 0 .. W − 1), frac = (U >> 8) & 255. `blocks` holds them for the
// AVX-512 form where it runs (else it is empty).
struct Columns {
  std::vector<int32_t> left, right;
  std::vector<uint8_t> frac;
  std::vector<mapped_wide::ColumnBlock> blocks;
  int size() const { return static_cast<int>(left.size()); }
};

// The columns of the target pixels [c0, c1) of row y under the map m, whose
// source columns do not depend on the row (m.b == 0); positions restart
// from the map every kRowChunk pixels, as the draws call SampleRow.
void FindColumns(const KitSurface& src, const Affine& m, int c0, int c1, int y, Columns* out);

// The mix of two texels of each channel at the fraction f (0..255), as
// SampleRow rounds it: (p (256 − f) + q f + 128) >> 8.
inline uint32_t MixTexels(uint32_t p, uint32_t q, uint32_t f) {
  constexpr uint32_t kRb = 0x00FF00FFu;
  const uint32_t g = 256 - f;
  const uint32_t rb = (((p & kRb) * g + (q & kRb) * f + 0x00800080u) >> 8) & kRb;
  const uint32_t ag = ((((p >> 8) & kRb) * g + ((q >> 8) & kRb) * f + 0x00800080u) >> 8) & kRb;
  return rb | (ag << 8);
}

// The source row `row` mixed across: out[i] = MixTexels(row[left[i]],
// row[right[i]], frac[i]) for every column i of c.
void MixAcross(const uint32_t* row, const Columns& c, uint32_t* out);


// Draws the rectangle of target rows [r0, r1) and columns [c0, c1) (the
// spans of an upright rectangle, RectangleSpans) from `src` through the map
// m, sampled bilinearly without wrapping, blended under b: the pixels
// SampleRow and BlendRow give span by span. False, having drawn nothing,
// where the map turns or slants the image (m.b or m.d not zero) or this
// path is switched off.
bool Draw(const KitSurface& src, KitSurface& t, const BlendSetup& b, const Affine& m, int r0, int r1, int c0, int c1);

// Switches this path off (or back on), so tests can compare it with the
// general one. ResetKitDrawing does not touch it.
void SetEnabled(bool on);

}  // namespace upright_bilinear
