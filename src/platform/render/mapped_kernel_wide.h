// Rotated and zoomed draws (render_simd::BlendMapped) in an AVX-512 form:
// sixteen pixels a step, the tail of each segment in one masked block.
// Chosen at run time before the AVX2 kernel, whose results it gives exactly.
#pragma once

#include "platform/render/simd.h"

namespace mapped_wide {

// Draws every segment as render_simd::BlendMapped would, for a draw that
// render_simd::CanBlendMapped accepts. False, having drawn nothing, where
// the processor lacks AVX-512 (F, VL, BW, DQ; for bilinear draws VBMI and
// VNNI too), the vector kernels are off or this form is switched off; the
// caller then takes the AVX2 kernel.
bool BlendMapped(const render_simd::MappedArgs& a, const render_simd::MappedSegment* segments, int count);

// Switches this form off (or back on where the processor has it), so tests
// can compare it with the AVX2 kernel. ResetKitDrawing does not touch it.
void SetEnabled(bool on);

}  // namespace mapped_wide
