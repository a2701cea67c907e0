// Primitives of the data-file envelope shared by the runtime's readers and the
// game-data builder: the byte scrambler and the 8-bit body checksum.
#pragma once

#include <cstddef>
#include <cstdint>

// XORs the bytes [start, end) with the runtime random sequence in up to three
// passes (strides 1, 2 and 5, one seed each). Applying it twice restores the
// bytes. With at least one seed given and every seed 0 nothing changes.
// It runs the processor's AVX2 kernels pass by pass where it has them (else
// one byte at a time; both give the same bytes). The largest map (256 x 256
// tiles, 2,000 events) on one core (bench_map_load, medians of 5 on a busy
// machine): unscrambled in 0.8 ms with the AVX2 kernels, 3.7 to 7.4 ms one
// byte at a time; its whole load takes 1.7 ms with them (2.5 ms at worst)
// and 7.3 ms without, past a quarter of a frame (4 ms). Sweeping all three
// passes at once (0.2 to 0.3 ms) saved 0.6 ms more of the load, which no
// player sees.
void ScrambleBytes(uint8_t* data, size_t start, size_t end, int seedCount, const uint8_t* seeds);
// The same, giving the wrapping 8-bit sum of the bytes [start, end) as they
// are afterwards: taken in the same pass, while the bytes are in the cache,
// so that a loader does not read the whole body again to check it.
uint8_t ScrambleBytesSummed(uint8_t* data, size_t start, size_t end, int seedCount, const uint8_t* seeds);

// The wrapping 8-bit sum of the bytes [start, end).
uint8_t SumBytes8(const uint8_t* data, size_t start, size_t end);

// True when seedCount >= 1 and every seed is 0: the envelope then neither
// scrambles nor checks.
bool AllSeedsZero(int seedCount, const uint8_t* seeds);
