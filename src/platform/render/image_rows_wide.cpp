// The image-rows kernel on 512-bit vectors, sixteen pixels a step, for the
// draws a game frame is made of: tiles, sprites and pictures blended towards
// the source onto the screen, weighted by the source alpha or at one weight,
// brightened or not, rows plain or sampled by a column table. The arithmetic
// gives the AVX2 kernel's values (simd.cpp explains D() and the 16-bit lanes)
// in another order: D(s w + d (255 − w)) as d × (255 − w) + (s w + 128), so
// everything that depends on the source alone (brightness, weight, s w + 128)
// is worked out once a block and serves every target row that repeats the
// source row (an enlarged image), each row then paying two multiplies a lane
// pair. A row's last pixels go in one masked block, so no block reads or
// writes beyond the row; long rows start with a masked block up to the
// target's next 64-byte line, so that whole blocks store whole lines. Mask
// registers find transparent blocks (skipped) and opaque ones (copied), and
// leave the transparent pixels of mixed blocks unwritten.
#include "platform/render/image_rows_wide.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/cpu_features.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(VESK_RENDER_NO_SIMD)
#define ROWS_WIDE 1
// GCC 12 warns about the vectors its own AVX-512 intrinsics leave undefined on purpose.
#pragma GCC diagnostic push
#ifndef __clang__  // a warning of GCC's only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#endif

namespace image_rows_wide {

#ifdef ROWS_WIDE
namespace {

using render_simd::ImageRowsArgs;

#define ROWS_WIDE_FN __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq")))
#define ROWS_WIDE_LAMBDA __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq"), always_inline))
#define ROWS_WIDE_INLINE __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq"), always_inline)) inline

bool& EnabledFlag() {
  static bool on = true;
  return on;
}

constexpr int kOr3 = 0xFE;  // a | b | c

// The mask of the first `count` lanes (all sixteen from 16 on).
ROWS_WIDE_INLINE __mmask16 FirstLanes(int count) {
  return count >= 16 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << count) - 1u);
}

// Sixteen pixels at p, the lanes outside m zero and not read.
ROWS_WIDE_INLINE __m512i LoadLanes(__mmask16 m, const void* p) {
  return m == 0xFFFF ? _mm512_loadu_si512(p) : _mm512_maskz_loadu_epi32(m, p);
}

ROWS_WIDE_INLINE __m512i Div255(__m512i t128) { return _mm512_mulhi_epu16(t128, _mm512_set1_epi16(257)); }

// D(a × b) per 16-bit lane.
ROWS_WIDE_INLINE __m512i MulLanes(__m512i a, __m512i b) {
  return Div255(_mm512_add_epi16(_mm512_mullo_epi16(a, b), _mm512_set1_epi16(128)));
}

// Blending towards the source onto a target without alpha. ALPHA: weights
// D(source alpha × param), whole blocks of transparent pixels left as they
// are (the target holds 255 in its alpha bytes); else the weight param. FULL
// (param 255): opaque blocks, or every block without ALPHA, are the source
// itself. BR: the source colours brightened and inverted on the way.
template <bool ALPHA, bool FULL, bool BR>
struct WideRowsKernel {
  __m512i wc, iwc, alpha, rbMask, c128, c255, mrb, mag, invRb, invAg, alphaPick;

