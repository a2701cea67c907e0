// AVX2 kernels of the renderer. The whole file builds for baseline x86-64; only
// the kernels carry the AVX2 target, and they run only after the processor has
// been asked. Other machines (or a build with VESK_RENDER_NO_SIMD defined) get
// the scalar code alone.
//
// Channels are worked on in 16-bit lanes, eight pixels at a time: a pixel
// 0xAARRGGBB splits into "rb" (lanes B, R: p & 0x00FF00FF) and "ag" (lanes G,
// A: p >> 8 per 16-bit lane). Two identities keep the arithmetic exact and
// equal to the scalar equations:
//   D(x) = ((x + 128) × 257) >> 16 for 0 <= x <= 65279, one high multiply
//     (with t = x + 128 < 65536: (t + (t >> 8)) >> 8 == (257 t) >> 16);
//   s w + d (255 − w) + 128 = 256 d − d + (s − d) w + 128, whose true value
//     lies in 0..65535, so it can be computed with wrapping 16-bit arithmetic.
#include "platform/render/simd.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/cpu_features.h"
#include "platform/render/image_rows_wide.h"
#include "platform/render/mapped_kernel_wide.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(VESK_RENDER_NO_SIMD)
#define RENDER_HAS_AVX2 1
#include <immintrin.h>
#endif

namespace render_simd {

#ifdef RENDER_HAS_AVX2
namespace {

bool& EnabledFlag() {
  static bool on = CpuHasAvx2();
  return on;
}

#define AVX2 __attribute__((target("avx2")))

// Pixels before dst + i is 32-byte aligned (0..7).
inline int AlignHead(const uint32_t* dst) {
  return static_cast<int>(((32 - (reinterpret_cast<uintptr_t>(dst) & 31)) & 31) / 4);
}

AVX2 inline __m256i Div255(__m256i t128) { return _mm256_mulhi_epu16(t128, _mm256_set1_epi16(257)); }

// Per-lane D(s w + d (255 − w)) of channels already in 16-bit lanes.
AVX2 inline __m256i LerpLanes(__m256i s, __m256i d, __m256i w) {
  const __m256i t = _mm256_add_epi16(_mm256_sub_epi16(_mm256_slli_epi16(d, 8), d),
                                     _mm256_mullo_epi16(_mm256_sub_epi16(s, d), w));
  return Div255(_mm256_add_epi16(t, _mm256_set1_epi16(128)));
}

// D(a × b) per lane.
AVX2 inline __m256i MulLanes(__m256i a, __m256i b) {
  return Div255(_mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128)));
}

// Weights of eight pixels, each repeated in both 16-bit lanes of its pixel.
template <int WF>
AVX2 inline __m256i Weights(__m256i s, const uint8_t* wv, __m256i wc) {
  if constexpr (WF == kWConst) {
    return wc;
  } else if constexpr (WF == kWVector) {
    const __m256i w = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(wv)));
    return _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
  } else {
    const __m256i a = _mm256_srli_epi32(s, 24);
    const __m256i w = MulLanes(_mm256_or_si256(a, _mm256_slli_epi32(a, 16)), wc);
    return w;
  }
}

// Eight pixels d blended with eight source pixels s at weights w (each in both
// 16-bit lanes of its pixel).
template <int OP, bool DA>
AVX2 inline __m256i BlendPixels(__m256i s, __m256i d, __m256i w) {
  const __m256i rbMask = _mm256_set1_epi32(0x00FF00FF);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  // Blending towards an opaque colour: the alpha lane becomes D(255 w + d_a (255 − w)).
  if constexpr (OP == kOpLerp) s = _mm256_or_si256(s, alpha);
  const __m256i srb = _mm256_and_si256(s, rbMask), sag = _mm256_srli_epi16(s, 8);
  const __m256i drb = _mm256_and_si256(d, rbMask), dag = _mm256_srli_epi16(d, 8);
  __m256i orb, oag;
  if constexpr (OP == kOpLerp || OP == kOpCopy) {
    orb = LerpLanes(srb, drb, w);
    oag = LerpLanes(sag, dag, w);
  } else if constexpr (OP == kOpMul) {
    const __m256i mrb = MulLanes(drb, srb);
    const __m256i mag = _mm256_or_si256(MulLanes(dag, sag), _mm256_set1_epi32(0x00FF0000));
    orb = LerpLanes(mrb, drb, w);
    oag = LerpLanes(mag, dag, w);
  } else if constexpr (OP == kOpAdd) {
    const __m256i c255 = _mm256_set1_epi16(255);
    orb = _mm256_min_epu16(_mm256_add_epi16(drb, MulLanes(srb, w)), c255);
    oag = _mm256_min_epu16(_mm256_add_epi16(dag, MulLanes(sag, w)), c255);
  } else {
    orb = _mm256_subs_epu16(drb, MulLanes(srb, w));
    oag = _mm256_subs_epu16(dag, MulLanes(sag, w));
  }
  __m256i o = _mm256_or_si256(orb, _mm256_slli_epi16(oag, 8));
  if constexpr (!DA) o = _mm256_or_si256(o, alpha);
  return o;
}

// Eight pixels of dst[0..8) blended with src[0..8), not yet stored.
template <int OP, int WF, bool DA>
AVX2 inline __m256i BlendBlock(const uint32_t* dst, const uint32_t* src, const uint8_t* wv, __m256i wc) {
  const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
  const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
  return BlendPixels<OP, DA>(s, d, Weights<WF>(s, wv, wc));
}

// A whole run of n >= 8 pixels: the first and last eight are computed up front
// from the untouched target, the middle goes in aligned stores (stores that
// straddle cache lines cost more than the blend), and the two ends are stored
// last; where they overlap the middle they hold the same values.
template <class Block>
AVX2 inline Span WholeRun(uint32_t* dst, int n, Block block) {
  if (n < 8) return {0, 0};
  const __m256i first = block(0), last = block(n - 8);
  int i = AlignHead(dst);
  for (; i + 32 <= n; i += 32) {
    const __m256i a = block(i), b = block(i + 8), c = block(i + 16), d = block(i + 24);
    _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i), a);
    _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i + 8), b);
    _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i + 16), c);
    _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i + 24), d);
  }
  for (; i + 8 <= n; i += 8) _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i), block(i));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), first);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + n - 8), last);
  return {0, n};
}

// Each colour channel times its multiplier in `mrb` / `mag` (as Brighten
// lays them out), D() rounded, the alpha kept; then XORed with `inv`.
AVX2 inline __m256i BrightenPixels(__m256i p, __m256i mrb, __m256i mag, __m256i inv) {
  const __m256i rbMask = _mm256_set1_epi32(0x00FF00FF);
  const __m256i rb = MulLanes(_mm256_and_si256(p, rbMask), mrb);
  const __m256i ag = MulLanes(_mm256_srli_epi16(p, 8), mag);
  return _mm256_xor_si256(_mm256_or_si256(rb, _mm256_slli_epi16(ag, 8)), inv);
}

// The registers every block kernel keeps: the weight, the opaque alpha, and
// the brightness (red and blue, alpha and green) and inversion masks.
struct BlockConstants {
  __m256i wc, alpha, mrb, mag, inv;
  AVX2 BlockConstants(uint32_t bright, uint32_t invert, uint32_t wconst)
      : wc(_mm256_set1_epi16(static_cast<short>(wconst))),
        alpha(_mm256_set1_epi32(static_cast<int>(0xFF000000u))),
        mrb(_mm256_set1_epi32(static_cast<int>(bright & 0x00FF00FFu))),
        mag(_mm256_set1_epi32(static_cast<int>(0x00FF0000u | ((bright >> 8) & 0xFFu)))),
        inv(_mm256_set1_epi32(static_cast<int>(invert))) {}
};

// Weights from the source alpha, as sprites and tiles are drawn: whole blocks
// of eight transparent pixels leave the target as it is (a weight of 0 keeps
// every channel; a target without alpha holds 255 in its alpha byte), and
// with FULL (blending at parameter 255) whole blocks of opaque pixels are the
// source itself. Only mixed blocks pay for the blend. With BR the source
// colours go through brightness (and inversion) on the way, so transparent
// blocks skip that work as well.
template <int OP, bool DA, bool FULL, bool BR>
struct AlphaBlock : BlockConstants {
  using BlockConstants::BlockConstants;
  // The eight pixels to store at dst from the eight source pixels at src.
  __attribute__((target("avx2"), always_inline)) inline __m256i operator()(const uint32_t* dst,
                                                                            const uint32_t* src) const {
    return (*this)(dst, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)));
  }
  // The same from the eight source pixels s.
  __attribute__((target("avx2"), always_inline)) inline __m256i operator()(const uint32_t* dst, __m256i s) const {
    return Mix(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst)), s);
  }
  // True when the eight source pixels s leave the target as it is (all
  // transparent; a target without alpha holds 255 in its alpha byte).
  __attribute__((target("avx2"), always_inline)) inline bool Keeps(__m256i s) const {
    const __m256i a = _mm256_and_si256(s, alpha);
    return _mm256_testz_si256(a, a);
  }
  // The same from the eight target pixels d.
  __attribute__((target("avx2"), always_inline)) inline __m256i Mix(__m256i d, __m256i s) const {
    const __m256i a = _mm256_and_si256(s, alpha);
    if (_mm256_testz_si256(a, a)) return DA ? d : _mm256_or_si256(d, alpha);
    if constexpr (BR) s = BrightenPixels(s, mrb, mag, inv);
    if (FULL && _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, alpha)) == -1) return s;
    return BlendPixels<OP, DA>(s, d, Weights<kWAlpha>(s, nullptr, wc));
  }
};

