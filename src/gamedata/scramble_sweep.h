// The scrambler's three passes in one sweep on 256-bit vectors (AVX2), for
// processors without the AVX-512 sweep of scramble_wide.h, which is chosen
// before it. It gives the per-pass kernels' bytes exactly.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scramble_sweep {

// As scramble_wide::ScrambleThreePasses, 160 bytes at a time: XORs bytes
// [0, n) of `p` with the keys of the three passes while a whole group of 160
// fits; `states` goes from the passes' first steps to their next ones (done,
// done / 2, done / 5); `sum`, when given, takes in the bytes as they are
// afterwards. Returns the bytes done: 0 without AVX2 or with this form off.
size_t ScrambleThreePasses(uint8_t* p, size_t n, uint32_t (&states)[3], uint64_t* sum);

// Whether this form is used where the processor has AVX2; tests switch it
// off to compare it with the per-pass kernels.
bool Enabled();
void SetEnabled(bool on);

}  // namespace scramble_sweep