  ROWS_WIDE_FN WideRowsKernel(uint32_t bright, uint32_t invert, uint32_t param)
      : wc(_mm512_set1_epi16(static_cast<short>(param))),
        iwc(_mm512_set1_epi16(static_cast<short>(255 - param))),
        alpha(_mm512_set1_epi32(static_cast<int>(0xFF000000u))),
        rbMask(_mm512_set1_epi32(0x00FF00FF)),
        c128(_mm512_set1_epi16(128)),
        c255(_mm512_set1_epi16(255)),
        mrb(_mm512_set1_epi32(static_cast<int>(bright & 0x00FF00FFu))),
        mag(_mm512_set1_epi32(static_cast<int>(0x00FF0000u | ((bright >> 8) & 0xFFu)))),
        invRb(_mm512_set1_epi32(static_cast<int>(invert & 0x00FF00FFu))),
        invAg(_mm512_set1_epi32(static_cast<int>((invert >> 8) & 0xFFu))),
        // Byte 3 of every pixel (its alpha) into both of its 16-bit halves
        // (the shuffle counts bytes within each 128-bit block).
        alphaPick(_mm512_broadcast_i32x4(_mm_setr_epi32(static_cast<int>(0x80038003u),
                                                        static_cast<int>(0x80078007u),
                                                        static_cast<int>(0x800B800Bu),
                                                        static_cast<int>(0x800F800Fu)))) {}

  // The sixteen source pixels s (lanes outside m not drawn) onto `rows`
  // target rows from d. Everything that depends on the source alone is
  // worked out once: the colours, the weights w and s w + 128.
  ROWS_WIDE_INLINE void Draw(__m512i s, __mmask16 m, uint32_t* d, std::ptrdiff_t stride, int rows) const {
    __mmask16 store = ALPHA ? _mm512_mask_test_epi32_mask(m, s, alpha) : m;
    if (ALPHA && store == 0) return;
    __m512i srb = _mm512_and_si512(s, rbMask), sag = _mm512_srli_epi16(s, 8);
    if constexpr (BR) {
      // Brightness keeps the alpha (its multiplier is 255), inversion leaves it alone.
      srb = _mm512_xor_si512(MulLanes(srb, mrb), invRb);
      sag = _mm512_xor_si512(MulLanes(sag, mag), invAg);
    }
    if (FULL && (!ALPHA || _mm512_mask_cmplt_epu32_mask(store, s, alpha) == 0)) {
      const __m512i out = _mm512_ternarylogic_epi32(srb, _mm512_slli_epi16(sag, 8), alpha, kOr3);
      for (int j = 0; j < rows; ++j, d += stride) _mm512_mask_storeu_epi32(d, store, out);
      return;
    }
    __m512i w = wc, iw = iwc;
    if constexpr (ALPHA) {
      // D(alpha × 255) is the alpha itself.
      const __m512i a = _mm512_shuffle_epi8(s, alphaPick);
      w = FULL ? a : MulLanes(a, wc);
      iw = _mm512_sub_epi16(c255, w);
    }
    const __m512i swrb = _mm512_add_epi16(_mm512_mullo_epi16(srb, w), c128);
    const __m512i swag = _mm512_add_epi16(_mm512_mullo_epi16(sag, w), c128);
    for (int j = 0; j < rows; ++j, d += stride) {
      const __m512i t = LoadLanes(store, d);
      const __m512i orb = Div255(_mm512_add_epi16(_mm512_mullo_epi16(_mm512_and_si512(t, rbMask), iw), swrb));
      const __m512i oag = Div255(_mm512_add_epi16(_mm512_mullo_epi16(_mm512_srli_epi16(t, 8), iw), swag));
      _mm512_mask_storeu_epi32(d, store, _mm512_ternarylogic_epi32(orb, _mm512_slli_epi16(oag, 8), alpha, kOr3));
    }
  }
};

// Source pixels i .. i + count − 1 of a sampled row: src[columns[i + j]].
// Columns that span fewer than sixteen pixels (an enlarged image) come from
// one load, cut at the row's srcWidth pixels, and a lane permutation; others
// from a gather.
ROWS_WIDE_INLINE __m512i SampledPixels(const uint32_t* src, const int32_t* columns, int srcWidth, int i, int count) {
  const __mmask16 m = FirstLanes(count);
  const __m512i idx = LoadLanes(m, columns + i);
  const int base = columns[i];
  if (static_cast<unsigned>(columns[i + count - 1] - base) < 16u) {
    const __m512i row = _mm512_maskz_loadu_epi32(FirstLanes(srcWidth - base), src + base);
    return _mm512_permutexvar_epi32(_mm512_sub_epi32(idx, _mm512_set1_epi32(base)), row);
  }
  return _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), m, idx, src, 4);
}