template <int OP, bool DA, bool FULL, bool BR>
AVX2 Span BlendAlphaRunsAvx2(uint32_t* dst, const uint32_t* src, uint32_t bright, uint32_t invert, uint32_t wconst,
                             int n) {
  const AlphaBlock<OP, DA, FULL, BR> block(bright, invert, wconst);
  return WholeRun(dst, n, [&](int i) __attribute__((target("avx2"), always_inline)) { return block(dst + i, src + i); });
}

template <int OP, bool DA, bool BR>
AVX2 Span BlendAlphaRuns(uint32_t* dst, const uint32_t* src, uint32_t bright, uint32_t invert, uint32_t w, int n) {
  if (OP == kOpLerp && w == 255) return BlendAlphaRunsAvx2<OP, DA, true, BR>(dst, src, bright, invert, w, n);
  return BlendAlphaRunsAvx2<OP, DA, false, BR>(dst, src, bright, invert, w, n);
}

// Rows at least this long go through WholeRun, whose aligned stores pay for
// its set-up; shorter ones (tiles, sprites) store their blocks where they fall.
constexpr int kLongRow = 64;

// Every row of a draw of n >= 8 pixels a row. A short row goes in blocks of
// eight from its start; its last block, which may overlap the one before it,
// is computed from the untouched target first and stored last, so the
// overlap holds the same values.
// The block at dst from the source pixels s, stored unless they leave the
// target as it is (a store costs more than the test on sprites' and tiles'
// transparent surrounds).
template <class Block>
AVX2 inline void PutBlock(const Block& block, uint32_t* dst, __m256i s) {
  if (!block.Keeps(s)) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), block(dst, s));
}

// Source pixels i .. i + 7 of a sampled row: src[columns[i + j]]. Columns
// close together (an enlarged image) come from one load and a lane
// permutation, as long as the load stays inside the row's srcWidth pixels;
// others from a gather.
AVX2 inline __m256i SampledPixels(const uint32_t* src, const int32_t* columns, int srcWidth, int i) {
  const __m256i idx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + i));
  const int base = columns[i];
  if (base + 8 <= srcWidth && static_cast<unsigned>(columns[i + 7] - base) < 8u)
    return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + base)),
                                       _mm256_sub_epi32(idx, _mm256_set1_epi32(base)));
  return _mm256_i32gather_epi32(reinterpret_cast<const int*>(src), idx, 4);
}

// Every row of a draw whose source pixels are picked by a.columns, sampled
// on the way into the blend (no buffer of sampled pixels). The last block of a row may overlap the one before it, so
// it is computed from the untouched target first and stored last.
template <class Block>
AVX2 inline void EachSampledRow(const ImageRowsArgs& a, const Block& block) {
  const int n = a.n;
  int r = 0;
  // Target rows that repeat one source row (an image enlarged twice or
  // more): each block is sampled once for two of them.
  if (a.srcStride == 0) {
    for (; r + 2 <= a.rows; r += 2) {
      uint32_t* d0 = a.dst + r * a.dstStride;
      uint32_t* d1 = d0 + a.dstStride;
      const __m256i lastSrc = SampledPixels(a.src, a.columns, a.srcWidth, n - 8);
      const __m256i last0 = block(d0 + n - 8, lastSrc), last1 = block(d1 + n - 8, lastSrc);
      for (int i = 0; i + 8 < n; i += 8) {
        const __m256i s = SampledPixels(a.src, a.columns, a.srcWidth, i);
        if (block.Keeps(s)) continue;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d0 + i), block(d0 + i, s));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d1 + i), block(d1 + i, s));
      }
      if (block.Keeps(lastSrc)) continue;
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d0 + n - 8), last0);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d1 + n - 8), last1);
    }
  }
  for (; r < a.rows; ++r) {
    uint32_t* dst = a.dst + r * a.dstStride;
    const uint32_t* src = a.src + r * a.srcStride;
    const __m256i lastSrc = SampledPixels(src, a.columns, a.srcWidth, n - 8);
    const __m256i last = block(dst + n - 8, lastSrc);
    for (int i = 0; i + 8 < n; i += 8) PutBlock(block, dst + i, SampledPixels(src, a.columns, a.srcWidth, i));
    if (!block.Keeps(lastSrc)) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + n - 8), last);
  }
}

// Rows narrower than eight pixels: one block a row, its lanes beyond the
// row neither read nor written (masked loads and stores).
template <class Block>
AVX2 inline void EachNarrowRow(const ImageRowsArgs& a, const Block& block) {
  const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(a.n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  __m256i idx = _mm256_setzero_si256();
  if (a.columns) idx = _mm256_maskload_epi32(a.columns, mask);
  for (int r = 0; r < a.rows; ++r) {
    uint32_t* dst = a.dst + r * a.dstStride;
    const uint32_t* src = a.src + r * a.srcStride;
    const __m256i s = a.columns ? _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(src),
                                                              idx, mask, 4)
                                : _mm256_maskload_epi32(reinterpret_cast<const int*>(src), mask);
    const __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(dst), mask);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(dst), mask, block.Mix(d, s));
  }
}

template <class Block>
AVX2 inline void EachRow(const ImageRowsArgs& a, const Block& block) {
  if (a.n < 8) {
    EachNarrowRow(a, block);
    return;
  }
  if (a.columns) {
    EachSampledRow(a, block);
    return;
  }
  uint32_t* dst = a.dst;
  const uint32_t* src = a.src;
  const int n = a.n;
  for (int r = 0; r < a.rows; ++r, dst += a.dstStride, src += a.srcStride) {
    if (n >= kLongRow) {
      WholeRun(dst, n, [&](int i) __attribute__((target("avx2"), always_inline)) { return block(dst + i, src + i); });
      continue;
    }
    const __m256i lastSrc = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + n - 8));
    const __m256i last = block(dst + n - 8, lastSrc);
    for (int i = 0; i + 8 < n; i += 8) PutBlock(block, dst + i, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)));
    if (!block.Keeps(lastSrc)) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + n - 8), last);
  }
}

// A constant weight, the source alpha not used (opaque images: the panorama,
// a tileset without transparency), the source colours brightened on the way
// with BR. With FULL (blending at weight 255) the result is the source colour,
// opaque, whatever the target held.
template <int OP, bool DA, bool FULL, bool BR>
struct ConstBlock : BlockConstants {
  using BlockConstants::BlockConstants;
  __attribute__((target("avx2"), always_inline)) inline __m256i operator()(const uint32_t* dst,
                                                                            const uint32_t* src) const {
    return (*this)(dst, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)));
  }
  __attribute__((target("avx2"), always_inline)) inline __m256i operator()(const uint32_t* dst, __m256i s) const {
    if constexpr (BR) s = BrightenPixels(s, mrb, mag, inv);
    if constexpr (FULL) return _mm256_or_si256(s, alpha);
    return BlendPixels<OP, DA>(s, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst)), wc);
  }
  __attribute__((target("avx2"), always_inline)) inline __m256i Mix(__m256i d, __m256i s) const {
    if constexpr (BR) s = BrightenPixels(s, mrb, mag, inv);
    if constexpr (FULL) return _mm256_or_si256(s, alpha);
    return BlendPixels<OP, DA>(s, d, wc);
  }
  __attribute__((target("avx2"), always_inline)) inline bool Keeps(__m256i) const { return false; }
};

template <int OP, bool DA, bool BR>
AVX2 void BlendImageRowsAvx2(const ImageRowsArgs& a) {
  const bool full = OP == kOpLerp && a.param == 255;
  if (a.alphaWeights) {
    if (full) EachRow(a, AlphaBlock<OP, DA, true, BR>(a.bright, a.invert, a.param));
    else EachRow(a, AlphaBlock<OP, DA, false, BR>(a.bright, a.invert, a.param));
  } else {
    if (full) EachRow(a, ConstBlock<OP, DA, true, BR>(a.bright, a.invert, a.param));
    else EachRow(a, ConstBlock<OP, DA, false, BR>(a.bright, a.invert, a.param));
  }
}

