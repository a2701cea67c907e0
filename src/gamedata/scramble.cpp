#include "gamedata/scramble.h"
#include "gamedata/scramble_for_tests.h"
#include "gamedata/scramble_generator.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gamedata/runtime_random.h"
#include "platform/cpu_features.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define SCRAMBLE_HAS_AVX2 1
#include <immintrin.h>
#endif

namespace {

constexpr size_t kLanes = 16;

using scramble_generator::FillStates;
using scramble_generator::Jump;
using scramble_generator::kAdd;
using scramble_generator::kMul;

// The key byte of a state: RuntimeRandom::Next() >> 12 is bits 28-30 of it.
inline uint8_t KeyOf(uint32_t state) { return static_cast<uint8_t>((state >> 28) & 7); }

// Steps [step, steps) of a pass, one at a time from the state of `step`; the
// state of the step after them.
uint32_t ScrambleTail(uint8_t* p, size_t step, size_t steps, size_t stride, uint32_t state) {
  for (; step < steps; ++step) {
    p[step * stride] ^= KeyOf(state);
    state = state * kMul + kAdd;
  }
  return state;
}

#ifdef SCRAMBLE_HAS_AVX2

bool& VectorsFlag() {
  static bool on = CpuHasAvx2();
  return on;
}

#define AVX2 __attribute__((target("avx2")))

AVX2 inline __m256i KeysOf(__m256i states) {
  return _mm256_and_si256(_mm256_srli_epi32(states, 28), _mm256_set1_epi32(7));
}

AVX2 inline __m256i Advance(__m256i states, const Jump& jump) {
  return _mm256_add_epi32(_mm256_mullo_epi32(states, _mm256_set1_epi32(static_cast<int>(jump.mul))),
                          _mm256_set1_epi32(static_cast<int>(jump.add)));
}

// The states of steps first + lane * spacing + offset for the eight lanes.
AVX2 inline __m256i LaneStates(const uint32_t* states, size_t spacing, size_t offset) {
  alignas(32) uint32_t lanes[8];
  for (size_t i = 0; i < 8; ++i) lanes[i] = states[i * spacing + offset];
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
}


// The keys of 32 steps in order, from chains v0 to v3 that hold the states of
// steps 4i, 4i + 1, 4i + 2 and 4i + 3 in lane i: word i holds the keys of
// steps 4i to 4i + 3.
AVX2 inline __m256i KeysInOrder(__m256i v0, __m256i v1, __m256i v2, __m256i v3) {
  return _mm256_or_si256(_mm256_or_si256(KeysOf(v0), _mm256_slli_epi32(KeysOf(v1), 8)),
                         _mm256_or_si256(_mm256_slli_epi32(KeysOf(v2), 16), _mm256_slli_epi32(KeysOf(v3), 24)));
}

AVX2 inline void Xor32(uint8_t* at, __m256i key) {
  __m256i* p = reinterpret_cast<__m256i*>(at);
  _mm256_storeu_si256(p, _mm256_xor_si256(_mm256_loadu_si256(p), key));
}

// The state in lane 0 of a chain.
AVX2 inline uint32_t FirstState(__m256i v) { return static_cast<uint32_t>(_mm256_cvtsi256_si32(v)); }

// Stride 1: steps [step, steps), 64 steps and bytes at a time; states holds
// the states of the 64 steps from `step`. Eight chains of states advance side
// by side, so that the multiplications do not wait on one another. Returns
// the first step not done; states[0] is then its state.
AVX2 size_t ScrambleBytesAvx2(uint8_t* p, size_t step, size_t steps, uint32_t (&states)[64]) {
  const Jump jump(64);
  __m256i v[8];
  for (size_t j = 0; j < 8; ++j) v[j] = LaneStates(states + (j / 4) * 32, 4, j % 4);
  for (; step + 64 <= steps; step += 64) {
    Xor32(p + step, KeysInOrder(v[0], v[1], v[2], v[3]));
    Xor32(p + step + 32, KeysInOrder(v[4], v[5], v[6], v[7]));
    for (auto& chain : v) chain = Advance(chain, jump);
  }
  states[0] = FirstState(v[0]);
  return step;
}

// Stride 2: 32 steps, 64 bytes at a time, while a whole block lies before
// byte `limit`. Word i of a key vector holds the keys of steps 2i and 2i + 1
// in its even bytes; its odd bytes stay as they are.
AVX2 size_t ScrambleEvenBytesAvx2(uint8_t* p, size_t step, size_t limit, uint32_t (&states)[64]) {
  const Jump jump(32);
  __m256i v[4];
  for (size_t j = 0; j < 4; ++j) v[j] = LaneStates(states + (j / 2) * 16, 2, j % 2);
  for (; step * 2 + 64 <= limit; step += 32) {
    for (size_t half = 0; half < 2; ++half) {
      Xor32(p + step * 2 + half * 32,
            _mm256_or_si256(KeysOf(v[2 * half]), _mm256_slli_epi32(KeysOf(v[2 * half + 1]), 16)));
    }
    for (auto& chain : v) chain = Advance(chain, jump);
  }
  states[0] = FirstState(v[0]);
  return step;
}

// Stride 5: 32 steps, 160 bytes at a time, while a whole block lies before
// byte `limit`. The 32 keys in step order are spread over ten 16-byte pieces
// by byte shuffles: piece b and piece b + 5 share a pattern, one in each half.
AVX2 size_t ScrambleFifthBytesAvx2(uint8_t* p, size_t step, size_t limit, uint32_t (&states)[64]) {
  const Jump jump(32);
  __m256i v[4];
  for (size_t j = 0; j < 4; ++j) v[j] = LaneStates(states, 4, j);
  __m256i spread[5];
  for (int b = 0; b < 5; ++b) {
    alignas(32) int8_t pattern[32];
    for (int q = 0; q < 16; ++q) {
      const int at = 16 * b + q;
      pattern[q] = pattern[16 + q] = at % 5 == 0 ? static_cast<int8_t>(at / 5) : static_cast<int8_t>(-128);
    }
    spread[b] = _mm256_load_si256(reinterpret_cast<const __m256i*>(pattern));
  }
  for (; step * 5 + 160 <= limit; step += 32) {
    const __m256i keys = KeysInOrder(v[0], v[1], v[2], v[3]);
    uint8_t* base = p + step * 5;
    for (int b = 0; b < 5; ++b) {
      const __m256i piece = _mm256_shuffle_epi8(keys, spread[b]);
      __m128i* low = reinterpret_cast<__m128i*>(base + 16 * b);
      __m128i* high = reinterpret_cast<__m128i*>(base + 80 + 16 * b);
      _mm_storeu_si128(low, _mm_xor_si128(_mm_loadu_si128(low), _mm256_castsi256_si128(piece)));
      _mm_storeu_si128(high, _mm_xor_si128(_mm_loadu_si128(high), _mm256_extracti128_si256(piece, 1)));
    }
    for (auto& chain : v) chain = Advance(chain, jump);
  }
  states[0] = FirstState(v[0]);
  return step;
}

#endif

// Where one pass of the scrambler stands: the byte of step i (at i * stride)
// is XORed with the key of the generator's state after step i.
struct PassCursor {
  size_t stride;
  size_t step;     // the next step
  uint32_t state;  // its state
};

// Runs the steps of a pass whose bytes lie before byte `limit`. The sequence
// is one chain; it is cut into interleaved chains that advance many steps at a
// time, so that the steps do not wait on each other.
void RunPass(uint8_t* p, PassCursor& c, size_t limit) {
  const size_t steps = (limit + c.stride - 1) / c.stride;
  if (c.step >= steps) return;
  uint32_t states[64];
  states[0] = c.state;
  FillStates(states);
  size_t step = c.step;
#ifdef SCRAMBLE_HAS_AVX2
  if (VectorsFlag() && c.stride == 1) step = ScrambleBytesAvx2(p, step, steps, states);
  else if (VectorsFlag() && c.stride == 2) step = ScrambleEvenBytesAvx2(p, step, limit, states);
  else if (VectorsFlag() && c.stride == 5) step = ScrambleFifthBytesAvx2(p, step, limit, states);
  else
#endif
  {
    const Jump jump(kLanes);
    for (; step + kLanes <= steps; step += kLanes) {
      for (size_t k = 0; k < kLanes; ++k) {
        p[(step + k) * c.stride] ^= KeyOf(states[k]);
        states[k] = states[k] * jump.mul + jump.add;
      }
    }
  }
  c.state = ScrambleTail(p, step, steps, c.stride, states[0]);
  c.step = steps;
}

// The passes run over blocks of this size in turn, so that the bytes stay in
// the cache from one pass to the next.
constexpr size_t kBlock = size_t(64) << 10;

}  // namespace