// Target rows dst, dst + dstStride, ... (`group` of them) that all show the
// source row src: each block of sixteen is read and made ready once.
// When `next` is set (sampled rows), the same columns of that source row are
// prefetched block by block: the row the caller draws next.
struct RowGroupArgs {
  uint32_t* dst;
  std::ptrdiff_t dstStride;
  int group, n;
  const uint32_t* src;
  const int32_t* columns;
  int srcWidth;
  const uint32_t* next = nullptr;
};

// Rows at least this long start with the pixels up to the target's next
// 64-byte line, so that whole blocks store whole lines; shorter ones (tiles)
// go in blocks from their first pixel.
constexpr int kLongRow = 64;

// Every block of one row group.
template <class Kernel>
ROWS_WIDE_INLINE void RowGroup(const Kernel& k, const RowGroupArgs g) {
  auto block = [&k, g](int i, int count) ROWS_WIDE_LAMBDA {
    if (g.next) {
      // The block's first and last columns: the lines a block of an enlarged
      // or slightly shrunk row reads.
      _mm_prefetch(reinterpret_cast<const char*>(g.next + g.columns[i]), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(g.next + g.columns[i + count - 1]), _MM_HINT_T0);
    }
    const __m512i s = g.columns ? SampledPixels(g.src, g.columns, g.srcWidth, i, count)
                                : LoadLanes(FirstLanes(count), g.src + i);
    k.Draw(s, FirstLanes(count), g.dst + i, g.dstStride, g.group);
  };
  const int n = g.n;
  int i = 0;
  if (n >= kLongRow) {
    i = std::min(n, static_cast<int>(((64 - (reinterpret_cast<uintptr_t>(g.dst) & 63)) & 63) / 4));
    if (i > 0) block(0, i);
  }
  for (; i + 16 <= n; i += 16) block(i, 16);
  if (i < n) block(i, n - i);
}

template <bool ALPHA, bool FULL, bool BR>
ROWS_WIDE_FN void DrawRows(const ImageRowsArgs& a) {
  const WideRowsKernel<ALPHA, FULL, BR> k(a.bright, a.invert, a.param);
  // One source row for all (a.srcStride 0), or a source row for each.
  RowGroupArgs g{a.dst, a.dstStride, a.srcStride == 0 ? a.rows : 1, a.n, a.src, a.columns, a.srcWidth};
  for (int r = 0; r < a.rows; r += g.group, g.dst += g.group * g.dstStride, g.src += a.srcStride) RowGroup(k, g);
}

template <bool ALPHA, bool FULL, bool BR>
ROWS_WIDE_FN void DrawRuns(const ImageRowsArgs& a, const SourceRun* runs, int count) {
  const WideRowsKernel<ALPHA, FULL, BR> k(a.bright, a.invert, a.param);
  RowGroupArgs g{a.dst, a.dstStride, 0, a.n, nullptr, a.columns, a.srcWidth};
  for (int r = 0; r < count; ++r, g.dst += g.group * g.dstStride) {
    g.src = runs[r].src;
    g.group = runs[r].rows;
    g.next = r + 1 < count ? runs[r + 1].src : nullptr;
    if (g.group > 0) RowGroup(k, g);
  }
}

// Whether the kernel takes the draw, and then the index of its form in a
// table [alpha weights][param 255][brightness or inversion].
int FormOf(const ImageRowsArgs& a) {
  if (!EnabledFlag() || !CpuHasAvx512Bw() || !render_simd::Enabled()) return -1;
  if (a.op != render_simd::kOpLerp || a.dstAlpha || a.n <= 0) return -1;
  const bool bright = a.bright != 0x00FFFFFFu || a.invert != 0;
  return (a.alphaWeights ? 4 : 0) + (a.param == 255 ? 2 : 0) + (bright ? 1 : 0);
}