template <int OP, bool DA>
AVX2 void BlendImageRowsPick(const ImageRowsArgs& a) {
  if (a.bright != 0x00FFFFFFu || a.invert != 0) BlendImageRowsAvx2<OP, DA, true>(a);
  else BlendImageRowsAvx2<OP, DA, false>(a);
}

template <int OP, int WF, bool DA>
AVX2 Span BlendAvx2(uint32_t* dst, const uint32_t* src, const uint8_t* wv, uint32_t wconst, int n) {
  if constexpr (DA && (OP == kOpAdd || OP == kOpSub)) {
    return {0, 0};
  } else if constexpr (WF == kWAlpha) {
    return BlendAlphaRuns<OP, DA, false>(dst, src, 0x00FFFFFFu, 0, wconst, n);
  } else {
    const __m256i wc = _mm256_set1_epi16(static_cast<short>(wconst));
    return WholeRun(dst, n, [=](int i) __attribute__((target("avx2"))) {
      return BlendBlock<OP, WF, DA>(dst + i, src + i, wv + i, wc);
    });
  }
}

// Additive at full weight onto an opaque target: D(s × 255) = s, a saturating byte add.
AVX2 Span AddFullAvx2(uint32_t* dst, const uint32_t* src, int n) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  return WholeRun(dst, n, [=](int i) __attribute__((target("avx2"))) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    return _mm256_or_si256(_mm256_adds_epu8(s, d), alpha);
  });
}

// A constant colour at a constant weight: the source terms are worked out once.
AVX2 Span SolidLerpAvx2(bool dstAlpha, uint32_t* dst, uint32_t colour, uint32_t w, int n) {
  const uint32_t s = colour | 0xFF000000u;
  // s w + 128 per 16-bit lane, lanes laid out as the pixel splits into rb and ag.
  auto term = [w](uint32_t lanes) { return ((lanes & 0xFFu) * w + 128) | (((lanes >> 16) & 0xFFu) * w + 128) << 16; };
  const __m256i krb = _mm256_set1_epi32(static_cast<int>(term(s & 0x00FF00FFu)));
  const __m256i kag = _mm256_set1_epi32(static_cast<int>(term((s >> 8) & 0x00FF00FFu)));
  const __m256i iw = _mm256_set1_epi16(static_cast<short>(255 - w)), m257 = _mm256_set1_epi16(257);
  const __m256i rbMask = _mm256_set1_epi32(0x00FF00FF);
  const __m256i alpha = _mm256_set1_epi32(dstAlpha ? 0 : static_cast<int>(0xFF000000u));
  return WholeRun(dst, n, [=](int i) __attribute__((target("avx2"))) {
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    const __m256i rb = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(d, rbMask), iw), krb);
    const __m256i ag = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(d, 8), iw), kag);
    const __m256i o = _mm256_or_si256(_mm256_mulhi_epu16(rb, m257), _mm256_slli_epi16(_mm256_mulhi_epu16(ag, m257), 8));
    return _mm256_or_si256(o, alpha);
  });
}

// Adding or subtracting D(s w) per channel onto an opaque target (alpha stays 255).
template <bool ADD>
AVX2 Span SolidAddSubAvx2(uint32_t* dst, uint32_t colour, uint32_t w, int n) {
  auto D = [](uint32_t x) { x += 128; return (x + (x >> 8)) >> 8; };
  const uint32_t k = (D(((colour >> 16) & 0xFFu) * w) << 16) | (D(((colour >> 8) & 0xFFu) * w) << 8) |
                     D((colour & 0xFFu) * w);
  const __m256i kv = _mm256_set1_epi32(static_cast<int>(k));
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  return WholeRun(dst, n, [=](int i) __attribute__((target("avx2"))) {
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    return _mm256_or_si256(ADD ? _mm256_adds_epu8(d, kv) : _mm256_subs_epu8(d, kv), alpha);
  });
}

// Brightness: each colour channel times its multiplier, D() rounded; the
// alpha lane is multiplied by 255, which D() gives back unchanged.
AVX2 int BrightenAvx2(const uint32_t* src, uint32_t bright, uint32_t invert, int n, uint32_t* out) {
  const __m256i mrb = _mm256_set1_epi32(static_cast<int>(bright & 0x00FF00FFu));
  const __m256i mag = _mm256_set1_epi32(static_cast<int>(0x00FF0000u | ((bright >> 8) & 0xFFu)));
  const __m256i inv = _mm256_set1_epi32(static_cast<int>(invert));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), BrightenPixels(p, mrb, mag, inv));
  }
  return i;
}

AVX2 Span CopyOpaqueAvx2(uint32_t* dst, const uint32_t* src, int n) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  return WholeRun(dst, n, [=](int i) __attribute__((target("avx2"))) {
    return _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), alpha);
  });
}

// One row of the streaming copy: normal stores up to the first 64-byte line
// of the target and after the last whole one, streaming stores (two halves of
// each line, in order, so the write-combining buffer sends whole lines) between.
AVX2 void CopyOpaqueRowStreamAvx2(uint32_t* dst, const uint32_t* src, int n) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int head = static_cast<int>(((64 - (reinterpret_cast<uintptr_t>(dst) & 63)) & 63) / 4);
  head = std::min(head, n);
  for (int i = 0; i < head; ++i) dst[i] = src[i] | 0xFF000000u;
  int i = head;
  for (; i + 16 <= n; i += 16) {
    const __m256i a = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), alpha);
    const __m256i b = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 8)), alpha);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + i), a);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + i + 8), b);
  }
  for (; i < n; ++i) dst[i] = src[i] | 0xFF000000u;
}

AVX2 void CopyOpaqueRowsStreamAvx2(uint32_t* dst, std::ptrdiff_t dstStride, const uint32_t* src,
                                   std::ptrdiff_t srcStride, int n, int rows) {
  for (int r = 0; r < rows; ++r) CopyOpaqueRowStreamAvx2(dst + r * dstStride, src + r * srcStride, n);
  // Streaming stores are weakly ordered: whatever reads the target next must see them.
  _mm_sfence();
}

// Enlarging: eight outputs come from at most eight neighbouring texels, so one
// load from the first of them and a lane permutation give all eight.
AVX2 int SampleNearestEnlargeAvx2(const uint32_t* row, int64_t U, int64_t dU, int W, int n, uint32_t* out) {
  if (n < 8 || U < 0 || dU < 0 || dU > 65536 || U + int64_t{n} * dU >= (int64_t{1} << 31)) return 0;
  const int32_t u0 = static_cast<int32_t>(U), du = static_cast<int32_t>(dU);
  __m256i uv = _mm256_add_epi32(_mm256_set1_epi32(u0), _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                                                           _mm256_set1_epi32(du)));
  const __m256i step = _mm256_set1_epi32(du * 8);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i idx = _mm256_srli_epi32(uv, 16);
    const int base = _mm_cvtsi128_si32(_mm256_castsi256_si128(idx));
    if (base + 8 > W) break;
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + base));
    const __m256i o = _mm256_permutevar8x32_epi32(t, _mm256_sub_epi32(idx, _mm256_set1_epi32(base)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), o);
    uv = _mm256_add_epi32(uv, step);
  }
  return i;
}

// Nearest in any direction, eight pixels at a time: texel indices clamped to
// the image, one gather. Positions are linear in i, so checking both ends of
// the run keeps every lane's position inside int32.
AVX2 int SampleNearestAvx2(const uint32_t* pixels, int stride, int W, int H, int64_t U, int64_t V, int64_t dU,
                           int64_t dV, int n, uint32_t* out) {
  constexpr int64_t kMax = (int64_t{1} << 31) - 1;
  auto inRange = [](int64_t v) { return v >= -kMax && v <= kMax; };
  const int m = n & ~7;
  if (m == 0 || int64_t{H} * stride > kMax) return 0;
  if (!inRange(U) || !inRange(V) || !inRange(U + int64_t{m - 1} * dU) || !inRange(V + int64_t{m - 1} * dV)) return 0;
  if (!inRange(dU * 8) || !inRange(dV * 8)) return 0;
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i u = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(U)),
                               _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int32_t>(dU))));
  __m256i v = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(V)),
                               _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int32_t>(dV))));
  const __m256i stepU = _mm256_set1_epi32(static_cast<int32_t>(dU * 8)), stepV = _mm256_set1_epi32(static_cast<int32_t>(dV * 8));
  const __m256i zero = _mm256_setzero_si256(), wMax = _mm256_set1_epi32(W - 1), hMax = _mm256_set1_epi32(H - 1);
  const __m256i vStride = _mm256_set1_epi32(stride);
  for (int i = 0; i < m; i += 8) {
    const __m256i tx = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(u, 16), zero), wMax);
    const __m256i ty = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(v, 16), zero), hMax);
    const __m256i idx = _mm256_add_epi32(_mm256_mullo_epi32(ty, vStride), tx);
    const __m256i o = _mm256_i32gather_epi32(reinterpret_cast<const int*>(pixels), idx, 4);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), o);
    u = _mm256_add_epi32(u, stepU);
    v = _mm256_add_epi32(v, stepV);
  }
  return m;
}