bool ScrambleVectorsEnabled() {
#ifdef SCRAMBLE_HAS_AVX2
  return VectorsFlag();
#else
  return false;
#endif
}

void SetScrambleVectorsEnabled(bool on) {
#ifdef SCRAMBLE_HAS_AVX2
  VectorsFlag() = on && CpuHasAvx2();
#else
  (void)on;
#endif
}

bool AllSeedsZero(int seedCount, const uint8_t* seeds) {
  if (seedCount < 1) return false;
  for (int i = 0; i < seedCount; ++i)
    if (seeds[i] != 0) return false;
  return true;
}

namespace {

// Bytes [0, n) of the range at p: the passes run block by block; `sum`, when
// given, takes in each block once all passes are done with it.
void ScrambleBlocks(uint8_t* p, size_t n, int seedCount, const uint8_t* seeds, uint64_t* sum) {
  static const size_t kStrides[3] = {1, 2, 5};
  const int passes = seedCount > 3 ? 3 : seedCount;
  PassCursor cursors[3];
  for (int pass = 0; pass < passes; ++pass) {
    RuntimeRandom random(seeds[pass]);
    random.Next();
    cursors[pass] = {kStrides[pass], 0, random.State()};
  }
  for (size_t block = 0; block < n; block += kBlock) {
    const size_t limit = std::min(n, block + kBlock);
    // A pass touches only bytes before `limit`, and every one of them: the
    // block is final once the last pass is done with it.
    for (int pass = 0; pass < passes; ++pass) RunPass(p, cursors[pass], limit);
    if (sum) *sum += SumBytes8(p, block, limit);
  }
}

}  // namespace

