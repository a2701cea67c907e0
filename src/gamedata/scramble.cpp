#include "gamedata/scramble.h"

#include "gamedata/runtime_random.h"

bool AllSeedsZero(int seedCount, const uint8_t* seeds) {
  if (seedCount < 1) return false;
  for (int i = 0; i < seedCount; ++i)
    if (seeds[i] != 0) return false;
  return true;
}

void ScrambleBytes(uint8_t* data, size_t start, size_t end, int seedCount, const uint8_t* seeds) {
  if (seedCount < 1 || AllSeedsZero(seedCount, seeds) || end <= start) return;
  static const size_t kStrides[3] = {1, 2, 5};
  const int passes = seedCount > 3 ? 3 : seedCount;
  for (int pass = 0; pass < passes; ++pass) {
    RuntimeRandom random(seeds[pass]);
    for (size_t i = start; i < end; i += kStrides[pass])
      data[i] ^= static_cast<uint8_t>(random.Next() >> 12);
  }
}

uint8_t SumBytes8(const uint8_t* data, size_t start, size_t end) {
  uint32_t sum = 0;
  for (size_t i = start; i < end; ++i) sum += data[i];
  return static_cast<uint8_t>(sum);
}