// Bilinear, eight pixels at a time where all four texels of each lie inside the
// source (a pixel's two texels of one row are neighbours, one 64-bit gather).
// h = t0 (256 − f) + t1 f + 128 = 256 t0 + (t1 − t0) f + 128 lies in 0..65535,
// so the wrapping 16-bit lanes hold it exactly.
AVX2 inline __m256i MixLanes(__m256i a, __m256i b, __m256i f) {
  const __m256i t = _mm256_add_epi16(_mm256_slli_epi16(a, 8), _mm256_mullo_epi16(_mm256_sub_epi16(b, a), f));
  return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_set1_epi16(128)), 8);
}

// The 8-bit fractions ((p >> 8) & 255) of eight 16.16 positions, each in
// both 16-bit lanes of its pixel: byte 1 of each position, one shuffle (the
// rotated bilinear frame of bench_pictures: the fused kernel from 123.6 to
// 120.0 million instructions, callgrind, one frame).
AVX2 inline __m256i Fractions(__m256i p) {
  const __m256i pick = _mm256_setr_epi8(1, -128, 1, -128, 5, -128, 5, -128, 9, -128, 9, -128, 13, -128, 13, -128,
                                        1, -128, 1, -128, 5, -128, 5, -128, 9, -128, 9, -128, 13, -128, 13, -128);
  return _mm256_shuffle_epi8(p, pick);
}

// The bilinear mix of eight pixels' four texels: each row mixed at fx, then
// the two rows at fy, every step rounded as SampleRow rounds it; the row
// mixes stay in their channel lanes for the mix between them, not joined
// into pixels and split again (the rotated bilinear frame of
// bench_pictures: the fused kernel from 130.2 to 123.6 million
// instructions, callgrind, one frame).
AVX2 inline __m256i MixSquare(__m256i t00, __m256i t10, __m256i t01, __m256i t11, __m256i fx, __m256i fy) {
  const __m256i m = _mm256_set1_epi32(0x00FF00FF);
  const __m256i rb0 = MixLanes(_mm256_and_si256(t00, m), _mm256_and_si256(t10, m), fx);
  const __m256i rb1 = MixLanes(_mm256_and_si256(t01, m), _mm256_and_si256(t11, m), fx);
  const __m256i ag0 = MixLanes(_mm256_srli_epi16(t00, 8), _mm256_srli_epi16(t10, 8), fx);
  const __m256i ag1 = MixLanes(_mm256_srli_epi16(t01, 8), _mm256_srli_epi16(t11, 8), fx);
  return _mm256_or_si256(MixLanes(rb0, rb1, fy), _mm256_slli_epi16(MixLanes(ag0, ag1, fy), 8));
}

// Texel pairs (t, t + 1) at eight indices, split into the left and right texels in pixel order.
AVX2 inline void GatherPairs(const uint32_t* base, __m256i idx, __m256i* left, __m256i* right) {
  // Gather pixels 0, 1, 4, 5 and 2, 3, 6, 7: the 64-bit unpacks below restore the order.
  const __m256i perm = _mm256_permutevar8x32_epi32(idx, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
  const auto* b = reinterpret_cast<const long long*>(base);
  const __m256i ga = _mm256_i32gather_epi64(b, _mm256_castsi256_si128(perm), 4);
  const __m256i gb = _mm256_i32gather_epi64(b, _mm256_extracti128_si256(perm, 1), 4);
  // Per 128-bit lane: (l0, r0, l1, r1) -> (l0, l1, r0, r1).
  const __m256i sa = _mm256_shuffle_epi32(ga, _MM_SHUFFLE(3, 1, 2, 0));
  const __m256i sb = _mm256_shuffle_epi32(gb, _MM_SHUFFLE(3, 1, 2, 0));
  *left = _mm256_unpacklo_epi64(sa, sb);
  *right = _mm256_unpackhi_epi64(sa, sb);
}

AVX2 int SampleBilinearAvx2(const uint32_t* pixels, int stride, int W, int H, int64_t U, int64_t V, int64_t dU,
                            int64_t dV, int n, uint32_t* out) {
  constexpr int64_t kMin = INT32_MIN, kMax = INT32_MAX;
  if (n < 8 || W < 2 || H < 2 || stride < W || int64_t{H} * stride >= kMax) return 0;
  const int64_t Ue = U + (n - 1) * dU, Ve = V + (n - 1) * dV;
  if (U < kMin || U > kMax || Ue < kMin || Ue > kMax || V < kMin || V > kMax || Ve < kMin || Ve > kMax) return 0;
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i uv = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(U)),
                                _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int32_t>(dU))));
  __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(V)),
                                _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int32_t>(dV))));
  const __m256i stepU = _mm256_set1_epi32(static_cast<int32_t>(dU * 8));
  const __m256i stepV = _mm256_set1_epi32(static_cast<int32_t>(dV * 8));
  // Inside when 0 <= x <= W − 2 and 0 <= y <= H − 2 (unsigned compare folds both ends).
  const __m256i xLim = _mm256_set1_epi32(W - 2), yLim = _mm256_set1_epi32(H - 2);
  const __m256i vStride = _mm256_set1_epi32(stride);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i ux = _mm256_srai_epi32(uv, 16), vy = _mm256_srai_epi32(vv, 16);
    const __m256i outX = _mm256_cmpeq_epi32(_mm256_max_epu32(ux, xLim), xLim);
    const __m256i outY = _mm256_cmpeq_epi32(_mm256_max_epu32(vy, yLim), yLim);
    if (_mm256_movemask_epi8(_mm256_and_si256(outX, outY)) != -1) break;
    const __m256i idx = _mm256_add_epi32(_mm256_mullo_epi32(vy, vStride), ux);
    __m256i t00, t10, t01, t11;
    GatherPairs(pixels, idx, &t00, &t10);
    GatherPairs(pixels + stride, idx, &t01, &t11);
    const __m256i fx = Fractions(uv), fy = Fractions(vv);
    const __m256i o = MixSquare(t00, t10, t01, t11, fx, fy);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), o);
    uv = _mm256_add_epi32(uv, stepU);
    vv = _mm256_add_epi32(vv, stepV);
  }
  return i;
}

// ---- sampling through an affine map, fused into the blend ------------------

// Eight texels at the indices idx of `base`: eight scalar loads joined by
// shuffles, in place of a gather, which is slow on some processors (the
// rotated nearest frame of bench_pictures: 9.9 -> 9.0 ms, interleaved runs).
__attribute__((target("avx2"), always_inline)) inline __m256i FetchTexels(const uint32_t* base, __m256i idx) {
  const __m128i lo = _mm256_castsi256_si128(idx), hi = _mm256_extracti128_si256(idx, 1);
  const uint64_t i01 = static_cast<uint64_t>(_mm_cvtsi128_si64(lo)), i23 = static_cast<uint64_t>(_mm_extract_epi64(lo, 1));
  const uint64_t i45 = static_cast<uint64_t>(_mm_cvtsi128_si64(hi)), i67 = static_cast<uint64_t>(_mm_extract_epi64(hi, 1));
  auto at = [base](uint64_t pair, int half) {
    return _mm_cvtsi32_si128(static_cast<int>(base[static_cast<uint32_t>(pair >> (32 * half))]));
  };
  const __m128i a = _mm_unpacklo_epi64(_mm_unpacklo_epi32(at(i01, 0), at(i01, 1)), _mm_unpacklo_epi32(at(i23, 0), at(i23, 1)));
  const __m128i b = _mm_unpacklo_epi64(_mm_unpacklo_epi32(at(i45, 0), at(i45, 1)), _mm_unpacklo_epi32(at(i67, 0), at(i67, 1)));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
}

// GatherPairs with loads: the texel pairs (t, t + 1) at eight indices of
// `base`, eight 64-bit loads joined by shuffles, split into the left and
// right texels in pixel order (the rotated bilinear frame of bench_pictures:
// 19.0 -> 15.4 ms, medians of three interleaved runs, load 15).
__attribute__((target("avx2"), always_inline)) inline void LoadPairs(const uint32_t* base, __m256i idx, __m256i* left,
                                                                     __m256i* right) {
  const __m128i lo = _mm256_castsi256_si128(idx), hi = _mm256_extracti128_si256(idx, 1);
  const uint64_t i01 = static_cast<uint64_t>(_mm_cvtsi128_si64(lo)), i23 = static_cast<uint64_t>(_mm_extract_epi64(lo, 1));
  const uint64_t i45 = static_cast<uint64_t>(_mm_cvtsi128_si64(hi)), i67 = static_cast<uint64_t>(_mm_extract_epi64(hi, 1));
  auto pair = [base](uint64_t two) {
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + static_cast<uint32_t>(two)));
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(a), reinterpret_cast<const double*>(base + (two >> 32))));
  };
  // Pixels 0, 1, 4, 5 and 2, 3, 6, 7, as GatherPairs gathers them.
  const __m256i ga = _mm256_inserti128_si256(_mm256_castsi128_si256(pair(i01)), pair(i45), 1);
  const __m256i gb = _mm256_inserti128_si256(_mm256_castsi128_si256(pair(i23)), pair(i67), 1);
  const __m256i sa = _mm256_shuffle_epi32(ga, _MM_SHUFFLE(3, 1, 2, 0));
  const __m256i sb = _mm256_shuffle_epi32(gb, _MM_SHUFFLE(3, 1, 2, 0));
  *left = _mm256_unpacklo_epi64(sa, sb);
  *right = _mm256_unpackhi_epi64(sa, sb);
}

