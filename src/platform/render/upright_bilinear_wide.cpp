// The mixes of upright bilinear draws on 512-bit vectors, sixteen pixels a
// step, the last pixels of a row in one masked block. A mix
// (p (256 − f) + q f + 128) >> 8 of 8-bit channels is, per 16-bit lane,
// 256 p + (q − p) f + 128, whose true value lies in 0..65408: wrapping
// 16-bit arithmetic gives it exactly, with one multiply.
#include "platform/render/upright_bilinear_wide.h"

#include <algorithm>

#include "platform/cpu_features.h"
#include "platform/render/simd.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(VESK_RENDER_NO_SIMD)
#define UPRIGHT_WIDE 1
// GCC 12 warns about the vectors its own AVX-512 intrinsics leave undefined on purpose.
#pragma GCC diagnostic push
#ifndef __clang__  // a warning of GCC's only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#endif

namespace upright_bilinear {

#ifdef UPRIGHT_WIDE
namespace {

#define UPRIGHT_WIDE_FN __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq")))
#define UPRIGHT_WIDE_INLINE __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq"), always_inline)) inline

bool& WideFlag() {
  static bool on = true;
  return on;
}

bool WideRuns() { return WideFlag() && CpuHasAvx512Bw() && render_simd::Enabled(); }

// The lanes of a block of sixteen that lie before `left` pixels run out.
UPRIGHT_WIDE_INLINE __mmask16 LiveOf(int left) {
  return static_cast<__mmask16>(left >= 16 ? 0xFFFF : (1u << left) - 1);
}

// Sixteen pixels p and q mixed at the fractions f × 128 (each in both
// 16-bit halves of its pixel's lane): per channel p + ((q − p) f + 128) >> 8,
// which is the mix, (256 p + (q − p) f + 128) >> 8, with the multiple of 256
// taken out. vpmulhrsw gives ((q − p) × 128 f + 2^14) >> 15 from the exact
// product, the same value, in one step.
UPRIGHT_WIDE_INLINE __m512i Mix16(__m512i p, __m512i q, __m512i f) {
  const __m512i rbMask = _mm512_set1_epi32(0x00FF00FF);
  const __m512i prb = _mm512_and_si512(p, rbMask), qrb = _mm512_and_si512(q, rbMask);
  const __m512i pag = _mm512_srli_epi16(p, 8), qag = _mm512_srli_epi16(q, 8);
  const __m512i rb = _mm512_add_epi16(prb, _mm512_mulhrs_epi16(_mm512_sub_epi16(qrb, prb), f));
  const __m512i ag = _mm512_add_epi16(pag, _mm512_mulhrs_epi16(_mm512_sub_epi16(qag, pag), f));
  return _mm512_or_si512(rb, _mm512_slli_epi16(ag, 8));
}

// MixAcross a block of sixteen target columns at a time, from the blocks
// FindColumns laid out: two loads of the block's window and a permute of
// them, or gathers where the window would be too wide.
UPRIGHT_WIDE_FN int MixAcrossWide(const uint32_t* row, const Columns& c, uint32_t* out) {
  const ColumnBlock* blocks = c.blocks.data();
  const int count = static_cast<int>(c.blocks.size());
  for (int b = 0; b < count; ++b) {
    const ColumnBlock& k = blocks[b];
    const __m512i pi = _mm512_load_si512(k.p), qi = _mm512_load_si512(k.q);
    __m512i p, q;
    if (k.first >= 0) {
      const __mmask16 low = static_cast<__mmask16>(k.window), high = static_cast<__mmask16>(k.window >> 16);
      const uint32_t* at = row + k.first;
      const __m512i w0 = _mm512_maskz_loadu_epi32(low, at);
      const __m512i w1 = _mm512_maskz_loadu_epi32(high, high ? at + 16 : at);
      p = _mm512_permutex2var_epi32(w0, pi, w1);
      q = _mm512_permutex2var_epi32(w0, qi, w1);
    } else {
      p = _mm512_i32gather_epi32(pi, row, 4);
      q = _mm512_i32gather_epi32(qi, row, 4);
    }
    const __m512i o = Mix16(p, q, _mm512_load_si512(k.weight));
    if (k.live == 0xFFFF) _mm512_storeu_si512(out + 16 * b, o);
    else _mm512_mask_storeu_epi32(out + 16 * b, static_cast<__mmask16>(k.live), o);
  }
  return c.size();
}

UPRIGHT_WIDE_FN int MixDownWide(const uint32_t* top, const uint32_t* bottom, uint32_t frac, int n, uint32_t* out) {
  const __m512i f = _mm512_set1_epi16(static_cast<short>(frac * 128));
  int i = 0;
  for (; i + 16 <= n; i += 16)
    _mm512_storeu_si512(out + i, Mix16(_mm512_loadu_si512(top + i), _mm512_loadu_si512(bottom + i), f));
  if (i < n) {
    const __mmask16 live = LiveOf(n - i);
    const __m512i p = _mm512_maskz_loadu_epi32(live, top + i), q = _mm512_maskz_loadu_epi32(live, bottom + i);
    _mm512_mask_storeu_epi32(out + i, live, Mix16(p, q, f));
  }
  return n;
}

#undef UPRIGHT_WIDE_FN
#undef UPRIGHT_WIDE_INLINE

}  // namespace

void PlanColumnBlocks(int width, Columns* c) {
  c->blocks.clear();
  if (!WideRuns()) return;
  const int n = c->size();
  c->blocks.resize(static_cast<size_t>((n + 15) / 16));
  for (int b = 0; b * 16 < n; ++b) {
    ColumnBlock& k = c->blocks[static_cast<size_t>(b)];
    const int i0 = 16 * b, count = std::min(16, n - i0);
    int lo = width, hi = 0;
    for (int j = i0; j < i0 + count; ++j) {
      lo = std::min(lo, c->left[j]);
      hi = std::max(hi, c->right[j]);
    }
    const int span = hi - lo + 1;
    k.first = span <= 32 ? lo : -1;
    const int base = std::max(k.first, 0);
    for (int j = 0; j < 16; ++j) {
      // Lanes past the last column read the window's first texel, or texel 0.
      const bool live = j < count;
      k.p[j] = live ? c->left[i0 + j] - base : 0;
      k.q[j] = live ? c->right[i0 + j] - base : 0;
      k.weight[j] = live ? c->frac[i0 + j] * 128u * 0x10001u : 0;
    }
    k.window = k.first < 0 ? 0 : span == 32 ? 0xFFFFFFFFu : (1u << span) - 1;
    k.live = count == 16 ? 0xFFFFu : (1u << count) - 1;
  }
}

int MixAcrossVector(const uint32_t* row, const Columns& c, uint32_t* out) {
  return WideRuns() && !c.blocks.empty() ? MixAcrossWide(row, c, out) : 0;
}

int MixDownVector(const uint32_t* top, const uint32_t* bottom, uint32_t frac, int n, uint32_t* out) {
  return WideRuns() ? MixDownWide(top, bottom, frac, n, out) : 0;
}

void SetWideEnabled(bool on) { WideFlag() = on; }

#else  // no vector form on this machine

void PlanColumnBlocks(int, Columns* c) { c->blocks.clear(); }
int MixAcrossVector(const uint32_t*, const Columns&, uint32_t*) { return 0; }
int MixDownVector(const uint32_t*, const uint32_t*, uint32_t, int, uint32_t*) { return 0; }
void SetWideEnabled(bool) {}

#endif

}  // namespace upright_bilinear

// The macro and the warnings switched off above end with this file, which may be compiled with others.
#ifdef UPRIGHT_WIDE
#pragma GCC diagnostic pop
#endif
#undef UPRIGHT_WIDE
