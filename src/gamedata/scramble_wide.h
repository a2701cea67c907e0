// The scrambler's three passes in one sweep on 512-bit vectors (AVX-512 F,
// BW and VBMI), chosen at run time before the per-pass kernels, whose bytes
// it gives exactly.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scramble_wide {

// XORs bytes [0, n) of `p` with the keys of all three passes (strides 1, 2
// and 5), 320 bytes at a time, while a whole group of 320 fits. `states`
// holds the generator states of the three passes' first steps on entry and
// of their next steps (done, done / 2, done / 5) on return. `sum`, when
// given, takes in each byte as it is afterwards. Returns the bytes done: 0
// where the processor lacks the instructions or this form is switched off.
size_t ScrambleThreePasses(uint8_t* p, size_t n, uint32_t (&states)[3], uint64_t* sum);

// Whether this form is used where the processor has it; tests switch it off
// to compare it with the per-pass kernels.
bool Enabled();
void SetEnabled(bool on);

}  // namespace scramble_wide