// The positions of eight pixels of a segment and the image they are read from.
struct MappedSampler {
  const uint32_t* pixels;
  __m256i laneU, laneV, stepU, stepV, stride, wMax, hMax, xLim, yLim;
  int32_t dU, dV;
  int W, H;
  AVX2 explicit MappedSampler(const MappedArgs& a)
      : pixels(a.pixels),
        laneU(_mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(a.dU))),
        laneV(_mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(a.dV))),
        stepU(_mm256_set1_epi32(a.dU * 8)),
        stepV(_mm256_set1_epi32(a.dV * 8)),
        stride(_mm256_set1_epi32(a.stride)),
        wMax(_mm256_set1_epi32(a.W - 1)),
        hMax(_mm256_set1_epi32(a.H - 1)),
        xLim(_mm256_set1_epi32(a.W - 2)),
        yLim(_mm256_set1_epi32(a.H - 2)),
        dU(a.dU),
        dV(a.dV),
        W(a.W),
        H(a.H) {}

  // The positions of pixels i .. i + 7 of the segment starting at (u, v).
  // Exact: the caller keeps every position of the segment inside int32.
  __attribute__((target("avx2"), always_inline)) inline void Positions(int32_t u, int32_t v, int i, __m256i* uv,
                                                                       __m256i* vv) const {
    *uv = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(u + static_cast<int64_t>(i) * dU)), laneU);
    *vv = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(v + static_cast<int64_t>(i) * dV)), laneV);
  }

  // True when every texel the n pixels from (u, v) read lies inside the
  // image, so that no index needs clamping (positions are linear in the
  // pixel: both ends inside means all inside).
  template <bool BIL>
  bool Inside(int32_t u, int32_t v, int n) const {
    const int64_t ue = u + int64_t{n - 1} * dU, ve = v + int64_t{n - 1} * dV;
    const int64_t xMax = BIL ? W - 2 : W - 1, yMax = BIL ? H - 2 : H - 1;
    auto in = [](int64_t p, int64_t hi) { return (p >> 16) >= 0 && (p >> 16) <= hi; };
    return in(u, xMax) && in(ue, xMax) && in(v, yMax) && in(ve, yMax);
  }

  // Texel (clamp(x), clamp(y)) of eight pixels, or (x, y) when CLAMP is off.
  template <bool CLAMP>
  __attribute__((target("avx2"), always_inline)) inline __m256i Texels(__m256i x, __m256i y) const {
    if constexpr (CLAMP) {
      const __m256i zero = _mm256_setzero_si256();
      x = _mm256_min_epi32(_mm256_max_epi32(x, zero), wMax);
      y = _mm256_min_epi32(_mm256_max_epi32(y, zero), hMax);
    }
    return FetchTexels(pixels, _mm256_add_epi32(_mm256_mullo_epi32(y, stride), x));
  }

  // The source pixels at the positions (uv, vv); without CLAMP every texel
  // they read lies inside the image.
  template <bool BIL, bool CLAMP>
  __attribute__((target("avx2"), always_inline)) inline __m256i operator()(__m256i uv, __m256i vv) const {
    const __m256i ux = _mm256_srai_epi32(uv, 16), vy = _mm256_srai_epi32(vv, 16);
    if constexpr (!BIL) {
      return Texels<CLAMP>(ux, vy);
    } else {
      __m256i t00, t10, t01, t11;
      bool inside = !CLAMP;
      if constexpr (CLAMP) {
        const __m256i inX = _mm256_cmpeq_epi32(_mm256_max_epu32(ux, xLim), xLim);
        const __m256i inY = _mm256_cmpeq_epi32(_mm256_max_epu32(vy, yLim), yLim);
        inside = _mm256_movemask_epi8(_mm256_and_si256(inX, inY)) == -1;
      }
      if (inside) {
        const __m256i idx = _mm256_add_epi32(_mm256_mullo_epi32(vy, stride), ux);
        LoadPairs(pixels, idx, &t00, &t10);
        LoadPairs(pixels + _mm_cvtsi128_si32(_mm256_castsi256_si128(stride)), idx, &t01, &t11);
      } else {
        // At the image's edge: each texel clamped on its own, as SampleRow clamps.
        const __m256i one = _mm256_set1_epi32(1);
        const __m256i ux1 = _mm256_add_epi32(ux, one), vy1 = _mm256_add_epi32(vy, one);
        t00 = Texels<true>(ux, vy);
        t10 = Texels<true>(ux1, vy);
        t01 = Texels<true>(ux, vy1);
        t11 = Texels<true>(ux1, vy1);
      }
      const __m256i fx = Fractions(uv), fy = Fractions(vv);
      return MixSquare(t00, t10, t01, t11, fx, fy);
    }
  }
};

// One segment of n >= 8 pixels: blocks of eight from its start, their
// positions stepped on from block to block; the last block (which may overlap
// the one before it) computed from the untouched target first and stored
// last, so the overlap holds the same values.
template <bool BIL, bool CLAMP, class Block>
AVX2 inline void MappedRun(const MappedSampler& sample, const MappedSegment& g, const Block& block) {
  uint32_t* dst = g.dst;
  const int n = g.n;
  __m256i uv, vv;
  sample.Positions(g.u, g.v, n - 8, &uv, &vv);
  const __m256i lastSrc = sample.template operator()<BIL, CLAMP>(uv, vv);
  const __m256i last = block(dst + n - 8, lastSrc);
  sample.Positions(g.u, g.v, 0, &uv, &vv);
  for (int i = 0; i + 8 < n; i += 8) {
    PutBlock(block, dst + i, sample.template operator()<BIL, CLAMP>(uv, vv));
    uv = _mm256_add_epi32(uv, sample.stepU);
    vv = _mm256_add_epi32(vv, sample.stepV);
  }
  if (!block.Keeps(lastSrc)) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + n - 8), last);
}

// Every segment; those whose texels all lie inside the image skip the
// clamping, and positions step on from block to block (the rotated frame of
// bench_pictures, medians of three interleaved runs at load 17: nearest 8.5
// -> 7.4 ms, bilinear 15.6 -> 15.5 ms; the same draws from one image that
// stays in the caches: 6.2 -> 5.6 ms and 14.5 -> 11.6 ms).
// A segment under eight pixels goes in one block whose lanes beyond it are
// neither read nor written (their samples are clamped into the image, so
// reading them is safe).
template <bool BIL, class Block>
AVX2 void EachMappedSegment(const MappedArgs& a, const MappedSegment* segs, int count, const Block& block) {
  const MappedSampler sample(a);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (int k = 0; k < count; ++k) {
    const MappedSegment& g = segs[k];
    if (g.n >= 8) {
      if (sample.Inside<BIL>(g.u, g.v, g.n)) MappedRun<BIL, false>(sample, g, block);
      else MappedRun<BIL, true>(sample, g, block);
      continue;
    }
    const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(g.n), lanes);
    __m256i uv, vv;
    sample.Positions(g.u, g.v, 0, &uv, &vv);
    const __m256i s = sample.template operator()<BIL, true>(uv, vv);
    const __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(g.dst), mask);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(g.dst), mask, block.Mix(d, s));
  }
}

template <int OP, bool DA, bool BR, bool BIL>
AVX2 void BlendMappedAvx2(const MappedArgs& a, const MappedSegment* segs, int count) {
  const bool full = OP == kOpLerp && a.param == 255;
  if (a.alphaWeights) {
    if (full) EachMappedSegment<BIL>(a, segs, count, AlphaBlock<OP, DA, true, BR>(a.bright, a.invert, a.param));
    else EachMappedSegment<BIL>(a, segs, count, AlphaBlock<OP, DA, false, BR>(a.bright, a.invert, a.param));
  } else {
    if (full) EachMappedSegment<BIL>(a, segs, count, ConstBlock<OP, DA, true, BR>(a.bright, a.invert, a.param));
    else EachMappedSegment<BIL>(a, segs, count, ConstBlock<OP, DA, false, BR>(a.bright, a.invert, a.param));
  }
}