void ScrambleBytes(uint8_t* data, size_t start, size_t end, int seedCount, const uint8_t* seeds) {
  if (seedCount < 1 || AllSeedsZero(seedCount, seeds) || end <= start) return;
  ScrambleBlocks(data + start, end - start, seedCount, seeds, nullptr);
}

uint8_t ScrambleBytesSummed(uint8_t* data, size_t start, size_t end, int seedCount, const uint8_t* seeds) {
  if (end <= start) return 0;
  if (seedCount < 1 || AllSeedsZero(seedCount, seeds)) return SumBytes8(data, start, end);
  uint64_t sum = 0;
  ScrambleBlocks(data + start, end - start, seedCount, seeds, &sum);
  return static_cast<uint8_t>(sum);
}

uint8_t SumBytes8(const uint8_t* data, size_t start, size_t end) {
  uint64_t total = 0;
  size_t i = start;
#if defined(__SSE2__)
  // Sixteen bytes at a time: the sum of absolute differences from zero adds
  // each half into a 64-bit lane.
  __m128i lanes = _mm_setzero_si128();
  for (; end - i >= 16; i += 16)
    lanes = _mm_add_epi64(lanes, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)),
                                              _mm_setzero_si128()));
  alignas(16) uint64_t halves[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(halves), lanes);
  total = halves[0] + halves[1];
#endif
  for (; i < end; ++i) total += data[i];
  return static_cast<uint8_t>(total);
}

// The macros above end with this file, which may be compiled with others.
#undef SCRAMBLE_HAS_AVX2
#undef AVX2
