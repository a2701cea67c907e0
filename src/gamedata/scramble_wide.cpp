// Each 64-byte piece is loaded once, XORed with the keys of the three passes
// together and stored (and summed) once, instead of being walked three times.
//
// The generator states advance in chains of sixteen 32-bit lanes, many steps
// at a time (one multiply and one add a chain), so no step waits on the one
// before. A key is bits 28-30 of a state; VBMI's multishift picks, within each
// 64-bit lane, the byte from bit 28 (low state) or bit 60 (high state) straight
// into its place in the piece, so the key bytes come out in order with no
// shifting or packing. The bits above the three key bits are left as they fall
// and masked off once, where the keys meet the data.
//
// Stride 1: chain c holds, in 64-bit lane q, the states of steps 8q + 2c and
// 8q + 2c + 1; four chains give the 64 keys of a piece. Stride 2: chain c
// holds steps 4q + 2c and 4q + 2c + 1, placed on bytes 4c and 4c + 2 of the
// lane; the odd bytes get no key. Stride 5: 64 steps cover five pieces; their
// keys, laid out as stride 1's, are spread over the five pieces by byte
// permutes, each with its own pattern and zero mask.
#include "gamedata/scramble_wide.h"
#include "gamedata/scramble_generator.h"

#include "platform/cpu_features.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define SCRAMBLE_WIDE 1
#include <immintrin.h>
#endif

namespace scramble_wide {

#ifdef SCRAMBLE_WIDE
namespace {

#define WIDE __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq,avx512vbmi")))

constexpr size_t kPiece = 64;
constexpr size_t kGroup = 5 * kPiece;

bool& EnabledFlag() {
  static bool on = true;
  return on;
}

using scramble_generator::Jump;

// A pass's chains, all advancing by the same number of steps.
template <int kChains>
struct Chains {
  __m512i v[kChains];
  __m512i mul, add;

  // Chain c, lane 2q + h: the state of step q * spacing + 2c + h after `first`.
  WIDE Chains(uint32_t first, size_t spacing, size_t advance) {
    uint32_t states[64];
    states[0] = first;
    scramble_generator::FillStates(states);
    for (int c = 0; c < kChains; ++c) {
      alignas(64) uint32_t lanes[16];
      for (size_t q = 0; q < 8; ++q)
        for (size_t h = 0; h < 2; ++h) lanes[2 * q + h] = states[q * spacing + 2 * static_cast<size_t>(c) + h];
      v[c] = _mm512_load_si512(lanes);
    }
    const Jump jump(advance);
    mul = _mm512_set1_epi32(static_cast<int>(jump.mul));
    add = _mm512_set1_epi32(static_cast<int>(jump.add));
  }

  WIDE void Advance() {
#pragma GCC unroll 4
    for (auto& chain : v) chain = _mm512_add_epi32(_mm512_mullo_epi32(chain, mul), add);
  }

