#include "gamedata/scramble.h"

#include <cstring>

#include "gamedata/runtime_random.h"

namespace {

// The generator step state' = state * kMul + kAdd; kLanes steps at once are
// state' = state * jumpMul + jumpAdd.
constexpr uint32_t kMul = 214013u;
constexpr uint32_t kAdd = 2531011u;
constexpr size_t kLanes = 16;

// One pass of the scrambler: byte i XORed with the top bits of the generator's
// state after step i. The sequence is one chain; it is cut into kLanes
// interleaved chains that advance kLanes steps at a time, so that the steps do
// not wait on each other.
void ScramblePass(uint8_t* data, size_t start, size_t end, size_t stride, uint8_t seed) {
  const size_t steps = (end - start + stride - 1) / stride;
  uint32_t jumpMul = 1, jumpAdd = 0;
  for (size_t k = 0; k < kLanes; ++k) {
    jumpAdd = jumpAdd * kMul + kAdd;
    jumpMul *= kMul;
  }
  uint32_t lanes[kLanes];
  RuntimeRandom random(seed);
  for (size_t k = 0; k < kLanes; ++k) {
    random.Next();
    lanes[k] = random.State();
  }
  size_t step = 0;
  uint8_t* p = data + start;
  if (stride == 1) {
    for (; step + kLanes <= steps; step += kLanes) {
      for (size_t k = 0; k < kLanes; ++k) {
        // RuntimeRandom::Next() >> 12 is bits 28-30 of the state.
        p[step + k] ^= static_cast<uint8_t>((lanes[k] >> 28) & 7);
        lanes[k] = lanes[k] * jumpMul + jumpAdd;
      }
    }
  } else {
    for (; step + kLanes <= steps; step += kLanes) {
      for (size_t k = 0; k < kLanes; ++k) {
        p[(step + k) * stride] ^= static_cast<uint8_t>((lanes[k] >> 28) & 7);
        lanes[k] = lanes[k] * jumpMul + jumpAdd;
      }
    }
  }
  for (size_t k = 0; step < steps; ++step, ++k) p[step * stride] ^= static_cast<uint8_t>((lanes[k] >> 28) & 7);
}

}  // namespace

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
  for (int pass = 0; pass < passes; ++pass) ScramblePass(data, start, end, kStrides[pass], seeds[pass]);
}

uint8_t SumBytes8(const uint8_t* data, size_t start, size_t end) {
  // Eight bytes at a time: the even and odd bytes of each word are added into
  // four 16-bit lanes, which are emptied before they can overflow.
  constexpr uint64_t kLowBytes = 0x00FF00FF00FF00FFull;
  uint64_t total = 0;
  size_t i = start;
  while (end - i >= 8) {
    uint64_t lanes = 0;
    for (int words = 0; words < 128 && end - i >= 8; ++words, i += 8) {
      uint64_t v;
      std::memcpy(&v, data + i, 8);
      lanes += (v & kLowBytes) + ((v >> 8) & kLowBytes);
    }
    total += (lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) + (lanes >> 48);
  }
  for (; i < end; ++i) total += data[i];
  return static_cast<uint8_t>(total);
}
