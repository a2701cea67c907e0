// Each 32-byte piece is loaded once, XORed with the keys of the three passes
// together and stored (and summed) once, instead of being walked three times.
//
// The generator states advance in chains of eight 32-bit lanes, many steps at
// a time (one multiply and one add a chain), so no step waits on the one
// before. A key is bits 28-30 of a state, bits 4-6 of its top byte: byte
// shuffles move the top bytes of the chains' lanes straight to the key's
// place in the piece, and the keys of all passes are shifted down and masked
// once, where they meet the data.
//
// Stride 1: chain c holds, in lane i, the state of step 4i + c; four chains
// give the 32 keys of a piece. Stride 2: chain c holds step 2i + c, placed on
// byte 4i + 2c; the odd bytes get no key. Stride 5: 32 steps cover five
// pieces; their keys, laid out as stride 1's, are spread over the five pieces
// by byte shuffles, each piece from the 16 keys its bytes take (the first or
// last 16, or for the middle piece one half each).
#include "gamedata/scramble_sweep.h"
#include "gamedata/scramble_generator.h"

#include "platform/cpu_features.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define SCRAMBLE_SWEEP 1
#include <immintrin.h>
#endif

namespace scramble_sweep {

#ifdef SCRAMBLE_SWEEP
namespace {

#define AVX2 __attribute__((target("avx2")))

constexpr size_t kPiece = 32;
constexpr size_t kGroup = 5 * kPiece;

bool& EnabledFlag() {
  static bool on = true;
  return on;
}

using scramble_generator::Jump;

// A pass's chains, all advancing by the same number of steps.
template <int kChains>
struct Chains {
  __m256i v[kChains];
  __m256i mul, add;

  // Chain c, lane i: the state of step i * spacing + c after `first`.
  AVX2 Chains(uint32_t first, size_t spacing, size_t advance) {
    uint32_t states[64];
    states[0] = first;
    scramble_generator::FillStates(states);
    for (int c = 0; c < kChains; ++c) {
      alignas(32) uint32_t lanes[8];
      for (size_t i = 0; i < 8; ++i) lanes[i] = states[i * spacing + static_cast<size_t>(c)];
      v[c] = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
    }
    const Jump jump(advance);
    mul = _mm256_set1_epi32(static_cast<int>(jump.mul));
    add = _mm256_set1_epi32(static_cast<int>(jump.add));
  }

  AVX2 void Advance() {
#pragma GCC unroll 4
    for (auto& chain : v) chain = _mm256_add_epi32(_mm256_mullo_epi32(chain, mul), add);
  }

  // The state of the step the chains now start at.
  AVX2 uint32_t First() const { return static_cast<uint32_t>(_mm256_cvtsi256_si32(v[0])); }
};

// The byte shuffle that moves the top byte of each 32-bit lane to byte
// `place` of that lane, zeroing the rest.
AVX2 __m256i TopByteTo(int place) {
  alignas(32) int8_t pattern[32];
  for (int i = 0; i < 32; ++i) pattern[i] = i % 4 == place ? static_cast<int8_t>(i - place + 3) : int8_t(-128);
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(pattern));
}

struct Shuffles {
  __m256i inOrder[4];  // stride 1 (and 5): chain c to byte c of each lane
  __m256i spaced[2];   // stride 2: chain c to byte 2c of each lane
  __m256i spread[5];   // stride 5: piece b's bytes from their keys' half

