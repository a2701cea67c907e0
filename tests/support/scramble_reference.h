// The scrambler's sequence applied one byte at a time, and the body sum:
// what every faster form of the scrambler is held to.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gamedata/runtime_random.h"

// Pass k (of at most three) XORs every stride-th byte of [start, end) with
// bits 12-14 of the generator seeded with seeds[k]; all seeds 0: no change.
inline std::vector<uint8_t> ScrambleReference(std::vector<uint8_t> bytes, size_t start, size_t end, int seedCount,
                                              const uint8_t* seeds) {
  bool allZero = true;
  for (int i = 0; i < seedCount; ++i) allZero = allZero && seeds[i] == 0;
  if (seedCount < 1 || allZero) return bytes;
  const size_t strides[3] = {1, 2, 5};
  for (int pass = 0; pass < std::min(seedCount, 3); ++pass) {
    RuntimeRandom random(seeds[pass]);
    for (size_t i = start; i < end; i += strides[pass]) bytes[i] ^= static_cast<uint8_t>((random.Next() >> 12) & 7);
  }
  return bytes;
}

// The wrapping 8-bit sum of the bytes [start, end).
inline uint8_t ByteSum(const std::vector<uint8_t>& bytes, size_t start, size_t end) {
  uint8_t sum = 0;
  for (size_t i = start; i < end; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  return sum;
}