template <int OP, bool DA>
AVX2 void BlendMappedPick(const MappedArgs& a, const MappedSegment* segs, int count) {
  const bool br = a.bright != 0x00FFFFFFu || a.invert != 0;
  if (a.bilinear) br ? BlendMappedAvx2<OP, DA, true, true>(a, segs, count) : BlendMappedAvx2<OP, DA, false, true>(a, segs, count);
  else br ? BlendMappedAvx2<OP, DA, true, false>(a, segs, count) : BlendMappedAvx2<OP, DA, false, false>(a, segs, count);
}

// ---- a solid colour through a coverage mask ----------------------------------

inline uint64_t Load8(const uint8_t* p) {
  uint64_t v;
  __builtin_memcpy(&v, p, 8);
  return v;
}

// The columns [lo, hi) of c[0..n) between the first and the last non-zero
// coverage; false when the row has none.
// Eight bytes at a time; byte i of a word is its bits 8i..8i+7.
inline bool TrimRow(const uint8_t* c, int n, int* lo, int* hi) {
  int a = 0;
  for (;; a += 8) {
    if (a + 8 > n) {
      while (a < n && c[a] == 0) ++a;
      if (a == n) return false;
      break;
    }
    if (const uint64_t v = Load8(c + a)) {
      a += __builtin_ctzll(v) >> 3;
      break;
    }
  }
  int b = n;
  for (;; b -= 8) {
    if (b - 8 < a) {
      while (c[b - 1] == 0) --b;
      break;
    }
    if (const uint64_t v = Load8(c + b - 8)) {
      b -= __builtin_clzll(v) >> 3;
      break;
    }
  }
  *lo = a;
  *hi = b;
  return true;
}

// Eight pixels at dst under the coverage bytes cv (lane i in byte i): the value
// to store, or false when every coverage is zero (the pixels stay as they are).
template <int OP, bool DA, bool PW, bool FILL>
AVX2 inline bool SolidBlock(const uint32_t* dst, uint64_t cv, __m256i s, __m256i param, __m256i* out) {
  if (cv == 0) return false;
  if (FILL && cv == ~uint64_t{0}) {
    *out = s;
    return true;
  }
  __m256i w = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(cv)));
  w = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
  if constexpr (PW) w = MulLanes(w, param);
  *out = BlendPixels<OP, DA>(s, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst)), w);
  return true;
}

template <int OP, bool DA, bool PW, bool FILL>
AVX2 void SolidMaskAvx2(const SolidMaskArgs& a) {
  const __m256i s = _mm256_set1_epi32(static_cast<int>(a.colour));
  const __m256i param = _mm256_set1_epi16(static_cast<short>(a.param));
  const int n = a.n;
  for (int r = 0; r < a.rows; ++r) {
    const uint8_t* c = a.cov + r * a.pitch;
    uint32_t* d = a.dst + r * a.dstStride;
    int lo, hi;
    if (!TrimRow(c, n, &lo, &hi)) continue;
    __m256i v;
    if (hi - lo >= 8) {
      // Blocks from lo on, the last one ending at hi: computed first, from the
      // untouched target, and stored last; where it overlaps the block before
      // it, both hold the same values.
      __m256i last;
      const bool lastOn = SolidBlock<OP, DA, PW, FILL>(d + hi - 8, Load8(c + hi - 8), s, param, &last);
      for (int i = lo; i + 8 < hi; i += 8)
        if (SolidBlock<OP, DA, PW, FILL>(d + i, Load8(c + i), s, param, &v))
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), v);
      if (lastOn) _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + hi - 8), last);
      continue;
    }
    // Fewer than eight pixels: one block of eight around them, inside the
    // row's n pixels when there are eight (what lies outside [lo, hi) has
    // zero coverage), else reaching into the target row beyond them, with
    // zero coverage there, which leaves those pixels as they are.
    int start;
    uint64_t cv = 0;
    if (n >= 8) {
      start = std::min(lo, n - 8);
      cv = Load8(c + start);
    } else {
      start = std::min(lo, n + a.right - 8);
      for (int i = lo; i < hi; ++i) cv |= uint64_t{c[i]} << (8 * (i - start));
    }
    if (SolidBlock<OP, DA, PW, FILL>(d + start, cv, s, param, &v))
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + start), v);
  }
}

#undef AVX2

using BlendFn = Span (*)(uint32_t*, const uint32_t*, const uint8_t*, uint32_t, int);

template <int OP>
constexpr BlendFn kRow[3][2] = {
    {BlendAvx2<OP, kWConst, false>, BlendAvx2<OP, kWConst, true>},
    {BlendAvx2<OP, kWVector, false>, BlendAvx2<OP, kWVector, true>},
    {BlendAvx2<OP, kWAlpha, false>, BlendAvx2<OP, kWAlpha, true>},
};

using SolidFn = void (*)(const SolidMaskArgs&);

template <int OP, bool DA>
constexpr SolidFn kSolid[2][2] = {
    {SolidMaskAvx2<OP, DA, false, false>, SolidMaskAvx2<OP, DA, false, true>},
    {SolidMaskAvx2<OP, DA, true, false>, SolidMaskAvx2<OP, DA, true, true>},
};

// Eight bytes at a time, the sum of every tap held in one register.
__attribute__((target("avx2"))) int BlurTapsAvx2(const uint8_t* const* src, const uint32_t* w, int taps, int n, uint8_t* out) {
  const __m256i half = _mm256_set1_epi32(32768);
  int j = 0;
  for (; j + 8 <= n; j += 8) {
    __m256i acc = half;
    for (int i = 0; i < taps; ++i) {
      const __m256i v = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src[i] + j)));
      acc = _mm256_add_epi32(acc, _mm256_mullo_epi32(v, _mm256_set1_epi32(static_cast<int>(w[i]))));
    }
    const __m256i bytes32 = _mm256_srli_epi32(acc, 16);
    const __m256i words = _mm256_packus_epi32(bytes32, bytes32);
    const __m256i bytes = _mm256_packus_epi16(words, words);
    const __m128i lo = _mm256_castsi256_si128(bytes), hi = _mm256_extracti128_si256(bytes, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + j), _mm_unpacklo_epi32(lo, hi));
  }
  return j;
}

// The blur kernel twice: with AVX2 alone, and where the processor has the
// 256-bit dot-product instruction (AVX-512 VNNI), which does the
// multiply-add of pairs and the sum in one step.
namespace blur_avx2 {
#define BLUR_FN __attribute__((target("avx2")))
#define BLUR_ACCUMULATE(acc, x, w) _mm256_add_epi32(acc, _mm256_madd_epi16(x, w))
#define BLUR_ROW_BLOCKS 2  // sixteen vector registers: more would spill
#include "platform/render/blur_kernel.inc"
#undef BLUR_FN
#undef BLUR_ACCUMULATE
#undef BLUR_ROW_BLOCKS
}  // namespace blur_avx2

namespace blur_vnni {
#define BLUR_FN __attribute__((target("avx2,avx512vl,avx512vnni")))
#define BLUR_ACCUMULATE(acc, x, w) _mm256_dpwssd_epi32(acc, x, w)
#define BLUR_ROW_BLOCKS 4  // thirty-two vector registers
#include "platform/render/blur_kernel.inc"
#undef BLUR_FN
#undef BLUR_ACCUMULATE
#undef BLUR_ROW_BLOCKS
}  // namespace blur_vnni

bool& DotProductFlag() {
  static bool on = CpuHasAvx512Vnni();
  return on;
}

// x / 255 rounded down, for 0 <= x <= 255 × 255 in 16-bit lanes:
// (x + 1 + (x >> 8)) >> 8, which is exact for every x up to 65534 (the
// kernel tests check it for every x it can meet) and stays below 65536 here.
__attribute__((target("avx2"))) inline __m256i FloorDiv255x16(__m256i x) {
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_srli_epi16(x, 8)), 8);
}
// The same in 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i FloorDiv255x32(__m256i x) {
  return _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(x, _mm256_set1_epi32(1)), _mm256_srli_epi32(x, 8)), 8);
}

__attribute__((target("avx2"))) inline __m256i Select(__m256i mask, __m256i yes, __m256i no) {
  return _mm256_blendv_epi8(no, yes, mask);
}

