// Vector kernels of the renderer, chosen at run time (AVX2 on x86-64). The
// blend kernels return the span [begin, end) of pixels they wrote (begin puts
// the stores on aligned addresses; both are 0 when the kernel did nothing);
// the caller does [0, begin) and [end, n) with the scalar code, which computes
// the same values. Builds for other machines get kernels that do nothing.
#pragma once

#include <cstddef>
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
// The blur's dot-product form (AVX-512 VNNI) where the processor has it, on
// by default; off, the blur takes its AVX2 form (for the tests that compare them).
void SetDotProductEnabled(bool on);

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

// Blend(op, kWAlpha, dstAlpha, dst, out, nullptr, w, n) with out the source
// colours Brighten(src, bright, invert, n, out) would give, in one pass
// (sprites and tiles under the screen tone). Pixels of source alpha 0 are left
// as they are. Returns {0, n}, or {0, 0} having done nothing when n < 8 or it
// has no kernel for the case (kOpCopy; kOpAdd and kOpSub with dstAlpha).
Span BlendAlphaBright(Op op, bool dstAlpha, uint32_t* dst, const uint32_t* src, uint32_t bright, uint32_t invert,
                      uint32_t w, int n);

// Blend(op, alphaWeights ? kWAlpha : kWConst, dstAlpha, ...) at weight
// `param` with the source colours Brighten(src, bright, invert, ...) would
// give, over `rows` rows of n pixels: row r at dst + r × dstStride from
// src + r × srcStride (a source stride of 0 draws one row again, as an
// enlarged image does). With alphaWeights, pixels of source alpha 0 are left
// as they are. One call per draw, so the set-up a call pays is paid once,
// not once per row; rows narrower than eight pixels touch only their own
// pixels. Returns false, having done nothing, when it has no kernel for the
// case (kOpCopy; kOpAdd and kOpSub with dstAlpha).
struct ImageRowsArgs {
  Op op = kOpLerp;
  bool dstAlpha = false;
  bool alphaWeights = true;
  uint32_t* dst = nullptr;
  std::ptrdiff_t dstStride = 0;
  const uint32_t* src = nullptr;
  std::ptrdiff_t srcStride = 0;
  uint32_t bright = 0x00FFFFFFu, invert = 0;
  uint32_t param = 255;
  int n = 0, rows = 0;
  // When set: source pixel i of a row is src[columns[i]] (nearest sampling
  // of a row that is not 1:1), every column in 0 .. srcWidth − 1.
  const int32_t* columns = nullptr;
  int srcWidth = 0;
};
bool BlendImageRows(const ImageRowsArgs& a);

// The opaque colour `colour` over n pixels at the constant weight w: what
// Blend(op, kWConst, dstAlpha, ...) writes when every source pixel is that
// colour (a filled rectangle). Kernels exist for kOpLerp, and for kOpAdd and
// kOpSub onto an opaque target; the per-pixel work shrinks to one multiply
// (kOpLerp: D(d (255 − w) + s w) with s w + 128 taken once) or one saturating
// byte add or subtract of D(s w) per channel. Returns {0, 0} when it has no
// kernel for the case or n < 8, else {0, n}.
Span BlendSolid(Op op, bool dstAlpha, uint32_t* dst, uint32_t colour, uint32_t w, int n);

// A solid colour through an 8-bit coverage mask, as DrawCoverageMask draws it
// without the screen mask. Row r has its n pixels at dst + r × dstStride and
// their coverage C at cov + r × pitch; a pixel's weight is C, or D(C × param)
// when param < 255. `colour` is the source pixel (brightness applied, alpha
// 255). Pixels of zero coverage are left as they are, except that a row
// narrower than eight pixels may be blended as a block of eight reaching up
// to `left` pixels before and `right` after it in the same target row, at
// zero weight there: those pixels are rewritten with the values they have (a
// target without alpha holds 255 in every alpha byte). Returns false, having
// done nothing, when it has no kernel for the case; the caller then draws it.
struct SolidMaskArgs {
  Op op = kOpLerp;
  bool dstAlpha = false;
  uint32_t* dst = nullptr;
  std::ptrdiff_t dstStride = 0;
  int left = 0, right = 0;
  const uint8_t* cov = nullptr;
  std::ptrdiff_t pitch = 0;
  int n = 0, rows = 0;
  uint32_t colour = 0;
  uint32_t param = 255;
};
bool SolidMask(const SolidMaskArgs& a);

// The source colours of a draw under brightness: out[i] is src[i] with each
// colour channel c made D(c × b), b its multiplier in `bright` (0x00RRGGBB),
// the alpha kept, then XORed with `invert` (0x00FFFFFF for mode 10, else 0).
// Returns how many leading pixels it wrote (a multiple of 8).
int Brighten(const uint32_t* src, uint32_t bright, uint32_t invert, int n, uint32_t* out);

// dst[i] = src[i] | 0xFF000000.
Span CopyOpaque(uint32_t* dst, const uint32_t* src, int n);