  // The state of the step the chains now start at.
  WIDE uint32_t First() const { return static_cast<uint32_t>(_mm512_cvtsi512_si32(v[0])); }
};

// Byte k of each 64-bit lane taken from bit 28 (k even) or bit 60 (k odd).
WIDE inline __m512i PairPicks() { return _mm512_set1_epi64(0x3C1C3C1C3C1C3C1Cll); }
// Bytes 0 and 4 from bit 28, bytes 2 and 6 from bit 60.
WIDE inline __m512i SpacedPicks() { return _mm512_set1_epi64(0x003C001C003C001Cll); }

// 64 keys in step order from four chains laid out as stride 1's.
WIDE inline __m512i KeysInOrder(const Chains<4>& s) {
  const __m512i picks = PairPicks();
  // Chain 0 fills every byte; the others overwrite their own. (The zero-masked
  // form with a full mask, as the plain one leaves GCC warning about its
  // deliberately undefined pass-through vector.)
  __m512i keys = _mm512_maskz_multishift_epi64_epi8(~0ull, picks, s.v[0]);
  keys = _mm512_mask_multishift_epi64_epi8(keys, 0x0C0C0C0C0C0C0C0Cull, picks, s.v[1]);
  keys = _mm512_mask_multishift_epi64_epi8(keys, 0x3030303030303030ull, picks, s.v[2]);
  return _mm512_mask_multishift_epi64_epi8(keys, 0xC0C0C0C0C0C0C0C0ull, picks, s.v[3]);
}

// The 32 keys of stride 2 on the even bytes of a piece, zero on the odd ones.
WIDE inline __m512i KeysOnEvenBytes(const Chains<2>& s) {
  const __m512i picks = SpacedPicks();
  const __m512i keys = _mm512_maskz_multishift_epi64_epi8(0x0505050505050505ull, picks, s.v[0]);
  return _mm512_mask_multishift_epi64_epi8(keys, 0x5050505050505050ull, picks, s.v[1]);
}

// For piece b of a group, the byte permute and mask that put the key of step
// i of stride 5 on byte 5i - 64b.
struct FifthSpread {
  __m512i index[5];
  __mmask64 mask[5];
  WIDE FifthSpread() {
    for (int b = 0; b < 5; ++b) {
      alignas(64) uint8_t at[64];
      uint64_t m = 0;
      for (int i = 0; i < 64; ++i) {
        const int position = 64 * b + i;
        at[i] = static_cast<uint8_t>(position / 5);
        if (position % 5 == 0) m |= uint64_t(1) << i;
      }
      index[b] = _mm512_load_si512(at);
      mask[b] = m;
    }
  }
};

template <bool kSum>
WIDE size_t Sweep(uint8_t* p, size_t n, uint32_t (&states)[3], uint64_t* sum) {
  Chains<4> ones(states[0], 8, 64);
  Chains<2> twos(states[1], 4, 32);
  Chains<4> fives(states[2], 8, 64);
  // Built once: its tables cost about as much as a few groups.
  static const FifthSpread spread;
  const __m512i low3 = _mm512_set1_epi8(7);
  __m512i total = _mm512_setzero_si512();
  size_t done = 0;
  for (; done + kGroup <= n; done += kGroup) {
    const __m512i fifthKeys = KeysInOrder(fives);
    fives.Advance();
#pragma GCC unroll 5
    for (int b = 0; b < 5; ++b) {
      const __m512i k1 = KeysInOrder(ones);
      const __m512i k2 = KeysOnEvenBytes(twos);
      const __m512i k5 = _mm512_maskz_permutexvar_epi8(spread.mask[b], spread.index[b], fifthKeys);
      ones.Advance();
      twos.Advance();
      // 0x96: k1 ^ k2 ^ k5; 0x78: data ^ (keys & 7).
      const __m512i keys = _mm512_ternarylogic_epi32(k1, k2, k5, 0x96);
      uint8_t* at = p + done + kPiece * static_cast<size_t>(b);
      const __m512i bytes = _mm512_ternarylogic_epi32(_mm512_loadu_si512(at), keys, low3, 0x78);
      _mm512_storeu_si512(at, bytes);
      if (kSum) total = _mm512_add_epi64(total, _mm512_sad_epu8(bytes, _mm512_setzero_si512()));
    }
  }
  states[0] = ones.First();
  states[1] = twos.First();
  states[2] = fives.First();
  if (kSum) {
    alignas(64) uint64_t lanes[8];
    _mm512_store_si512(lanes, total);
    for (uint64_t lane : lanes) *sum += lane;
  }
  return done;
}

}  // namespace

size_t ScrambleThreePasses(uint8_t* p, size_t n, uint32_t (&states)[3], uint64_t* sum) {
  if (!Enabled() || n < kGroup) return 0;
  return sum ? Sweep<true>(p, n, states, sum) : Sweep<false>(p, n, states, nullptr);
}

bool Enabled() { return EnabledFlag() && CpuHasAvx512Vbmi(); }
void SetEnabled(bool on) { EnabledFlag() = on; }

#else

size_t ScrambleThreePasses(uint8_t*, size_t, uint32_t (&)[3], uint64_t*) { return 0; }
bool Enabled() { return false; }
void SetEnabled(bool) {}

#endif

}  // namespace scramble_wide

// The macros above end with this file, which may be compiled with others.
#undef SCRAMBLE_WIDE
#undef WIDE
