// The program never calls these: tests use them to compare the vector step with the scalar one.
#pragma once

#include <cstdint>

namespace upright_bilinear {

// Two rows mixed across mixed down at the fraction f: out[i] =
// MixTexels(top[i], bottom[i], f).
void MixDown(const uint32_t* top, const uint32_t* bottom, uint32_t f, int n, uint32_t* out);

}  // namespace upright_bilinear
