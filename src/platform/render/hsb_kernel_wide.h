// The hue/saturation/brightness filter in its AVX-512 form (F, VL, BW, DQ
// and VBMI): sixteen pixels a step, hue, saturation and brightness in one
// sweep. Chosen at run time before the AVX2 kernel (render_simd::HsbPixels),
// whose results it gives exactly.
#pragma once

#include <cstdint>

namespace hsb_wide {

// As render_simd::HsbPixels, but brightness comes as the filter's table of
// 256 channel values (nullptr: no brightness step). Returns how many leading
// pixels it wrote (a multiple of 16), 0 where the processor lacks the
// instructions, the vector kernels are off, or this form is switched off.
int HsbPixels(uint32_t* pixels, int n, bool hueSat, bool absolute, int32_t shift, int sat, const uint8_t* brightness);

// Switches this form off (or back on where the processor has it), so tests
// can compare it with the AVX2 kernel. ResetKitDrawing does not touch it.
void SetEnabled(bool on);

}  // namespace hsb_wide