// Hue and saturation of eight pixels at a time in 32-bit lanes, one lane a
// pixel; alpha kept.
__attribute__((target("avx2"))) void HueSatAvx2(uint32_t* px, int n, bool absolute, int32_t shift, int S) {
  const __m256i ff = _mm256_set1_epi32(0xFF), zero = _mm256_setzero_si256();
  const __m256i turn = _mm256_set1_epi32(393216), c255 = _mm256_set1_epi32(255);
  for (int i = 0; i + 8 <= n; i += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + i));
    const __m256i r = _mm256_and_si256(_mm256_srli_epi32(p, 16), ff);
    const __m256i g = _mm256_and_si256(_mm256_srli_epi32(p, 8), ff);
    const __m256i b = _mm256_and_si256(p, ff);
    const __m256i mx = _mm256_max_epi32(_mm256_max_epi32(r, g), b);
    const __m256i mn = _mm256_min_epi32(_mm256_min_epi32(r, g), b);
    const __m256i C = _mm256_sub_epi32(mx, mn);
    const __m256i L2 = _mm256_add_epi32(mx, mn);
    const __m256i isR = _mm256_cmpeq_epi32(mx, r);
    const __m256i isG = _mm256_andnot_si256(isR, _mm256_cmpeq_epi32(mx, g));
    const __m256i d = Select(isR, _mm256_sub_epi32(g, b), Select(isG, _mm256_sub_epi32(b, r), _mm256_sub_epi32(r, g)));
    const __m256i base = Select(isR, zero, Select(isG, _mm256_set1_epi32(131072), _mm256_set1_epi32(262144)));
    const __m256i divisor = _mm256_max_epi32(C, _mm256_set1_epi32(1));  // grey lanes are put back below
    const __m256i q = _mm256_cvttps_epi32(
        _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_slli_epi32(d, 16)), _mm256_cvtepi32_ps(divisor)));
    __m256i h = absolute ? _mm256_set1_epi32(shift) : _mm256_add_epi32(_mm256_add_epi32(base, q), _mm256_set1_epi32(shift));
    // From -65536 .. 720895 into 0 .. 393215.
    h = _mm256_add_epi32(h, _mm256_and_si256(_mm256_cmpgt_epi32(zero, h), turn));
    h = _mm256_sub_epi32(h, _mm256_andnot_si256(_mm256_cmpgt_epi32(turn, h), turn));
    // C (255 + S) / 255 with every product at most 255 × 255: for S >= 0 as
    // C + C S / 255. The products fit _mm256_madd_epi16 (high halves zero).
    const __m256i scaled =
        S >= 0 ? _mm256_add_epi32(C, FloorDiv255x32(_mm256_madd_epi16(C, _mm256_set1_epi32(S))))
               : FloorDiv255x32(_mm256_madd_epi16(C, _mm256_set1_epi32(255 + S)));
    const __m256i limit = _mm256_sub_epi32(c255, _mm256_abs_epi32(_mm256_sub_epi32(L2, c255)));
    const __m256i C2 = _mm256_min_epi32(scaled, limit);
    const __m256i lo = _mm256_srli_epi32(_mm256_sub_epi32(L2, C2), 1);
    const __m256i hi = _mm256_add_epi32(lo, C2);
    const __m256i sector = _mm256_srli_epi32(h, 16);
    const __m256i f = _mm256_and_si256(h, _mm256_set1_epi32(65535));
    const __m256i half = _mm256_set1_epi32(32768);
    // One product for both: (C2 (65536 − f) + 32768) >> 16 = C2 + ((32768 − C2 f) >> 16),
    // an arithmetic shift (|C2 f| < 2^24).
    const __m256i prod = _mm256_mullo_epi32(C2, f);
    const __m256i rising = _mm256_add_epi32(lo, _mm256_srli_epi32(_mm256_add_epi32(prod, half), 16));
    const __m256i falling = _mm256_add_epi32(hi, _mm256_srai_epi32(_mm256_sub_epi32(half, prod), 16));
    // The four candidate values (each below 256) as the bytes of one lane,
    // hi, lo, rising, falling; a byte shuffle then picks blue, green and red
    // by sector (the sector's three byte indices come from a table, moved
    // to the lane's own four bytes).
    const __m256i cand = _mm256_or_si256(_mm256_or_si256(hi, _mm256_slli_epi32(lo, 8)),
                                         _mm256_or_si256(_mm256_slli_epi32(rising, 16), _mm256_slli_epi32(falling, 24)));
    // Per sector: blue, green, red byte index (0 hi, 1 lo, 2 rising, 3 falling), alpha byte zeroed.
    const __m256i picks = _mm256_setr_epi32(0x80000201, 0x80030001, 0x80010002, 0x80010300, 0x80020100, 0x80000103, 0, 0);
    const __m256i laneBase = _mm256_setr_epi32(0, 0x04040404, 0x08080808, 0x0C0C0C0C, 0, 0x04040404, 0x08080808, 0x0C0C0C0C);
    const __m256i ctrl = _mm256_add_epi32(_mm256_permutevar8x32_epi32(picks, sector), laneBase);
    const __m256i alpha = _mm256_and_si256(p, _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
    // Grey pixels stay as they are.
    const __m256i out = Select(_mm256_cmpeq_epi32(C, zero), p, _mm256_or_si256(alpha, _mm256_shuffle_epi8(cand, ctrl)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(px + i), out);
  }
}

// Brightness of eight pixels at a time, channels in 16-bit lanes: red and
// blue in one vector, green (high halves zero) in another; alpha kept.
__attribute__((target("avx2"))) void BrightnessAvx2(uint32_t* px, int n, int B) {
  const __m256i ff = _mm256_set1_epi32(0xFF), rbMask = _mm256_set1_epi32(0x00FF00FF);
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i vb = _mm256_set1_epi16(static_cast<short>(B > 0 ? B : 255 + B));
  for (int i = 0; i + 8 <= n; i += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + i));
    const __m256i rb = _mm256_and_si256(p, rbMask), gl = _mm256_and_si256(_mm256_srli_epi32(p, 8), ff);
    __m256i nrb, ngl;
    if (B > 0) {
      nrb = _mm256_add_epi16(rb, FloorDiv255x16(_mm256_mullo_epi16(_mm256_sub_epi16(rbMask, rb), vb)));
      ngl = _mm256_add_epi16(gl, FloorDiv255x16(_mm256_mullo_epi16(_mm256_sub_epi16(ff, gl), vb)));
    } else {
      nrb = FloorDiv255x16(_mm256_mullo_epi16(rb, vb));
      ngl = FloorDiv255x16(_mm256_mullo_epi16(gl, vb));
    }
    const __m256i out = _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(p, alphaMask), nrb), _mm256_slli_epi32(ngl, 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(px + i), out);
  }
}

// Hue and saturation, then brightness, as two sweeps over blocks small
// enough to stay in the first-level cache: each sweep keeps its own
// constants in registers, where one loop doing both had to reload them.
__attribute__((target("avx2"))) int HsbPixelsAvx2(uint32_t* px, int n, bool hueSat, bool absolute, int32_t shift,
                                                  int S, int B) {
  constexpr int kBlock = 1024;
  const int whole = n & ~7;
  for (int i = 0; i < whole; i += kBlock) {
    const int m = std::min(kBlock, whole - i);
    if (hueSat) HueSatAvx2(px + i, m, absolute, shift, S);
    if (B != 0) BrightnessAvx2(px + i, m, B);
  }
  return whole;
}

}  // namespace

bool Enabled() { return EnabledFlag(); }
void SetEnabled(bool on) { EnabledFlag() = on && CpuHasAvx2(); }

Span Blend(Op op, WeightFrom wf, bool dstAlpha, uint32_t* dst, const uint32_t* src, const uint8_t* wv, uint32_t w,
           int n) {
  if (!Enabled()) return {0, 0};
  if (op == kOpAdd && wf == kWConst && w == 255 && !dstAlpha) return AddFullAvx2(dst, src, n);
  const int da = dstAlpha ? 1 : 0;
  switch (op) {
    case kOpLerp: return kRow<kOpLerp>[wf][da](dst, src, wv, w, n);
    case kOpAdd: return kRow<kOpAdd>[wf][da](dst, src, wv, w, n);
    case kOpSub: return kRow<kOpSub>[wf][da](dst, src, wv, w, n);
    case kOpMul: return kRow<kOpMul>[wf][da](dst, src, wv, w, n);
    case kOpCopy: return dstAlpha ? kRow<kOpCopy>[wf][1](dst, src, wv, w, n) : Span{0, 0};
  }
  return {0, 0};
}

Span BlendAlphaBright(Op op, bool dstAlpha, uint32_t* dst, const uint32_t* src, uint32_t bright, uint32_t invert,
                      uint32_t w, int n) {
  if (!Enabled()) return {0, 0};
  switch (op) {
    case kOpLerp:
      return dstAlpha ? BlendAlphaRuns<kOpLerp, true, true>(dst, src, bright, invert, w, n)
                      : BlendAlphaRuns<kOpLerp, false, true>(dst, src, bright, invert, w, n);
    case kOpMul:
      return dstAlpha ? BlendAlphaRuns<kOpMul, true, true>(dst, src, bright, invert, w, n)
                      : BlendAlphaRuns<kOpMul, false, true>(dst, src, bright, invert, w, n);
    case kOpAdd: return dstAlpha ? Span{0, 0} : BlendAlphaRuns<kOpAdd, false, true>(dst, src, bright, invert, w, n);
    case kOpSub: return dstAlpha ? Span{0, 0} : BlendAlphaRuns<kOpSub, false, true>(dst, src, bright, invert, w, n);
    default: return {0, 0};
  }
}

