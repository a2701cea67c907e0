// Rotated and zoomed draws (render_simd::BlendMapped) in an AVX-512 form:
// sixteen pixels a step, the tail of each segment in one masked block.
// Chosen at run time before the AVX2 kernel, whose results it gives exactly.
// Beside it the two steps of upright bilinear draws, whose results are the
// scalar steps' exactly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/render/simd.h"

namespace mapped_wide {

// Draws every segment as render_simd::BlendMapped would, for a draw that
// render_simd::CanBlendMapped accepts. False, having drawn nothing, where
// the processor lacks AVX-512 (F, VL, BW, DQ; for bilinear draws VBMI and
// VNNI too), the vector kernels are off or this form is switched off; the
// caller then takes the AVX2 kernel.
bool BlendMapped(const render_simd::MappedArgs& a, const render_simd::MappedSegment* segments, int count);

// True where this form runs: the processor has AVX-512 F, VL, BW and DQ,
// the vector kernels are on and this form is not switched off.
bool Runs();

// Upright bilinear draws (upright_bilinear.h) take two steps in this form,
// where it runs. Sixteen target columns of a draw laid out for the first,
// MixAcross: the texel columns of each lane less `first` (p, q, at most 31:
// one window of 32 texels from `first` holds both texels of every lane,
// the lanes of `window` its texels inside the image); where a block's
// texels span more than 32 columns, `first` is −1 and p, q are the texel
// columns themselves (gathered). The fraction of each lane as f × 128 in
// both 16-bit halves; `live` the lanes that are target columns (those
// beyond read the texel of p = q = 0).
struct alignas(64) ColumnBlock {
  int32_t p[16], q[16];
  uint32_t weight[16];
  int32_t first;
  uint32_t window, live;
};
// The source row `row` mixed across at the columns of `count` blocks: lane
// j of block b to out[16 b + j], the live lanes only.
void MixAcross(const ColumnBlock* blocks, int count, const uint32_t* row, uint32_t* out);
// The second step: `rows` target rows of n pixels from dst on (dstStride
// pixels apart), each pixel i the mix of top[i] and bottom[i] at the
// fraction `frac` (0..255), blended as BlendMapped blends (the same blend
// arguments of `a`, the same cases refused). False, having drawn nothing,
// where this form does not run or has no kernel for the blend.
bool BlendMixedRows(const render_simd::MappedArgs& a, const uint32_t* top, const uint32_t* bottom, uint32_t frac,
                    uint32_t* dst, std::ptrdiff_t dstStride, int n, int rows);

}  // namespace mapped_wide
