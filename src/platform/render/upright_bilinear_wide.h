// The mixes of upright bilinear draws (upright_bilinear.h) in an AVX-512
// form, chosen at run time; its results are the scalar mixes' exactly.
#pragma once

#include <cstdint>

#include "platform/render/upright_bilinear.h"

namespace upright_bilinear {

// Fills c->blocks from its columns (of an image `width` texels wide) where
// the vector form runs, else empties it.
void PlanColumnBlocks(int width, Columns* c);

// MixAcross and MixDown on vectors: each returns how many leading pixels
// it wrote, 0 where the processor lacks AVX-512 (F, VL, BW, DQ), the vector
// kernels are off or this form is switched off (MixAcross: or c.blocks is
// empty).
int MixAcrossVector(const uint32_t* row, const Columns& c, uint32_t* out);
int MixDownVector(const uint32_t* top, const uint32_t* bottom, uint32_t frac, int n, uint32_t* out);

// Switches the AVX-512 form off (or back on where the processor has it), so
// tests can compare it with the scalar mixes.
void SetWideEnabled(bool on);

}  // namespace upright_bilinear