bool BlendImageRows(const ImageRowsArgs& a) {
  if (!Enabled() || a.n <= 0 || a.rows <= 0) return false;
  // The AVX-512 form where the processor has it (figures there).
  if (image_rows_wide::BlendImageRows(a)) return true;
  switch (a.op) {
    case kOpLerp: a.dstAlpha ? BlendImageRowsPick<kOpLerp, true>(a) : BlendImageRowsPick<kOpLerp, false>(a); return true;
    case kOpMul: a.dstAlpha ? BlendImageRowsPick<kOpMul, true>(a) : BlendImageRowsPick<kOpMul, false>(a); return true;
    case kOpAdd:
      if (a.dstAlpha) return false;
      BlendImageRowsPick<kOpAdd, false>(a);
      return true;
    case kOpSub:
      if (a.dstAlpha) return false;
      BlendImageRowsPick<kOpSub, false>(a);
      return true;
    default: return false;
  }
}

Span BlendSolid(Op op, bool dstAlpha, uint32_t* dst, uint32_t colour, uint32_t w, int n) {
  if (!Enabled()) return {0, 0};
  switch (op) {
    case kOpLerp: return SolidLerpAvx2(dstAlpha, dst, colour, w, n);
    case kOpAdd: return dstAlpha ? Span{0, 0} : SolidAddSubAvx2<true>(dst, colour, w, n);
    case kOpSub: return dstAlpha ? Span{0, 0} : SolidAddSubAvx2<false>(dst, colour, w, n);
    default: return {0, 0};
  }
}

bool SolidMask(const SolidMaskArgs& a) {
  if (!Enabled() || a.n <= 0 || a.rows <= 0 || a.left + a.n + a.right < 8) return false;
  const int pw = a.param != 255 ? 1 : 0;
  // At full coverage and full weight, blending towards the colour gives the colour.
  const int fill = (a.op == kOpLerp || a.op == kOpCopy) && a.param == 255 ? 1 : 0;
  SolidFn fn = nullptr;
  switch (a.op) {
    case kOpLerp: fn = a.dstAlpha ? kSolid<kOpLerp, true>[pw][fill] : kSolid<kOpLerp, false>[pw][fill]; break;
    case kOpAdd: fn = a.dstAlpha ? nullptr : kSolid<kOpAdd, false>[pw][0]; break;
    case kOpSub: fn = a.dstAlpha ? nullptr : kSolid<kOpSub, false>[pw][0]; break;
    case kOpMul: fn = a.dstAlpha ? kSolid<kOpMul, true>[pw][0] : kSolid<kOpMul, false>[pw][0]; break;
    case kOpCopy: fn = a.dstAlpha ? kSolid<kOpCopy, true>[pw][fill] : nullptr; break;
  }
  if (!fn) return false;
  fn(a);
  return true;
}

int Brighten(const uint32_t* src, uint32_t bright, uint32_t invert, int n, uint32_t* out) {
  return EnabledFlag() ? BrightenAvx2(src, bright, invert, n, out) : 0;
}

Span CopyOpaque(uint32_t* dst, const uint32_t* src, int n) {
  return Enabled() ? CopyOpaqueAvx2(dst, src, n) : Span{0, 0};
}

bool CopyOpaqueRowsStreaming(uint32_t* dst, std::ptrdiff_t dstStride, const uint32_t* src, std::ptrdiff_t srcStride,
                             int n, int rows) {
  if (!Enabled()) return false;
  if (n > 0 && rows > 0) CopyOpaqueRowsStreamAvx2(dst, dstStride, src, srcStride, n, rows);
  return true;
}

int SampleNearestEnlarge(const uint32_t* row, int64_t U, int64_t dU, int W, int n, uint32_t* out) {
  return Enabled() ? SampleNearestEnlargeAvx2(row, U, dU, W, n, out) : 0;
}

int SampleNearest(const uint32_t* pixels, int stride, int W, int H, int64_t U, int64_t V, int64_t dU, int64_t dV,
                  int n, uint32_t* out) {
  return Enabled() ? SampleNearestAvx2(pixels, stride, W, H, U, V, dU, dV, n, out) : 0;
}
int SampleBilinear(const uint32_t* pixels, int stride, int W, int H, int64_t U, int64_t V, int64_t dU, int64_t dV,
                   int n, uint32_t* out) {
  return Enabled() ? SampleBilinearAvx2(pixels, stride, W, H, U, V, dU, dV, n, out) : 0;
}

bool CanBlendMapped(const MappedArgs& a) {
  if (!Enabled() || a.W < 1 || a.H < 1 || a.stride < a.W || int64_t{a.H} * a.stride >= INT32_MAX) return false;
  if (a.bilinear && (a.W < 2 || a.H < 2)) return false;
  return a.op == kOpLerp || a.op == kOpMul || ((a.op == kOpAdd || a.op == kOpSub) && !a.dstAlpha);
}

void BlendMapped(const MappedArgs& a, const MappedSegment* segments, int count) {
  // The AVX-512 form where the processor has it (figures there).
  if (mapped_wide::BlendMapped(a, segments, count)) return;
  switch (a.op) {
    case kOpLerp: a.dstAlpha ? BlendMappedPick<kOpLerp, true>(a, segments, count) : BlendMappedPick<kOpLerp, false>(a, segments, count); return;
    case kOpMul: a.dstAlpha ? BlendMappedPick<kOpMul, true>(a, segments, count) : BlendMappedPick<kOpMul, false>(a, segments, count); return;
    case kOpAdd: BlendMappedPick<kOpAdd, false>(a, segments, count); return;
    case kOpSub: BlendMappedPick<kOpSub, false>(a, segments, count); return;
    default: return;
  }
}

int BlurTaps(const uint8_t* const* src, const uint32_t* w, int taps, int n, uint8_t* out) {
  return Enabled() ? BlurTapsAvx2(src, w, taps, n, out) : 0;
}

bool BlurImage(uint32_t* pixels, std::ptrdiff_t stride, int W, int H, const uint32_t* w, int r) {
  if (!Enabled()) return false;
  return DotProductFlag() ? blur_vnni::BlurImageKernel(pixels, stride, W, H, w, r)
                          : blur_avx2::BlurImageKernel(pixels, stride, W, H, w, r);
}

void SetDotProductEnabled(bool on) { DotProductFlag() = on && CpuHasAvx512Vnni(); }

int HsbPixels(uint32_t* pixels, int n, bool hueSat, bool absolute, int32_t shift, int sat, int bright) {
  return Enabled() ? HsbPixelsAvx2(pixels, n, hueSat, absolute, shift, sat, bright) : 0;
}

#else  // no vector kernels on this machine

bool Enabled() { return false; }
void SetEnabled(bool) {}
void SetDotProductEnabled(bool) {}
Span Blend(Op, WeightFrom, bool, uint32_t*, const uint32_t*, const uint8_t*, uint32_t, int) { return {0, 0}; }
Span BlendAlphaBright(Op, bool, uint32_t*, const uint32_t*, uint32_t, uint32_t, uint32_t, int) { return {0, 0}; }
Span BlendSolid(Op, bool, uint32_t*, uint32_t, uint32_t, int) { return {0, 0}; }
bool BlendImageRows(const ImageRowsArgs&) { return false; }
bool SolidMask(const SolidMaskArgs&) { return false; }
Span CopyOpaque(uint32_t*, const uint32_t*, int) { return {0, 0}; }
bool CopyOpaqueRowsStreaming(uint32_t*, std::ptrdiff_t, const uint32_t*, std::ptrdiff_t, int, int) { return false; }
int Brighten(const uint32_t*, uint32_t, uint32_t, int, uint32_t*) { return 0; }
int SampleNearestEnlarge(const uint32_t*, int64_t, int64_t, int, int, uint32_t*) { return 0; }
int SampleBilinear(const uint32_t*, int, int, int, int64_t, int64_t, int64_t, int64_t, int, uint32_t*) { return 0; }
int SampleNearest(const uint32_t*, int, int, int, int64_t, int64_t, int64_t, int64_t, int, uint32_t*) { return 0; }
bool CanBlendMapped(const MappedArgs&) { return false; }
void BlendMapped(const MappedArgs&, const MappedSegment*, int) {}
int BlurTaps(const uint8_t* const*, const uint32_t*, int, int, uint8_t*) { return 0; }
bool BlurImage(uint32_t*, std::ptrdiff_t, int, int, const uint32_t*, int) { return false; }
int HsbPixels(uint32_t*, int, bool, bool, int32_t, int, int) { return 0; }

#endif

}  // namespace render_simd