  AVX2 Shuffles() {
    for (int c = 0; c < 4; ++c) inOrder[c] = TopByteTo(c);
    for (int c = 0; c < 2; ++c) spaced[c] = TopByteTo(2 * c);
    for (int b = 0; b < 5; ++b) {
      alignas(32) int8_t pattern[32];
      for (int i = 0; i < 32; ++i) {
        const int position = 32 * b + i;
        pattern[i] = position % 5 == 0 ? static_cast<int8_t>(position / 5 % 16) : int8_t(-128);
      }
      spread[b] = _mm256_load_si256(reinterpret_cast<const __m256i*>(pattern));
    }
  }
};

// The top bytes of 32 steps in order, from four chains laid out as stride 1's.
AVX2 inline __m256i TopBytesInOrder(const Chains<4>& s, const Shuffles& shuffles) {
  return _mm256_or_si256(
      _mm256_or_si256(_mm256_shuffle_epi8(s.v[0], shuffles.inOrder[0]), _mm256_shuffle_epi8(s.v[1], shuffles.inOrder[1])),
      _mm256_or_si256(_mm256_shuffle_epi8(s.v[2], shuffles.inOrder[2]), _mm256_shuffle_epi8(s.v[3], shuffles.inOrder[3])));
}

template <bool kSum>
AVX2 size_t Sweep(uint8_t* p, size_t n, uint32_t (&states)[3], uint64_t* sum) {
  Chains<4> ones(states[0], 4, 32);
  Chains<2> twos(states[1], 2, 16);
  Chains<4> fives(states[2], 4, 32);
  const Shuffles shuffles;
  const __m256i low3 = _mm256_set1_epi8(7);
  __m256i total = _mm256_setzero_si256();
  size_t done = 0;
  for (; done + kGroup <= n; done += kGroup) {
    const __m256i fifths = TopBytesInOrder(fives, shuffles);
    fives.Advance();
    const __m256i firstHalf = _mm256_permute2x128_si256(fifths, fifths, 0x00);
    const __m256i lastHalf = _mm256_permute2x128_si256(fifths, fifths, 0x11);
    const __m256i sources[5] = {firstHalf, firstHalf, fifths, lastHalf, lastHalf};
#pragma GCC unroll 5
    for (int b = 0; b < 5; ++b) {
      const __m256i k1 = TopBytesInOrder(ones, shuffles);
      const __m256i k2 = _mm256_or_si256(_mm256_shuffle_epi8(twos.v[0], shuffles.spaced[0]),
                                         _mm256_shuffle_epi8(twos.v[1], shuffles.spaced[1]));
      const __m256i k5 = _mm256_shuffle_epi8(sources[b], shuffles.spread[b]);
      ones.Advance();
      twos.Advance();
      // Bits 4-6 of each top byte, down to bits 0-2 (the 16-bit shift brings
      // in bits of the next byte, which the mask drops).
      const __m256i keys =
          _mm256_and_si256(_mm256_srli_epi16(_mm256_xor_si256(_mm256_xor_si256(k1, k2), k5), 4), low3);
      __m256i* at = reinterpret_cast<__m256i*>(p + done + kPiece * static_cast<size_t>(b));
      const __m256i bytes = _mm256_xor_si256(_mm256_loadu_si256(at), keys);
      _mm256_storeu_si256(at, bytes);
      if (kSum) total = _mm256_add_epi64(total, _mm256_sad_epu8(bytes, _mm256_setzero_si256()));
    }
  }
  states[0] = ones.First();
  states[1] = twos.First();
  states[2] = fives.First();
  if (kSum) {
    alignas(32) uint64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), total);
    for (uint64_t lane : lanes) *sum += lane;
  }
  return done;
}

}  // namespace

size_t ScrambleThreePasses(uint8_t* p, size_t n, uint32_t (&states)[3], uint64_t* sum) {
  if (!Enabled() || n < kGroup) return 0;
  return sum ? Sweep<true>(p, n, states, sum) : Sweep<false>(p, n, states, nullptr);
}

bool Enabled() { return EnabledFlag() && CpuHasAvx2(); }
void SetEnabled(bool on) { EnabledFlag() = on; }

#else

size_t ScrambleThreePasses(uint8_t*, size_t, uint32_t (&)[3], uint64_t*) { return 0; }
bool Enabled() { return false; }
void SetEnabled(bool) {}

#endif

}  // namespace scramble_sweep

// The macros above end with this file, which may be compiled with others.
#undef SCRAMBLE_SWEEP
#undef AVX2
