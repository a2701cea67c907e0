// Upright image draws (render_simd::BlendImageRows: tiles, sprites and
// pictures, plain or sampled by a column table) in an AVX-512 form: sixteen
// pixels a step, a row's first and last pixels in masked blocks. Chosen at
// run time before the AVX2 kernel, whose results it gives exactly.
#pragma once

#include "platform/render/simd.h"

namespace image_rows_wide {

// Draws every row as render_simd::BlendImageRows would. Takes only blends
// towards the source (kOpLerp) onto a target without alpha; false, having
// drawn nothing, for other draws, where the processor lacks AVX-512 (F, VL,
// BW, DQ), the vector kernels are off or this form is switched off. The
// caller then takes the AVX2 kernel.
bool BlendImageRows(const render_simd::ImageRowsArgs& a);

// One source row of an upright sampled draw and the number of target rows
// in a row that show it.
struct SourceRun {
  const uint32_t* src;
  int rows;
};

// A whole sampled draw in one call: the runs one after another from a.dst,
// each drawn as BlendImageRows would draw a.columns of its source row onto
// its rows (a.src, a.srcStride and a.rows are not used), the next run's
// source row read ahead while one is drawn. Takes the draws BlendImageRows
// takes; false, having drawn nothing, for the others.
bool BlendSampledRuns(const render_simd::ImageRowsArgs& a, const SourceRun* runs, int count);

// Switches this form off (or back on where the processor has it), so tests
// can compare it with the AVX2 kernel. ResetKitDrawing does not touch it.
void SetEnabled(bool on);

}  // namespace image_rows_wide
