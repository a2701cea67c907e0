// The hue/saturation/brightness kernel on 512-bit vectors, sixteen pixels at
// a time. Hue and saturation follow the AVX2 kernel's arithmetic (simd.cpp
// explains each identity) with three shortcuts that give the same values: the
// channel split and the selects use AVX-512's byte shuffles and mask
// registers, the hue sum never needs wrapping (red counts from a whole turn,
// the sector table repeats), and x / 255 is one multiply and shift.
// Brightness looks each colour byte up in the filter's own table with
// AVX-512 VBMI's byte permutes, on the same pixels while they are still in
// registers. The mode and the saturation's sign are template parameters, so
// the loop holds no branch.
#include "platform/render/hsb_kernel_wide.h"

#include "platform/cpu_features.h"
#include "platform/render/simd.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(VESK_RENDER_NO_SIMD)
#define HSB_WIDE 1
// GCC 12 warns about the vectors its own AVX-512 intrinsics leave undefined on purpose.
#pragma GCC diagnostic push
#ifndef __clang__  // a warning of GCC's only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#endif

namespace hsb_wide {

#ifdef HSB_WIDE
namespace {

#define WIDE __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq,avx512vbmi")))

bool Supported() { return CpuHasAvx512Vbmi(); }

bool& EnabledFlag() {
  static bool on = true;
  return on;
}

// x / 255 rounded down for 0 <= x <= 65534 in 32-bit lanes: x × 32897 / 2^23
// (the identity holds up to x = 66051). x fits the low 16-bit half of its
// lane, so the high half of the 16-bit product is (x × 32897) >> 16 there and
// 0 in the other half.
WIDE inline __m512i FloorDiv255x32(__m512i x) {
  return _mm512_srli_epi32(_mm512_mulhi_epu16(x, _mm512_set1_epi16(static_cast<short>(32897))), 7);
}

// The byte shuffle control that zero-extends byte `channel` of each 32-bit
// lane into that lane (shuffle indexes count within each 128-bit block).
WIDE inline __m512i ChannelPick(int channel) {
  const int k = static_cast<int>(0x80808000u) | channel;
  return _mm512_broadcast_i32x4(_mm_setr_epi32(k, k + 4, k + 8, k + 12));
}

// The constants of a sweep, made once before its loop.
struct HueConstants {
  __m512i pickR, pickG, pickB;
  __m512i picks, laneBase;
};

// hi, lo, rising and falling are bytes 0 .. 3 of each candidate lane; for
// each sector the bytes that become blue, green and red (0x80: zero). The hue
// sum below runs up to sector 12, so the six sectors repeat over all sixteen
// entries (a whole turn is six sectors, and the position inside a sector is
// the same whichever turn it is in).
WIDE inline HueConstants MakeHueConstants() {
  constexpr uint32_t kSector[6] = {0x80000201u, 0x80030001u, 0x80010002u, 0x80010300u, 0x80020100u, 0x80000103u};
  uint32_t picks[16];
  for (int i = 0; i < 16; ++i) picks[i] = kSector[i % 6];
  HueConstants c;
  c.pickR = ChannelPick(2);
  c.pickG = ChannelPick(1);
  c.pickB = ChannelPick(0);
  c.picks = _mm512_loadu_si512(picks);
  c.laneBase =
      _mm512_setr_epi32(0, 0x04040404, 0x08080808, 0x0C0C0C0C, 0, 0x04040404, 0x08080808, 0x0C0C0C0C, 0,
                        0x04040404, 0x08080808, 0x0C0C0C0C, 0, 0x04040404, 0x08080808, 0x0C0C0C0C);
  return c;
}

// Hue and saturation of sixteen pixels (one 32-bit lane each); the alpha
// byte of each result is 0 (the caller puts the alpha back).
template <bool ABS, bool SPOS>
WIDE inline __m512i HueSat(__m512i p, const HueConstants& k, int32_t shift, int S) {
  const __m512i c255 = _mm512_set1_epi32(255);
  const __m512i r = _mm512_shuffle_epi8(p, k.pickR);
  const __m512i g = _mm512_shuffle_epi8(p, k.pickG);
  const __m512i b = _mm512_shuffle_epi8(p, k.pickB);
  const __m512i mx = _mm512_max_epi32(_mm512_max_epi32(r, g), b);
  const __m512i mn = _mm512_min_epi32(_mm512_min_epi32(r, g), b);
  const __m512i C = _mm512_sub_epi32(mx, mn);
  const __m512i L2 = _mm512_add_epi32(mx, mn);
  __m512i h;
  if constexpr (ABS) {
    h = _mm512_set1_epi32(shift);
  } else {
    const __mmask16 isR = _mm512_cmpeq_epi32_mask(mx, r);
    const __mmask16 isG = static_cast<__mmask16>(~isR & _mm512_cmpeq_epi32_mask(mx, g));
    // Blue largest by default; green, then red, override. Red counts from a
    // whole turn (393216) rather than 0, so that no sum is negative: with the
    // quotient in -65536 .. 65536 and the shift in 0 .. 393215 every sum lies
    // in 65536 .. 851967 and needs no wrapping (see the sector table).
    __m512i d = _mm512_sub_epi32(r, g), base = _mm512_set1_epi32(262144);
    d = _mm512_mask_sub_epi32(d, isG, b, r);
    base = _mm512_mask_mov_epi32(base, isG, _mm512_set1_epi32(131072));
    d = _mm512_mask_sub_epi32(d, isR, g, b);
    base = _mm512_mask_mov_epi32(base, isR, _mm512_set1_epi32(393216));
    const __m512i divisor = _mm512_max_epi32(C, _mm512_set1_epi32(1));  // grey lanes: see the end
    const __m512i q = _mm512_cvttps_epi32(
        _mm512_div_ps(_mm512_cvtepi32_ps(_mm512_slli_epi32(d, 16)), _mm512_cvtepi32_ps(divisor)));
    h = _mm512_add_epi32(_mm512_add_epi32(base, q), _mm512_set1_epi32(shift));
  }
  __m512i scaled;
  if constexpr (SPOS)
    scaled = _mm512_add_epi32(C, FloorDiv255x32(_mm512_madd_epi16(C, _mm512_set1_epi32(S))));
  else
    scaled = FloorDiv255x32(_mm512_madd_epi16(C, _mm512_set1_epi32(255 + S)));
  const __m512i limit = _mm512_sub_epi32(c255, _mm512_abs_epi32(_mm512_sub_epi32(L2, c255)));
  const __m512i C2 = _mm512_min_epi32(scaled, limit);
  const __m512i lo = _mm512_srli_epi32(_mm512_sub_epi32(L2, C2), 1);
  const __m512i hi = _mm512_add_epi32(lo, C2);
  const __m512i sector = _mm512_srli_epi32(h, 16);
  const __m512i f = _mm512_and_si512(h, _mm512_set1_epi32(65535));
  const __m512i half = _mm512_set1_epi32(32768);
  const __m512i prod = _mm512_mullo_epi32(C2, f);
  const __m512i rising = _mm512_add_epi32(lo, _mm512_srli_epi32(_mm512_add_epi32(prod, half), 16));
  const __m512i falling = _mm512_add_epi32(hi, _mm512_srai_epi32(_mm512_sub_epi32(half, prod), 16));
  // hi, lo, rising, falling as the bytes of each lane; a byte shuffle picks
  // blue, green and red by sector.
  const __m512i cand = _mm512_or_si512(_mm512_or_si512(hi, _mm512_slli_epi32(lo, 8)),
                                       _mm512_or_si512(_mm512_slli_epi32(rising, 16), _mm512_slli_epi32(falling, 24)));
  const __m512i ctrl = _mm512_add_epi32(_mm512_permutexvar_epi32(sector, k.picks), k.laneBase);
  // A grey pixel (C = 0) needs no select to stay as it is: C2 = 0 makes lo,
  // hi, rising and falling all its channel value, whatever the sector.
  return _mm512_shuffle_epi8(cand, ctrl);
}

// Alpha from `alphaFrom`, the colours from `colours` (0xCA: a ? b : c, a the mask).
WIDE inline __m512i WithAlpha(__m512i alphaFrom, __m512i colours) {
  return _mm512_ternarylogic_epi32(_mm512_set1_epi32(static_cast<int>(0xFF000000u)), alphaFrom, colours, 0xCA);
}

// Brightness of sixteen pixels through the filter's own table of 256 values:
// each colour byte looks itself up (two 128-entry lookups, chosen by the
// byte's top bit); the sweep puts the alpha byte back.
struct Table {
  __m512i q0, q1, q2, q3;  // entries 0-63, 64-127, 128-191, 192-255
};

// The colour bytes of p looked up; the alpha byte of the result is not meaningful.
WIDE inline __m512i Brightness(__m512i p, const Table& t) {
  const __m512i low = _mm512_permutex2var_epi8(t.q0, p, t.q1);
  const __m512i high = _mm512_permutex2var_epi8(t.q2, p, t.q3);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(p), low, high);
}

template <bool HS, bool ABS, bool SPOS, bool BR>
WIDE int Sweep(uint32_t* px, int n, int32_t shift, int S, const uint8_t* lut) {
  Table t{};
  if constexpr (BR) {
    t.q0 = _mm512_loadu_si512(lut);
    t.q1 = _mm512_loadu_si512(lut + 64);
    t.q2 = _mm512_loadu_si512(lut + 128);
    t.q3 = _mm512_loadu_si512(lut + 192);
  }
  const HueConstants k = MakeHueConstants();
  const int whole = n & ~15;
  for (int i = 0; i < whole; i += 16) {
    const __m512i p = _mm512_loadu_si512(reinterpret_cast<const __m512i*>(px + i));
    __m512i c = p;
    if constexpr (HS) c = HueSat<ABS, SPOS>(c, k, shift, S);
    if constexpr (BR) c = Brightness(c, t);
    _mm512_storeu_si512(reinterpret_cast<__m512i*>(px + i), WithAlpha(p, c));
  }
  return whole;
}

using SweepFn = int (*)(uint32_t*, int, int32_t, int, const uint8_t*);

// By absolute mode and the saturation's sign: [without brightness, with].
template <bool HS, bool ABS, bool SPOS>
constexpr SweepFn kByBrightness[2] = {Sweep<HS, ABS, SPOS, false>, Sweep<HS, ABS, SPOS, true>};

}  // namespace

int HsbPixels(uint32_t* pixels, int n, bool hueSat, bool absolute, int32_t shift, int sat, const uint8_t* brightness) {
  if (!EnabledFlag() || !Supported() || !render_simd::Enabled()) return 0;
  const int br = brightness ? 1 : 0;
  SweepFn fn;
  if (!hueSat)
    fn = kByBrightness<false, false, true>[br];
  else if (absolute)
    fn = sat >= 0 ? kByBrightness<true, true, true>[br] : kByBrightness<true, true, false>[br];
  else
    fn = sat >= 0 ? kByBrightness<true, false, true>[br] : kByBrightness<true, false, false>[br];
  return fn(pixels, n, shift, sat, brightness);
}

void SetEnabled(bool on) { EnabledFlag() = on; }

#undef WIDE

#else  // no AVX-512 form on this machine

int HsbPixels(uint32_t*, int, bool, bool, int32_t, int, const uint8_t*) { return 0; }
void SetEnabled(bool) {}

#endif

}  // namespace hsb_wide

// The macro and the warnings switched off above end with this file, which may be compiled with others.
#ifdef HSB_WIDE
#pragma GCC diagnostic pop
#endif
#undef HSB_WIDE