// CopyOpaque over `rows` rows of n pixels, row r at dst + r × dstStride from
// src + r × srcStride, whole: the stores go past the caches (streaming
// stores on whole aligned lines, normal ones on each row's head and tail),
// for a copy too big to stay in them, where the target would only push out
// what is read next. The streamed stores are complete (fenced) when it
// returns. Returns false, having done nothing, when it has no kernel.
bool CopyOpaqueRowsStreaming(uint32_t* dst, std::ptrdiff_t dstStride, const uint32_t* src, std::ptrdiff_t srcStride,
                             int n, int rows);

// Nearest sampling along one source row: out[i] = row[(U + i dU) >> 16] for
// 0 <= dU <= 65536 (enlarging), with every index inside [0, W). U is 16.16.
// Returns how many leading pixels it wrote.
int SampleNearestEnlarge(const uint32_t* row, int64_t U, int64_t dU, int W, int n, uint32_t* out);

// Nearest sampling in any direction, clamped as in raster.cpp: pixel i takes
// the texel (clamp((U + i dU) >> 16), clamp((V + i dV) >> 16)) of the image at
// `pixels` (W x H, `stride` pixels per row). Returns how many leading pixels
// it wrote (a multiple of 8; 0 where positions would leave int32).
int SampleNearest(const uint32_t* pixels, int stride, int W, int H, int64_t U, int64_t V, int64_t dU, int64_t dV,
                  int n, uint32_t* out);

// Bilinear sampling as in raster.cpp, pixel i at (U + i dU, V + i dV) (16.16,
// already moved back by half a texel), from the image at `pixels` (W x H,
// `stride` pixels per row). Stops before the first group of eight pixels that
// needs a texel outside the image; returns how many leading pixels it wrote.
int SampleBilinear(const uint32_t* pixels, int stride, int W, int H, int64_t U, int64_t V, int64_t dU, int64_t dV,
                   int n, uint32_t* out);

// An image sampled through an affine map on the way into the blend, no
// buffer of sampled pixels between (rotated and zoomed draws). The blend is
// BlendImageRows's (op, dstAlpha, alphaWeights, bright, invert, param, with
// the same kernels and the same cases refused); the source is the W x H
// image at `pixels` (`stride` pixels per row, H × stride below 2^31). Pixel
// i of a segment takes, nearest, the texel (clamp((U + i dU) >> 16),
// clamp((V + i dV) >> 16)); bilinear, the four texels around it with the
// fractions, clamped and mixed as SampleRow mixes them (U and V already moved
// back by half a texel). The caller keeps U + i dU and V + i dV inside int32
// for every pixel of a segment, and 8 dU and 8 dV as well. Segments are
// drawn in the order given, each on its own target pixels.
struct MappedSegment {
  uint32_t* dst = nullptr;
  int32_t u = 0, v = 0;
  int n = 0;
};
struct MappedArgs {
  Op op = kOpLerp;
  bool dstAlpha = false;
  bool alphaWeights = true;
  uint32_t bright = 0x00FFFFFFu, invert = 0;
  uint32_t param = 255;
  const uint32_t* pixels = nullptr;
  int stride = 0, W = 0, H = 0;
  bool bilinear = false;
  int32_t dU = 0, dV = 0;
};
// True when BlendMapped has a kernel for the draw (it then draws every segment).
bool CanBlendMapped(const MappedArgs& a);
void BlendMapped(const MappedArgs& a, const MappedSegment* segments, int count);

// One pass of the blur filter over n bytes: out[j] = (32768 + Σ w[i] ×
// src[i][j]) >> 16 for the taps i < taps (each sum below 2^32, every result
// below 256). Returns how many leading bytes it wrote (a multiple of 8).
int BlurTaps(const uint8_t* const* src, const uint32_t* w, int taps, int n, uint8_t* out);

// The whole blur filter (filters.cpp, kind 1) of a W x H image in place, both
// passes, with the 2r + 1 weights w: the same results as BlurTaps over the
// edge-padded rows and then over the clamped columns. It runs when the
// weights are symmetric (w[r - k] == w[r + k]), sum to 65536 and every one
// but the centre is below 32768, which the blur's Gaussian weights always
// are; otherwise it returns false, having done nothing. Rows go through the
// horizontal pass into a ring of 2r + 1 rows of 16-bit values as the vertical
// pass needs them, so each image row is read and written once.
bool BlurImage(uint32_t* pixels, std::ptrdiff_t stride, int W, int H, const uint32_t* w, int r);

// The hue/saturation/brightness filter over n pixels, as filters.cpp's kind 5
// computes it: `hueSat` runs the hue and saturation step, with the hue shift
// `shift` already in 0 .. 393215 (taken whole in absolute mode, added
// otherwise), saturation `sat` and brightness `bright` already clamped to
// -255..255. Returns how many leading pixels it wrote (a multiple of 8).
int HsbPixels(uint32_t* pixels, int n, bool hueSat, bool absolute, int32_t shift, int sat, int bright);

}  // namespace render_simd
