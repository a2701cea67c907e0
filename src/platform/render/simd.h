// Vector kernels of the renderer, chosen at run time (AVX2 on x86-64). The
// blend kernels return the span [begin, end) of pixels they wrote (begin puts
// the stores on aligned addresses; both are 0 when the kernel did nothing);
// the caller does [0, begin) and [end, n) with the scalar code, which computes
// the same values. Builds for other machines get kernels that do nothing.
#pragma once

#include <cstdint>

namespace render_simd {

struct Span {
  int begin = 0, end = 0;
};

// True when the vector kernels run: the processor has them and they are not
// switched off.
bool Enabled();
// Switches the vector kernels off (or back on where the processor has them),
// so tests can compare both paths. ResetKitDrawing switches them back on.
void SetEnabled(bool on);

// Colour operations on 8-bit channels, as in blend.cpp.
enum Op {
  kOpLerp,  // D(s × w + d × (255 − w))
  kOpAdd,   // min(255, d + D(s × w))
  kOpSub,   // max(0, d − D(s × w))
  kOpMul,   // m = D(d × s); D(m × w + d × (255 − w))
  kOpCopy,  // D(s × w + d × (255 − w)) on all four channels (mode 0 into a target with alpha)
};
// Where the weight of each pixel comes from.
enum WeightFrom {
  kWConst,   // w for every pixel
  kWVector,  // wv[i]
  kWAlpha,   // D(source alpha × w)
};

// Blends n pixels of src onto dst. Without dstAlpha the target is opaque and
// every written pixel gets alpha 255. With dstAlpha the target's alpha becomes
// D(255 × w + d_a × (255 − w)) (kOpLerp, kOpMul), or the fourth channel is
// blended like the others (kOpCopy); kOpAdd and kOpSub with dstAlpha are left
// to the scalar code (returns 0).
Span Blend(Op op, WeightFrom wf, bool dstAlpha, uint32_t* dst, const uint32_t* src, const uint8_t* wv, uint32_t w,
           int n);

// dst[i] = src[i] | 0xFF000000.
Span CopyOpaque(uint32_t* dst, const uint32_t* src, int n);

// Nearest sampling along one source row: out[i] = row[(U + i dU) >> 16] for
// 0 <= dU <= 65536 (enlarging), with every index inside [0, W). U is 16.16.
// Returns how many leading pixels it wrote.
int SampleNearestEnlarge(const uint32_t* row, int64_t U, int64_t dU, int W, int n, uint32_t* out);

// Bilinear sampling as in raster.cpp, pixel i at (U + i dU, V + i dV) (16.16,
// already moved back by half a texel), from the image at `pixels` (W x H,
// `stride` pixels per row). Stops before the first group of eight pixels that
// needs a texel outside the image; returns how many leading pixels it wrote.
int SampleBilinear(const uint32_t* pixels, int stride, int W, int H, int64_t U, int64_t V, int64_t dU, int64_t dV,
                   int n, uint32_t* out);

}  // namespace render_simd