#undef ROWS_WIDE_FN
#undef ROWS_WIDE_LAMBDA
#undef ROWS_WIDE_INLINE

}  // namespace

// One core of a 2.6 GHz Xeon, medians of 5 runs interleaved with the AVX2
// kernel, load 1-5: bench_map_frame BM_HeavyFrame/2 (1280 x 960) 8.9-9.1
// against 10.0-10.3 ms, /1 2.0-2.1 against 2.4 ms; BM_MapFrame/1 0.81
// against 0.86 ms, /2 3.3-3.5 against 3.7 ms; bench_pictures
// BM_PictureFrameUnrotated/bilinear:0 3.2-3.5 against 4.3-5.3 ms;
// bench_render BM_NearestStretch2x 236 against 297 us (1280 x 960), 36
// against 41 (640 x 480), BM_AlphaBlit128 373 against 419, 85 against 95.
// At 1280 x 960 the kernel mostly waits on memory: the screen (4.9 MB) lies
// beyond the second-level cache, a third of the kernel's samples fall on
// its target loads and a sixth on its source loads. What did not pay:
// aligning rows under 64 pixels (16-pixel tiles: BM_MapFrame/1 1.08
// against 0.90 ms), prefetching the next row group's target lines (within
// the noise at 1280 x 960, 3 % slower at 640 x 480), and storing whole
// blocks in place of their pixels that are not transparent (the same).
bool BlendImageRows(const ImageRowsArgs& a) {
  const int form = a.rows > 0 ? FormOf(a) : -1;
  if (form < 0) return false;
  using Draw = void (*)(const ImageRowsArgs&);
  static constexpr Draw kDraws[8] = {
      DrawRows<false, false, false>, DrawRows<false, false, true>, DrawRows<false, true, false>,
      DrawRows<false, true, true>,   DrawRows<true, false, false>, DrawRows<true, false, true>,
      DrawRows<true, true, false>,   DrawRows<true, true, true>,
  };
  kDraws[form](a);
  return true;
}

// One core, bench_map_frame BM_HeavyFrame/2 (1280 x 960, where every tile,
// sprite and picture is drawn enlarged), medians of 7 runs interleaved, load
// 1.4-2.3: one call a run (49 000 a frame, each paying the dispatch and the
// kernel's set-up) 8.5 ms; one call a draw 8.0 ms; with the next run's source
// row prefetched 7.6 ms. /1 2.0 -> 1.96 ms; BM_MapFrame/2 3.1-3.5 -> 2.8 ms
// (load 3-6); bench_render BM_NearestStretch2x (one draw) unchanged.
bool BlendSampledRuns(const ImageRowsArgs& a, const SourceRun* runs, int count) {
  const int form = a.columns && count > 0 ? FormOf(a) : -1;
  if (form < 0) return false;
  using Draw = void (*)(const ImageRowsArgs&, const SourceRun*, int);
  static constexpr Draw kDraws[8] = {
      DrawRuns<false, false, false>, DrawRuns<false, false, true>, DrawRuns<false, true, false>,
      DrawRuns<false, true, true>,   DrawRuns<true, false, false>, DrawRuns<true, false, true>,
      DrawRuns<true, true, false>,   DrawRuns<true, true, true>,
  };
  kDraws[form](a, runs, count);
  return true;
}

void SetEnabled(bool on) { EnabledFlag() = on; }

#else  // no AVX-512 form on this machine

bool BlendImageRows(const render_simd::ImageRowsArgs&) { return false; }
bool BlendSampledRuns(const render_simd::ImageRowsArgs&, const SourceRun*, int) { return false; }
void SetEnabled(bool) {}

#endif

}  // namespace image_rows_wide

// The macro and the warnings switched off above end with this file, which may be compiled with others.
#ifdef ROWS_WIDE
#pragma GCC diagnostic pop
#endif
#undef ROWS_WIDE
