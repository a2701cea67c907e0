// The fused sample-and-blend kernel of rotated and zoomed draws, on 512-bit
// vectors, sixteen pixels a step. Nearest: the arithmetic is the AVX2
// kernel's (simd.cpp explains each identity) on twice the lanes; what
// AVX-512 adds: a segment's last pixels go in one masked block (masked loads
// and stores touch only the segment's own pixels, and its lanes beyond the
// segment read only texels inside the image), mask registers test for transparent
// and opaque blocks, and one ternary-logic step joins the channel halves
// with the alpha; texels come from loads or a gather (GatheredRun). Bilinear
// (WideBilinear): every mix a dot product, with byte permutes between the
// steps (VNNI and VBMI beside the above), or in 16-bit words (WordBilinear)
// from texel pairs fetched as nearest draws fetch their texels. Of each
// pair of forms the one this processor runs faster is timed and kept
// (ClearlyFaster). Upright bilinear draws (MixAcross, BlendMixedRows) reuse
// the blend blocks.
#include "platform/render/mapped_kernel_wide.h"
#include "platform/render/mapped_kernel_wide_for_tests.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/cpu_features.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(VESK_RENDER_NO_SIMD)
#define MAPPED_WIDE 1
// GCC 12 warns about the vectors its own AVX-512 intrinsics leave undefined on purpose.
#pragma GCC diagnostic push
#ifndef __clang__  // a warning of GCC's only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#endif

namespace mapped_wide {

#ifdef MAPPED_WIDE
namespace {

using render_simd::MappedArgs;
using render_simd::MappedSegment;

#define MAPPED_WIDE_FN __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq")))
#define MAPPED_WIDE_LAMBDA __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq"), always_inline))
#define MAPPED_WIDE_INLINE __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq"), always_inline)) inline

bool& WideMappedFlag() {
  static bool on = true;
  return on;
}

// The fetch SetTexelFetch asked for; kMeasured until a test asks.
TexelFetch& RequestedFetch() {
  static TexelFetch fetch = TexelFetch::kMeasured;
  return fetch;
}

// Whether `first` runs clearly (10 %) faster than `second`, two ways of doing
// the same work: each timed in turns, the best of nine runs of each kept.
// The kernels' forms whose balance differs from processor to processor are
// chosen this way, once a process, on small work in the caches.
template <class First, class Second>
bool ClearlyFaster(First first, Second second) {
  auto timed = [](auto& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::steady_clock::now() - start;
  };
  auto firstBest = std::chrono::steady_clock::duration::max(), secondBest = firstBest;
  for (int r = 0; r < 9; ++r) {
    firstBest = std::min(firstBest, timed(first));
    secondBest = std::min(secondBest, timed(second));
  }
  return firstBest * 10 < secondBest * 9;
}

MAPPED_WIDE_INLINE __m512i WideDiv255(__m512i t128) { return _mm512_mulhi_epu16(t128, _mm512_set1_epi16(257)); }

// D(s w + d (255 − w)) per 16-bit lane.
MAPPED_WIDE_INLINE __m512i WideLerp(__m512i s, __m512i d, __m512i w) {
  const __m512i t = _mm512_add_epi16(_mm512_sub_epi16(_mm512_slli_epi16(d, 8), d),
                                     _mm512_mullo_epi16(_mm512_sub_epi16(s, d), w));
  return WideDiv255(_mm512_add_epi16(t, _mm512_set1_epi16(128)));
}

// D(a × b) per 16-bit lane.
MAPPED_WIDE_INLINE __m512i WideMul(__m512i a, __m512i b) {
  return WideDiv255(_mm512_add_epi16(_mm512_mullo_epi16(a, b), _mm512_set1_epi16(128)));
}

// Byte k of every 32-bit lane into both of its 16-bit halves (high bytes zero):
// the shuffle control, which counts within each 128-bit block.
MAPPED_WIDE_INLINE __m512i WideBytePick(int k) {
  const int c = static_cast<int>(0x80008000u) | k | (k << 16);
  return _mm512_broadcast_i32x4(_mm_setr_epi32(c, c + 0x00040004, c + 0x00080008, c + 0x000C000C));
}

constexpr int kOr3 = 0xFE;        // a | b | c
constexpr int kOrThenXor = 0x56;  // (a | b) ^ c

// The registers a block keeps: the weight, the opaque alpha, the
// brightness multipliers (red and blue, alpha and green) and the inversion.
struct WideConstants {
  __m512i wc, alpha, rbMask, mrb, mag, inv, alphaPick;
  MAPPED_WIDE_FN WideConstants(uint32_t bright, uint32_t invert, uint32_t wconst)
      : wc(_mm512_set1_epi16(static_cast<short>(wconst))),
        alpha(_mm512_set1_epi32(static_cast<int>(0xFF000000u))),
        rbMask(_mm512_set1_epi32(0x00FF00FF)),
        mrb(_mm512_set1_epi32(static_cast<int>(bright & 0x00FF00FFu))),
        mag(_mm512_set1_epi32(static_cast<int>(0x00FF0000u | ((bright >> 8) & 0xFFu)))),
        inv(_mm512_set1_epi32(static_cast<int>(invert))),
        alphaPick(WideBytePick(3)) {}

  // Sixteen pixels d blended with sixteen source pixels s at the weights w
  // (each in both 16-bit lanes of its pixel).
  template <int OP, bool DA>
  MAPPED_WIDE_INLINE __m512i Blend(__m512i s, __m512i d, __m512i w) const {
    if constexpr (OP == render_simd::kOpLerp) s = _mm512_or_si512(s, alpha);
    const __m512i srb = _mm512_and_si512(s, rbMask), sag = _mm512_srli_epi16(s, 8);
    const __m512i drb = _mm512_and_si512(d, rbMask), dag = _mm512_srli_epi16(d, 8);
    __m512i orb, oag;
    if constexpr (OP == render_simd::kOpLerp) {
      orb = WideLerp(srb, drb, w);
      oag = WideLerp(sag, dag, w);
    } else if constexpr (OP == render_simd::kOpMul) {
      const __m512i mrbs = WideMul(drb, srb);
      const __m512i mags = _mm512_or_si512(WideMul(dag, sag), _mm512_set1_epi32(0x00FF0000));
      orb = WideLerp(mrbs, drb, w);
      oag = WideLerp(mags, dag, w);
    } else if constexpr (OP == render_simd::kOpAdd) {
      const __m512i c255 = _mm512_set1_epi16(255);
      orb = _mm512_min_epu16(_mm512_add_epi16(drb, WideMul(srb, w)), c255);
      oag = _mm512_min_epu16(_mm512_add_epi16(dag, WideMul(sag, w)), c255);
    } else {
      orb = _mm512_subs_epu16(drb, WideMul(srb, w));
      oag = _mm512_subs_epu16(dag, WideMul(sag, w));
    }
    const __m512i high = _mm512_slli_epi16(oag, 8);
    if constexpr (DA) return _mm512_or_si512(orb, high);
    return _mm512_ternarylogic_epi32(orb, high, alpha, kOr3);
  }

  // Each colour channel times its multiplier, D() rounded, the alpha kept; then XORed with inv.
  MAPPED_WIDE_INLINE __m512i Brighten(__m512i p) const {
    const __m512i rb = WideMul(_mm512_and_si512(p, rbMask), mrb);
    const __m512i ag = WideMul(_mm512_srli_epi16(p, 8), mag);
    return _mm512_ternarylogic_epi32(rb, _mm512_slli_epi16(ag, 8), inv, kOrThenXor);
  }
};

// Weights from the source alpha, D(alpha × w): whole blocks of transparent
// pixels leave the target as it is; with FULL (weight 255) whole blocks of
// opaque pixels are the source itself; BR brightens the source colours.
template <int OP, bool DA, bool FULL, bool BR>
struct WideAlphaBlock : WideConstants {
  static constexpr bool kChannels = false;
  using WideConstants::WideConstants;
  MAPPED_WIDE_INLINE bool Keeps(__m512i s) const { return _mm512_test_epi32_mask(s, alpha) == 0; }
  MAPPED_WIDE_INLINE __m512i Mix(__m512i d, __m512i s) const {
    if constexpr (BR) s = Brighten(s);
    if (FULL && _mm512_cmpge_epu32_mask(s, alpha) == 0xFFFF) return s;
    const __m512i w = WideMul(_mm512_shuffle_epi8(s, alphaPick), wc);
    return Blend<OP, DA>(s, d, w);
  }
};

// A constant weight, the source alpha not used; with FULL the source colour, opaque.
template <int OP, bool DA, bool FULL, bool BR>
struct WideConstBlock : WideConstants {
  static constexpr bool kChannels = false;
  using WideConstants::WideConstants;
  MAPPED_WIDE_INLINE bool Keeps(__m512i) const { return false; }
  MAPPED_WIDE_INLINE __m512i Mix(__m512i d, __m512i s) const {
    if constexpr (BR) s = Brighten(s);
    if constexpr (FULL) return _mm512_or_si512(s, alpha);
    return Blend<OP, DA>(s, d, wc);
  }
};

// The lanes of a block whose pixels are among the `left` still to draw.
MAPPED_WIDE_INLINE __mmask16 LiveOf(int left) {
  return static_cast<__mmask16>(left >= 16 ? 0xFFFF : (1u << left) - 1);
}

// The positions of sixteen pixels of a segment and the image they are read from.
struct WideSampler {
  const uint32_t* pixels;
  __m512i laneU, laneV, stepU, stepV, stride, wMax, hMax;
  int32_t dU, dV;
  int W, H;
  MAPPED_WIDE_FN explicit WideSampler(const MappedArgs& a)
      : pixels(a.pixels),
        laneU(_mm512_mullo_epi32(Lanes(), _mm512_set1_epi32(a.dU))),
        laneV(_mm512_mullo_epi32(Lanes(), _mm512_set1_epi32(a.dV))),
        // Sixteen steps may leave int32 where the positions do not: wrapping
        // arithmetic gives every position that lies inside it exactly.
        stepU(_mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(a.dU) * 16u))),
        stepV(_mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(a.dV) * 16u))),
        stride(_mm512_set1_epi32(a.stride)),
        wMax(_mm512_set1_epi32(a.W - 1)),
        hMax(_mm512_set1_epi32(a.H - 1)),
        dU(a.dU),
        dV(a.dV),
        W(a.W),
        H(a.H) {}

  static MAPPED_WIDE_INLINE __m512i Lanes() {
    return _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  }

  // The positions of the segment's first sixteen pixels from (u, v).
  MAPPED_WIDE_INLINE void Start(int32_t u, int32_t v, __m512i* uv, __m512i* vv) const {
    *uv = _mm512_add_epi32(_mm512_set1_epi32(u), laneU);
    *vv = _mm512_add_epi32(_mm512_set1_epi32(v), laneV);
  }

  // True when every texel the n pixels from (u, v) read lies inside the
  // image (positions are linear in the pixel: both ends inside means all).
  bool Inside(int32_t u, int32_t v, int n) const {
    const int64_t ue = u + int64_t{n - 1} * dU, ve = v + int64_t{n - 1} * dV;
    auto in = [](int64_t p, int64_t hi) { return (p >> 16) >= 0 && (p >> 16) <= hi; };
    return in(u, W - 1) && in(ue, W - 1) && in(v, H - 1) && in(ve, H - 1);
  }

  // The texels at the sixteen indices at[] of `pixels` without a gather:
  // sixteen loads joined by shuffles. The indices come from memory: out of
  // the vector register they would cost sixteen shuffles that compete with
  // the blend for the vector ports.
  MAPPED_WIDE_INLINE __m512i Load16(const uint32_t* at) const { return LoadEach(pixels, at); }

  static MAPPED_WIDE_INLINE __m512i LoadEach(const uint32_t* base, const uint32_t* at) {
    auto one = [base, at](int j) MAPPED_WIDE_LAMBDA { return _mm_cvtsi32_si128(static_cast<int>(base[at[j]])); };
    auto four = [&one](int j) MAPPED_WIDE_LAMBDA {
      return _mm_unpacklo_epi64(_mm_unpacklo_epi32(one(j), one(j + 1)), _mm_unpacklo_epi32(one(j + 2), one(j + 3)));
    };
    return Join(four(0), four(4), four(8), four(12));
  }

  static MAPPED_WIDE_INLINE __m512i Join(__m128i a, __m128i b, __m128i c, __m128i d) {
    return _mm512_inserti32x4(_mm512_inserti32x4(_mm512_inserti32x4(_mm512_castsi128_si512(a), b, 1), c, 2), d, 3);
  }

  // idx with the lanes outside `live` made lane 0's, which is live: every
  // lane then reads inside the image.
  static MAPPED_WIDE_INLINE __m512i LiveOnly(__m512i idx, __mmask16 live) {
    if (live == 0xFFFF) return idx;
    return _mm512_mask_blend_epi32(live, _mm512_broadcastd_epi32(_mm512_castsi512_si128(idx)), idx);
  }

  // The indices of the texels at (uv, vv): (clamp(x), clamp(y)); without
  // CLAMP the lanes of `live` lie inside the image and the others read lane
  // 0's texel.
  template <bool CLAMP>
  MAPPED_WIDE_INLINE __m512i Index(__m512i uv, __m512i vv, __mmask16 live) const {
    __m512i x = _mm512_srai_epi32(uv, 16), y = _mm512_srai_epi32(vv, 16);
    if constexpr (CLAMP) {
      const __m512i zero = _mm512_setzero_si512();
      x = _mm512_min_epi32(_mm512_max_epi32(x, zero), wMax);
      y = _mm512_min_epi32(_mm512_max_epi32(y, zero), hMax);
      return _mm512_add_epi32(_mm512_mullo_epi32(y, stride), x);
    }
    return LiveOnly(_mm512_add_epi32(_mm512_mullo_epi32(y, stride), x), live);
  }
};

#define BILINEAR_WIDE_FN __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq,avx512vbmi,avx512vnni")))
#define BILINEAR_WIDE_LAMBDA \
  __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq,avx512vbmi,avx512vnni"), always_inline))
#define BILINEAR_WIDE_INLINE \
  __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq,avx512vbmi,avx512vnni"), always_inline)) inline

// Bilinear sampling of sixteen pixels with the dot-product instructions. A
// row mix h = (a (256 − f) + b f + 128) >> 8 is one vpdpwssd: the texels'
// channel as the 16-bit pair (a, b) of a 32-bit lane, the weights as the pair
// (256 − f, f), 128 in the accumulator; the sum stays below 65536, so h is
// the lane's byte 1 and its upper half is zero. Lanes hold one channel of
// all sixteen pixels, so one weight vector serves every channel; byte
// permutes lay the texels out for the row mixes, the row results out for
// the mix between rows (the same step at fy) and the results back into
// pixels.
struct WideBilinear : WideSampler {
  const uint32_t* nextRow;
  __m512i xLim, yLim;
  // Byte permutes: channel c of the texel pairs into a row mix's lanes
  // (pairPick[c]), the two rows' results into the mix between them
  // (rowPick), byte 1 of the four channels' lanes into pixels (pixelPick).
  __m512i pairPick[4], rowPick, pixelPick, fracPick;
  MAPPED_WIDE_FN explicit WideBilinear(const MappedArgs& a)
      : WideSampler(a),
        nextRow(a.pixels + a.stride),
        xLim(_mm512_set1_epi32(a.W - 2)),
        yLim(_mm512_set1_epi32(a.H - 2)),
        pairPick{BytePick(0, -1, 4, -1, 8), BytePick(1, -1, 5, -1, 8), BytePick(2, -1, 6, -1, 8),
                 BytePick(3, -1, 7, -1, 8)},
        rowPick(BytePick(1, -1, 65, -1, 4)),
        pixelPick(BytePick(1, 65, 1, 65, 4)),
        fracPick(WideBytePick(1)) {}

  BILINEAR_WIDE_INLINE __mmask16 Live(int left) const { return LiveOf(left); }

  // As WideSampler::Inside for the texel squares, which reach one column and one row further.
  bool Inside(int32_t u, int32_t v, int n) const {
    const int64_t ue = u + int64_t{n - 1} * dU, ve = v + int64_t{n - 1} * dV;
    auto in = [](int64_t p, int64_t hi) { return (p >> 16) >= 0 && (p >> 16) <= hi; };
    return in(u, W - 2) && in(ue, W - 2) && in(v, H - 2) && in(ve, H - 2);
  }

  // The weight pairs (256 − f, f) of sixteen positions, f their byte 1.
  BILINEAR_WIDE_INLINE __m512i Weights(__m512i p) const {
    const __m512i f = _mm512_shuffle_epi8(p, fracPick);
    return _mm512_add_epi32(_mm512_xor_si512(f, _mm512_set1_epi32(0xFF)), _mm512_set1_epi32(1));
  }

  // A byte permute's indices: byte i of 32-bit lane k from byte b[i] + step k
  // of the two tables (0..127), or zero where b[i] is negative.
  static MAPPED_WIDE_FN __m512i BytePick(int b0, int b1, int b2, int b3, int step) {
    const int b[4] = {b0, b1, b2, b3};
    alignas(64) uint8_t idx[64];
    for (int k = 0; k < 16; ++k)
      for (int i = 0; i < 4; ++i) idx[4 * k + i] = static_cast<uint8_t>(b[i] < 0 ? 0 : b[i] + step * k);
    return _mm512_load_si512(idx);
  }

  // The texel pairs (t, t + 1) at the sixteen indices at[] of the top row
  // (pixels 0..7 in t[0], 8..15 in t[1]) and of the row below it (t[2],
  // t[3]), eight bytes each in pixel order. Both rows' pairs of two pixels
  // are loaded together, so that only two indices are held at a time (with
  // all sixteen held, the compiler parked them in vector registers).
  static BILINEAR_WIDE_INLINE void LoadPairs(const uint32_t* row, const uint32_t* below, const uint32_t* at,
                                             __m512i (&t)[4]) {
    __m128i top[8], bottom[8];
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) {
      const uint32_t i0 = at[2 * j], i1 = at[2 * j + 1];
      auto two = [i0, i1](const uint32_t* row) BILINEAR_WIDE_LAMBDA {
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + i0));
        return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(a), reinterpret_cast<const double*>(row + i1)));
      };
      top[j] = two(row);
      bottom[j] = two(below);
    }
    t[0] = JoinHalves(top);
    t[1] = JoinHalves(top + 4);
    t[2] = JoinHalves(bottom);
    t[3] = JoinHalves(bottom + 4);
  }

  // Four 128-bit vectors in one, joined by halves: an insert into a 256-bit
  // vector costs less than one into 512 bits (the rotated bilinear frame's
  // kernel on an image in the caches 6 % faster than Join).
  static BILINEAR_WIDE_INLINE __m512i JoinHalves(const __m128i* x) {
    const __m256i lo = _mm256_inserti128_si256(_mm256_castsi128_si256(x[0]), x[1], 1);
    const __m256i hi = _mm256_inserti128_si256(_mm256_castsi128_si256(x[2]), x[3], 1);
    return _mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1);
  }

  // The texel pairs (t, t + 1) of sixteen pixels' two rows as loaded, with
  // their weights: the top row's pairs of pixels 0..7 in t[0], of 8..15 in
  // t[1], the bottom row's in t[2] and t[3].
  struct Texels {
    __m512i t[4], wx, wy;
  };

  // Clamping at the image's edge as SampleRow clamps, with pairs alone: a
  // pixel whose left texel lies left of the image (x < 0) reads texel 0
  // twice, which the pair at 0 at the weights (256, 0) gives; one whose
  // right texel lies beyond the last column (x > W − 2) reads texel W − 1
  // twice, the pair at W − 2 at the weights (0, 256). The same for the rows.
  // Every block of an edge segment goes through the one path, the weights
  // doing the clamping.
  BILINEAR_WIDE_INLINE __m512i Clamp(__m512i p, __m512i lim, __m512i* w) const {
    const __m512i zero = _mm512_setzero_si512();
    *w = _mm512_mask_mov_epi32(*w, _mm512_cmplt_epi32_mask(p, zero), _mm512_set1_epi32(0x100));
    *w = _mm512_mask_mov_epi32(*w, _mm512_cmpgt_epi32_mask(p, lim), _mm512_set1_epi32(0x1000000));
    return _mm512_min_epi32(_mm512_max_epi32(p, zero), lim);
  }

  // Where sixteen pixels at (uv, vv) read, the lanes of `live` meant
  // (without CLAMP every texel of the live lanes lies inside the image): the
  // index of each one's top left texel to at[], its weights to *wx, *wy.
  template <bool CLAMP>
  BILINEAR_WIDE_INLINE void Place(__m512i uv, __m512i vv, __mmask16 live, uint32_t* at, __m512i* wx, __m512i* wy) const {
    __m512i wu = Weights(uv), wv = Weights(vv);
    __m512i ux = _mm512_srai_epi32(uv, 16), vy = _mm512_srai_epi32(vv, 16);
    if constexpr (CLAMP) {
      ux = Clamp(ux, xLim, &wu);
      vy = Clamp(vy, yLim, &wv);
    }
    const __m512i idx = _mm512_add_epi32(_mm512_mullo_epi32(vy, stride), ux);
    _mm512_store_si512(at, CLAMP ? idx : LiveOnly(idx, live));
    *wx = wu;
    *wy = wv;
  }

  // The source pixels' channels from their texels: channel c of the
  // sixteen pixels in byte 1 of the lanes of ch[c], the rest of each lane zero.
  BILINEAR_WIDE_INLINE void Channels(const Texels& q, __m512i (&ch)[4]) const {
    const __m512i round = _mm512_set1_epi32(128);
    const __mmask64 halves = 0x5555555555555555ull;
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) {
      const __m512i top = _mm512_maskz_permutex2var_epi8(halves, q.t[0], pairPick[c], q.t[1]);
      const __m512i bottom = _mm512_maskz_permutex2var_epi8(halves, q.t[2], pairPick[c], q.t[3]);
      const __m512i h0 = _mm512_dpwssd_epi32(round, top, q.wx), h1 = _mm512_dpwssd_epi32(round, bottom, q.wx);
      ch[c] = _mm512_dpwssd_epi32(round, _mm512_maskz_permutex2var_epi8(halves, h0, rowPick, h1), q.wy);
    }
  }

  // The sixteen source pixels from their channels.
  BILINEAR_WIDE_INLINE __m512i Pixels(const __m512i (&ch)[4]) const {
    const __mmask64 low = 0x3333333333333333ull;
    const __m512i bg = _mm512_maskz_permutex2var_epi8(low, ch[0], pixelPick, ch[1]);
    const __m512i ra = _mm512_maskz_permutex2var_epi8(~low, ch[2], pixelPick, ch[3]);
    return _mm512_or_si512(bg, ra);
  }
};

// The block of sixteen pixels at dst blended with the source pixels s, the
// pixels of `live` only.
template <class Block>
MAPPED_WIDE_INLINE void PutBlock(const Block& block, uint32_t* dst, __m512i s, __mmask16 live) {
  if (block.Keeps(s)) return;
  if (live == 0xFFFF) {
    _mm512_storeu_si512(dst, block.Mix(_mm512_loadu_si512(dst), s));
  } else {
    _mm512_mask_storeu_epi32(dst, live, block.Mix(_mm512_maskz_loadu_epi32(live, dst), s));
  }
}

// One segment: blocks of sixteen from its start, positions stepped on from
// block to block, the last block masked to the segment's own pixels, each
// block's texels gathered straight from its indices.
template <bool CLAMP, class Block>
MAPPED_WIDE_INLINE void GatheredRun(const WideSampler& sample, const MappedSegment& g, const Block& block) {
  __m512i uv, vv;
  sample.Start(g.u, g.v, &uv, &vv);
  for (int i = 0; i < g.n; i += 16) {
    const __mmask16 live = LiveOf(g.n - i);
    const __m512i s = _mm512_i32gather_epi32(sample.template Index<CLAMP>(uv, vv, live), sample.pixels, 4);
    uv = _mm512_add_epi32(uv, sample.stepU);
    vv = _mm512_add_epi32(vv, sample.stepV);
    PutBlock(block, g.dst + i, s, live);
  }
}

// GatheredRun with the texels loaded one by one (WideSampler::Load16). The
// texel indices of up to kNearestAhead blocks are stored before the first
// of them is loaded: a load of an index just stored waits on the store.
constexpr int kNearestAhead = 4;
template <bool CLAMP, class Block>
MAPPED_WIDE_INLINE void LoadedRun(const WideSampler& sample, const MappedSegment& g, const Block& block) {
  alignas(64) uint32_t at[kNearestAhead * 16];
  const int n = g.n;
  __m512i uv, vv;
  sample.Start(g.u, g.v, &uv, &vv);
  for (int i = 0; i < n; i += kNearestAhead * 16) {
    const int blocks = std::min(kNearestAhead, (n - i + 15) / 16);
    for (int b = 0; b < blocks; ++b) {
      _mm512_store_si512(at + 16 * b, sample.template Index<CLAMP>(uv, vv, LiveOf(n - i - 16 * b)));
      uv = _mm512_add_epi32(uv, sample.stepU);
      vv = _mm512_add_epi32(vv, sample.stepV);
    }
    asm("" : "+m"(at));
    for (int b = 0; b < blocks; ++b)
      PutBlock(block, g.dst + i + 16 * b, sample.Load16(at + 16 * b), LiveOf(n - i - 16 * b));
  }
}

// Whether a gather fetches sixteen texels clearly faster than sixteen loads
// here, over an image in the first-level cache: which one is depends on the
// processor (see BlendMapped). About 0.1 ms.
MAPPED_WIDE_FN bool GatherMeasuredFaster() {
  constexpr int kSide = 64, kBlocks = 64, kPasses = 16;
  std::vector<uint32_t> image(kSide * kSide);
  alignas(64) uint32_t at[kBlocks * 16];
  uint32_t seed = 1;
  for (uint32_t& p : image) p = seed = seed * 1103515245u + 12345u;
  for (uint32_t& i : at) i = (seed = seed * 1103515245u + 12345u) >> 20;
  auto fetches = [&](bool gather) MAPPED_WIDE_LAMBDA {
    __m512i sum = _mm512_setzero_si512();
    for (int pass = 0; pass < kPasses; ++pass)
      for (int b = 0; b < kBlocks; ++b) {
        const uint32_t* idx = at + 16 * b;
        const __m512i t = gather ? _mm512_i32gather_epi32(_mm512_load_si512(idx), image.data(), 4)
                                 : WideSampler::LoadEach(image.data(), idx);
        sum = _mm512_xor_si512(sum, t);
      }
    asm volatile("" : : "v"(sum));
  };
  return ClearlyFaster([&]() MAPPED_WIDE_FN { fetches(true); }, [&]() MAPPED_WIDE_FN { fetches(false); });
}

TexelFetch ChosenFetch() {
  if (RequestedFetch() != TexelFetch::kMeasured) return RequestedFetch();
  if (!CpuHasAvx512Bw()) return TexelFetch::kLoads;  // the timing itself needs AVX-512
  static const TexelFetch measured = GatherMeasuredFaster() ? TexelFetch::kGather : TexelFetch::kLoads;
  return measured;
}

// Every segment; those whose texels all lie inside the image skip the clamping.
template <class Block>
MAPPED_WIDE_FN void WideSegments(const MappedArgs& a, const MappedSegment* segs, int count, const Block& block) {
  const WideSampler sample(a);
  const bool gather = ChosenFetch() == TexelFetch::kGather;
  for (int k = 0; k < count; ++k) {
    const MappedSegment& g = segs[k];
    const bool inside = sample.Inside(g.u, g.v, g.n);
    if (gather) inside ? GatheredRun<false>(sample, g, block) : GatheredRun<true>(sample, g, block);
    else inside ? LoadedRun<false>(sample, g, block) : LoadedRun<true>(sample, g, block);
  }
}

// The blend of a bilinear draw in the form pictures take most (towards the
// source at weights from its alpha, onto a target without alpha), straight
// from the source's channel lanes: each channel's lerp
// D(s w + d (255 − w)) is one vpdpwssd of the pair (s, d) at (w, 255 − w)
// with 128 added, then D's multiply; the alpha channel is 255 and not computed.
struct WideChannelLerp {
  static constexpr bool kChannels = true;
  __m512i wc, alphaPick, alphaByte, notLow, sourceTarget[3], pixel, alpha;
  BILINEAR_WIDE_FN explicit WideChannelLerp(uint32_t wconst)
      : wc(_mm512_set1_epi16(static_cast<short>(wconst))),
        alphaPick(WideBytePick(1)),
        alphaByte(_mm512_set1_epi32(0xFF00)),
        notLow(_mm512_set1_epi32(0x00FF0000)),
        sourceTarget{WideBilinear::BytePick(1, -1, 64, -1, 4), WideBilinear::BytePick(1, -1, 65, -1, 4),
                     WideBilinear::BytePick(1, -1, 66, -1, 4)},
        pixel(WideBilinear::BytePick(0, 64, 0, -1, 4)),
        alpha(_mm512_set1_epi32(static_cast<int>(0xFF000000u))) {}

  BILINEAR_WIDE_INLINE void PutChannels(uint32_t* dst, const __m512i (&ch)[4], __mmask16 live) const {
    if (_mm512_test_epi32_mask(ch[3], alphaByte) == 0) return;
    const __m512i d = live == 0xFFFF ? _mm512_loadu_si512(dst) : _mm512_maskz_loadu_epi32(live, dst);
    // (w, 255 − w) in each lane: D(alpha × wc) in both halves, the upper inverted.
    const __m512i w = _mm512_xor_si512(WideMul(_mm512_shuffle_epi8(ch[3], alphaPick), wc), notLow);
    const __m512i round = _mm512_set1_epi32(128), div = _mm512_set1_epi16(257);
    const __mmask64 halves = 0x5555555555555555ull;
    __m512i o[3];
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c) {
      const __m512i sd = _mm512_maskz_permutex2var_epi8(halves, ch[c], sourceTarget[c], d);
      o[c] = _mm512_mulhi_epu16(_mm512_dpwssd_epi32(round, sd, w), div);
    }
    const __m512i bg = _mm512_maskz_permutex2var_epi8(0x3333333333333333ull, o[0], pixel, o[1]);
    const __m512i r = _mm512_maskz_permutex2var_epi8(0x4444444444444444ull, o[2], pixel, o[2]);
    const __m512i out = _mm512_ternarylogic_epi32(bg, r, alpha, kOr3);
    if (live == 0xFFFF) _mm512_storeu_si512(dst, out);
    else _mm512_mask_storeu_epi32(dst, live, out);
  }
};

// Bilinear sampling in 16-bit words, for processors where a two-table byte
// permute (vpermt2b) is three micro-ops, two on the one shuffle port, as on
// Intel's cores with AVX-512: WideBilinear spends seventeen of them a block.
// Here the texels of eight pixels are one register of 16-bit words (each
// pixel's four channels side by side) taken from the loaded texel pairs by
// one in-lane byte shuffle for the left texels and one for the right; a mix
// p + ((q − p) f + 128) >> 8 is a vpmulhrsw at f × 128 between a subtract
// and an add (WideMixTexels explains the identity), every channel of the
// eight pixels at once. The sixteen pixels of a block go in two sets,
// 4k, 4k + 1 (lo) and 4k + 2, 4k + 3 (hi), so that the two sets' words pack
// into pixels, and the target unpacks into words, within 128-bit lanes. The
// positions are kept in that order (the lo set in lanes 0..7): each set's
// texel pairs are then one 64-bit gather, or eight loads where loads fetch
// faster than gathers (ChosenFetch), as WideBilinear loads them. A weight
// of 256 (a pixel right of or below the last texel pair, which reads the
// pair's second texel alone) is 32767: ((q − p) 32767 + 2^14) >> 15 is
// q − p for |q − p| < 256.
// Measured on an 8-core Xeon (AVX-512 with VBMI and VNNI, 2 MB second-level
// cache per core), one core, medians of 5, interleaved with the permute
// form: the rotated bilinear frame of bench_pictures (bilinear:1) 14.1,
// 14.3, 14.4 -> 11.4, 11.0, 11.3 ms at load 2-3, 16.7, 13.8, 14.3 -> 11.1,
// 11.3, 11.2 ms at load 6; BM_BilinearRotatedQuad/640/480 287 -> 219 us.
// There the frame's kernel cost what it costs on one image in the caches
// (1.69 ns a pixel, a 160 x 160 image turned 0.5 rad at zoom 1.25 onto
// 640 x 480): it waits on the shuffle port and on its own chains, not on
// memory. Single instructions, 24 of one kind beside a chain of multiplies:
// vpermt2b and vpermt2w 2 cycles each, vpermb, vpermw, vpshufb, vpunpcklbw,
// vpackuswb, vpmulhrsw and vpdpwssd 1, vpgatherdq 3.4. The words alone
// measured 1.63 ns a pixel; fetching each block's texels while the one
// before it blends made 1.23 (two blocks ahead 1.30). No gain: a 64-bit
// gather of the pairs in the permute form (1.67 against 1.71), a test per
// block so that only a segment's end blocks clamp (1.27-1.33 against
// 1.23-1.32), vpmaddwd for the texel index in place of vpmulld (noise).
// On an 8-core AMD EPYC of the Zen 5 family (AVX-512 with VBMI and VNNI, a
// gather slower than loads there), the same frame, one core, medians of 7
// interleaved, load 1-2: 7.47 ms with the pairs loaded, 7.81 in the permute
// form, 9.03 with the pairs gathered. When the words form always gathered,
// the timing below (WordsMeasuredFaster) took it in three runs of six there,
// the two forms close on an image in the caches; with the pairs loaded it
// takes the words in every run (1.7-1.8 against 2.3-2.6 us). Where the
// frame's time goes there (medians of 5 interleaved, each step left out in
// turn from a throwaway build): 7.3 ms in all; 7.2 without the blend, which
// runs in the shadow of the loads; 6.2 without the mixes; 3.0 without
// fetching the texel pairs; 2.0 without the kernel (the walk of the spans,
// the source read ahead, clearing the frame). The pairs' loads (two 8-byte
// vector loads and an index a pixel) take the largest share. Indices
// stored sixteen blocks ahead in place of eight measured 2 % faster, four
// 8 % slower; a prefetch of the next segments' target no faster; half, a
// quarter or the bottom row's pairs read through general registers (vmovq,
// vpinsrq), to spare the vector loads: 7.10, 6.80, 6.86 against 6.62 ms.
// All 200 pictures drawing one image, which stays in the caches, were about
// 10 % faster than 200 images of the same size: memory is not the main cost.
// Nor is one kind of unit: eight more shuffles, vector loads, adds or
// multiplies a block, each kind in turn in a throwaway build, all cost the
// frame about the same (3 to 6 %). Each pair broadcast from memory and the
// eight joined by blends in place of the inserts: 7.07 against 6.78 ms;
// the next batch placed while this one is drawn (its indices stored long
// before they are read): slower. Every segment of a turned picture clamps
// (its ends read beyond the image); its middle blocks placed without
// clamping, found once a segment or tested a block, were 10 % and 4 %
// slower (the kernel alone in the caches on a turned picture's spans); the
// blocks of several segments drawn in one batch of eight, equal.
struct WordBilinear {
  const uint32_t* pixels;
  const uint32_t* nextRow;
  __m512i laneU, laneV, stepU, stepV, stride, xLim, yLim, order, fracMask, full;
  // Word permutes of the weights into each set's words (spread[0] lo, [1] hi),
  // byte shuffles of the texel pairs into left and right texel words.
  __m512i spread[2], left, right;
  int32_t dU, dV;
  int W, H;
  BILINEAR_WIDE_FN explicit WordBilinear(const MappedArgs& a)
      : pixels(a.pixels),
        nextRow(a.pixels + a.stride),
        laneU(_mm512_mullo_epi32(Order(), _mm512_set1_epi32(a.dU))),
        laneV(_mm512_mullo_epi32(Order(), _mm512_set1_epi32(a.dV))),
        stepU(_mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(a.dU) * 16u))),
        stepV(_mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(a.dV) * 16u))),
        stride(_mm512_set1_epi32(a.stride)),
        xLim(_mm512_set1_epi32(a.W - 2)),
        yLim(_mm512_set1_epi32(a.H - 2)),
        order(Order()),
        fracMask(_mm512_set1_epi32(0x7F80)),
        full(_mm512_set1_epi32(32767)),
        spread{Spread(0), Spread(8)},
        left(TexelWords(0)),
        right(TexelWords(4)),
        dU(a.dU),
        dV(a.dV),
        W(a.W),
        H(a.H) {}

  // The pixel of each lane: the lo set, then the hi set.
  static BILINEAR_WIDE_INLINE __m512i Order() {
    return _mm512_setr_epi32(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
  }
  // Word j of a set from the low word of lane first + j / 4.
  static BILINEAR_WIDE_FN __m512i Spread(int first) {
    alignas(64) uint16_t idx[32];
    for (int j = 0; j < 32; ++j) idx[j] = static_cast<uint16_t>(2 * (first + j / 4));
    return _mm512_load_si512(idx);
  }
  // In each 128-bit lane (two texel pairs), the texel at byte `at` of each
  // pair as four words: bytes at..at + 3 and 8 + at..8 + at + 3, zero-extended.
  static BILINEAR_WIDE_FN __m512i TexelWords(int at) {
    alignas(64) uint8_t idx[64];
    for (int k = 0; k < 64; ++k) {
      const int w = (k % 16) / 2;
      idx[k] = k % 2 ? 0x80 : static_cast<uint8_t>(at + (w < 4 ? w : w + 4));
    }
    return _mm512_load_si512(idx);
  }

  bool Inside(int32_t u, int32_t v, int n) const {
    const int64_t ue = u + int64_t{n - 1} * dU, ve = v + int64_t{n - 1} * dV;
    auto in = [](int64_t p, int64_t hi) { return (p >> 16) >= 0 && (p >> 16) <= hi; };
    return in(u, W - 2) && in(ue, W - 2) && in(v, H - 2) && in(ve, H - 2);
  }

  BILINEAR_WIDE_INLINE void Start(int32_t u, int32_t v, __m512i* uv, __m512i* vv) const {
    *uv = _mm512_add_epi32(_mm512_set1_epi32(u), laneU);
    *vv = _mm512_add_epi32(_mm512_set1_epi32(v), laneV);
  }

  // The lanes whose pixels are among the first `left` of the block.
  BILINEAR_WIDE_INLINE __mmask16 Live(int left) const {
    return left >= 16 ? 0xFFFF : _mm512_cmplt_epi32_mask(order, _mm512_set1_epi32(left));
  }

  // As WideBilinear::Clamp, the weights f × 128 (0 left of the image, 32767 right of it).
  BILINEAR_WIDE_INLINE __m512i Clamp(__m512i p, __m512i lim, __m512i* w) const {
    const __m512i zero = _mm512_setzero_si512();
    *w = _mm512_mask_mov_epi32(*w, _mm512_cmplt_epi32_mask(p, zero), zero);
    *w = _mm512_mask_mov_epi32(*w, _mm512_cmpgt_epi32_mask(p, lim), full);
    return _mm512_min_epi32(_mm512_max_epi32(p, zero), lim);
  }

  // The index of each lane's top left texel to at[], its weights f × 128 to *wx, *wy.
  template <bool CLAMP>
  BILINEAR_WIDE_INLINE void Place(__m512i uv, __m512i vv, __mmask16 live, uint32_t* at, __m512i* wx, __m512i* wy) const {
    __m512i wu = _mm512_and_si512(_mm512_srli_epi32(uv, 1), fracMask);
    __m512i wv = _mm512_and_si512(_mm512_srli_epi32(vv, 1), fracMask);
    __m512i ux = _mm512_srai_epi32(uv, 16), vy = _mm512_srai_epi32(vv, 16);
    if constexpr (CLAMP) {
      ux = Clamp(ux, xLim, &wu);
      vy = Clamp(vy, yLim, &wv);
    }
    const __m512i idx = _mm512_add_epi32(_mm512_mullo_epi32(vy, stride), ux);
    _mm512_store_si512(at, CLAMP ? idx : WideSampler::LiveOnly(idx, live));
    *wx = wu;
    *wy = wv;
  }

  // One row's texels of a set mixed across at the weights w.
  BILINEAR_WIDE_INLINE __m512i Across(__m512i pairs, __m512i w) const {
    const __m512i p = _mm512_shuffle_epi8(pairs, left), q = _mm512_shuffle_epi8(pairs, right);
    return _mm512_add_epi16(p, _mm512_mulhrs_epi16(_mm512_sub_epi16(q, p), w));
  }

  // The texel pairs of a block's two sets in both rows: the top row's of
  // the lo set in t[0], of the hi set in t[1], the bottom row's in t[2],
  // t[3]; each set's pairs one 64-bit gather, or loaded one by one.
  struct Pairs {
    __m512i t[4];
  };
  template <bool GATHER>
  BILINEAR_WIDE_INLINE void Fetch(const uint32_t* at, Pairs* p) const {
    if constexpr (!GATHER) {
      WideBilinear::LoadPairs(pixels, nextRow, at, p->t);
      return;
    }
#pragma GCC unroll 2
    for (int k = 0; k < 2; ++k) {
      const __m256i idx = _mm256_load_si256(reinterpret_cast<const __m256i*>(at + 8 * k));
      p->t[k] = _mm512_i32gather_epi64(idx, reinterpret_cast<const long long*>(pixels), 4);
      p->t[k + 2] = _mm512_i32gather_epi64(idx, reinterpret_cast<const long long*>(nextRow), 4);
    }
  }

  // The source pixels of a block as words from its texel pairs and weights: the lo set to s[0], the hi set to s[1].
  BILINEAR_WIDE_INLINE void Mix(const Pairs& p, __m512i wx, __m512i wy, __m512i (&s)[2]) const {
#pragma GCC unroll 2
    for (int k = 0; k < 2; ++k) {
      const __m512i fx = _mm512_permutexvar_epi16(spread[k], wx), fy = _mm512_permutexvar_epi16(spread[k], wy);
      const __m512i h0 = Across(p.t[k], fx), h1 = Across(p.t[k + 2], fx);
      s[k] = _mm512_add_epi16(h0, _mm512_mulhrs_epi16(_mm512_sub_epi16(h1, h0), fy));
    }
  }
};

// WideChannelLerp's blend from the two sets' words: the target unpacked into
// words in lane, each channel's WideLerp, packed back.
struct WordChannelLerp {
  __m512i wc, alphaPick, alpha, spread[2];
  BILINEAR_WIDE_FN explicit WordChannelLerp(uint32_t wconst)
      : wc(_mm512_set1_epi16(static_cast<short>(wconst))),
        alphaPick(WideBytePick(3)),
        alpha(_mm512_set1_epi32(static_cast<int>(0xFF000000u))),
        spread{Spread(0), Spread(8)} {}

  // In each 128-bit lane, the low word of 32-bit lane `first` / 4 and the next, four times each.
  static BILINEAR_WIDE_FN __m512i Spread(int first) {
    alignas(64) uint8_t idx[64];
    for (int k = 0; k < 64; ++k) idx[k] = static_cast<uint8_t>(first + 4 * ((k % 16) / 8) + k % 2);
    return _mm512_load_si512(idx);
  }

  BILINEAR_WIDE_INLINE void PutWords(uint32_t* dst, const __m512i (&s)[2], __m512i px, __mmask16 live) const {
    if (_mm512_test_epi32_mask(px, alpha) == 0) return;
    const __m512i d = live == 0xFFFF ? _mm512_loadu_si512(dst) : _mm512_maskz_loadu_epi32(live, dst);
    const __m512i w = WideMul(_mm512_shuffle_epi8(px, alphaPick), wc);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i lo = WideLerp(s[0], _mm512_unpacklo_epi8(d, zero), _mm512_shuffle_epi8(w, spread[0]));
    const __m512i hi = WideLerp(s[1], _mm512_unpackhi_epi8(d, zero), _mm512_shuffle_epi8(w, spread[1]));
    const __m512i out = _mm512_or_si512(_mm512_packus_epi16(lo, hi), alpha);
    if (live == 0xFFFF) _mm512_storeu_si512(dst, out);
    else _mm512_mask_storeu_epi32(dst, live, out);
  }
};

// The blocks of a bilinear segment (WideBilinear or WordBilinear) in
// batches of up to eight: the texel indices and weights of a batch are
// stored before the first of its texels is fetched, as a load of an index
// just stored waits on the store, which lengthened every block's chain
// (the kernel alone on an image in the caches: 1.80 -> 1.40 ns a pixel,
// interleaved runs). Then draw(i, blocks, at, wx, wy) draws the batch's
// blocks from the segment's pixel i on.
constexpr int kBilinearBatch = 8;
template <bool CLAMP, class Sampler, class DrawBatch>
BILINEAR_WIDE_INLINE void PlacedBatches(const Sampler& sample, const MappedSegment& g, const DrawBatch& draw) {
  alignas(64) uint32_t at[kBilinearBatch * 16];
  __m512i wx[kBilinearBatch], wy[kBilinearBatch];
  __m512i uv, vv;
  sample.Start(g.u, g.v, &uv, &vv);
  for (int i = 0; i < g.n; i += kBilinearBatch * 16) {
    const int blocks = std::min(kBilinearBatch, (g.n - i + 15) / 16);
    for (int b = 0; b < blocks; ++b) {
      sample.template Place<CLAMP>(uv, vv, sample.Live(g.n - i - 16 * b), at + 16 * b, &wx[b], &wy[b]);
      uv = _mm512_add_epi32(uv, sample.stepU);
      vv = _mm512_add_epi32(vv, sample.stepV);
    }
    asm("" : "+m"(at));
    draw(i, blocks, at, wx, wy);
  }
}

// Blocks that blend from the two sets' words; the others take the packed pixels.
template <class Block>
struct IsWordBlock {
  static constexpr bool value = false;
};
template <>
struct IsWordBlock<WordChannelLerp> {
  static constexpr bool value = true;
};

// BilinearRun for WordBilinear: each block's texels are fetched while the
// block before it is mixed and blended.
template <bool CLAMP, bool GATHER, class Block>
BILINEAR_WIDE_INLINE void WordRun(const WordBilinear& sample, const MappedSegment& g, const Block& block) {
  PlacedBatches<CLAMP>(sample, g, [&](int i, int blocks, const uint32_t* at, const __m512i* wx, const __m512i* wy)
                                      BILINEAR_WIDE_LAMBDA {
    WordBilinear::Pairs next;
    sample.Fetch<GATHER>(at, &next);
    for (int b = 0; b < blocks; ++b) {
      const WordBilinear::Pairs pairs = next;
      if (b + 1 < blocks) sample.Fetch<GATHER>(at + 16 * (b + 1), &next);
      __m512i s[2];
      sample.Mix(pairs, wx[b], wy[b], s);
      const __m512i px = _mm512_packus_epi16(s[0], s[1]);
      uint32_t* dst = g.dst + i + 16 * b;
      if constexpr (IsWordBlock<Block>::value) block.PutWords(dst, s, px, LiveOf(g.n - i - 16 * b));
      else PutBlock(block, dst, px, LiveOf(g.n - i - 16 * b));
    }
  });
}

template <bool GATHER, class Block>
BILINEAR_WIDE_FN void WordSegmentsFetching(const MappedArgs& a, const MappedSegment* segs, int count,
                                           const Block& block) {
  const WordBilinear sample(a);
  for (int k = 0; k < count; ++k) {
    const MappedSegment& g = segs[k];
    if (sample.Inside(g.u, g.v, g.n)) WordRun<false, GATHER>(sample, g, block);
    else WordRun<true, GATHER>(sample, g, block);
  }
}

// Texel pairs as texels are fetched here (ChosenFetch).
template <class Block>
BILINEAR_WIDE_FN void WordSegments(const MappedArgs& a, const MappedSegment* segs, int count, const Block& block) {
  if (ChosenFetch() == TexelFetch::kGather) WordSegmentsFetching<true>(a, segs, count, block);
  else WordSegmentsFetching<false>(a, segs, count, block);
}

// LoadedRun for bilinear draws. Blocks whose source is all transparent
// leave the target as it is.
template <bool CLAMP, class Block>
BILINEAR_WIDE_INLINE void BilinearRun(const WideBilinear& sample, const MappedSegment& g, const Block& block) {
  PlacedBatches<CLAMP>(sample, g, [&](int i, int blocks, const uint32_t* at, const __m512i* wx, const __m512i* wy)
                                      BILINEAR_WIDE_LAMBDA {
    for (int b = 0; b < blocks; ++b) {
      WideBilinear::Texels q;
      WideBilinear::LoadPairs(sample.pixels, sample.nextRow, at + 16 * b, q.t);
      q.wx = wx[b];
      q.wy = wy[b];
      __m512i ch[4];
      sample.Channels(q, ch);
      uint32_t* dst = g.dst + i + 16 * b;
      if constexpr (Block::kChannels) block.PutChannels(dst, ch, LiveOf(g.n - i - 16 * b));
      else PutBlock(block, dst, sample.Pixels(ch), LiveOf(g.n - i - 16 * b));
    }
  });
}

// WideSegments for bilinear draws. A copy, not a template over the sampler:
// this one is compiled for VNNI and VBMI as well, which the runs it inlines
// need and the nearest kernel must not require.
template <class Block>
BILINEAR_WIDE_FN void BilinearSegments(const MappedArgs& a, const MappedSegment* segs, int count, const Block& block) {
  const WideBilinear sample(a);
  for (int k = 0; k < count; ++k) {
    const MappedSegment& g = segs[k];
    if (sample.Inside(g.u, g.v, g.n)) BilinearRun<false>(sample, g, block);
    else BilinearRun<true>(sample, g, block);
  }
}

// Which form bilinear draws take: SetBilinearForm's choice, else the faster
// here (WordsMeasuredFaster). Intel's cores with AVX-512 (Ice Lake to
// Granite Rapids) take three micro-ops for a vpermt2b, two of them on their
// one 512-bit shuffle port; AMD's Zen 4, on which the permute form was
// measured best, takes one. The words form fetches as ChosenFetch says, so
// that the timing weighs the mixes alone: a gather's cost in the caches
// says little of its cost in a frame, whose texels come from further out.
BilinearForm& BilinearFormFlag() {
  static BilinearForm form = BilinearForm::kMeasured;
  return form;
}

// Whether the words form draws clearly faster than the byte permutes here:
// a 64 x 64 image turned and zoomed onto 32 segments of 48 pixels, in the
// blend pictures take most. About 0.05 ms; on the Xeon of WordBilinear's
// figures 1.63 against 2.70 us a run.
BILINEAR_WIDE_FN bool WordsMeasuredFaster() {
  constexpr int kSide = 64, kSegments = 32, kPixels = 48;
  std::vector<uint32_t> image(kSide * kSide), target(kSegments * kPixels, 0xFF000000u);
  uint32_t seed = 1;
  for (uint32_t& p : image) p = (seed = seed * 1103515245u + 12345u) | 0x80000000u;
  MappedArgs a;
  a.param = 200;
  a.pixels = image.data();
  a.stride = a.W = a.H = kSide;
  a.bilinear = true;
  a.dU = 39322;  // 0.6 and 0.3 texels a pixel: every texel lies inside the image
  a.dV = 19661;
  MappedSegment segs[kSegments];
  for (int k = 0; k < kSegments; ++k) segs[k] = {target.data() + k * kPixels, (4 + k % 8) << 16, (4 + k) << 16, kPixels};
  return ClearlyFaster([&]() BILINEAR_WIDE_FN { WordSegments(a, segs, kSegments, WordChannelLerp(a.param)); },
                       [&]() BILINEAR_WIDE_FN { BilinearSegments(a, segs, kSegments, WideChannelLerp(a.param)); });
}

bool BilinearWords() {
  if (BilinearFormFlag() != BilinearForm::kMeasured) return BilinearFormFlag() == BilinearForm::kWords;
  // The timing itself needs what bilinear draws in this form need.
  if (!CpuHasAvx512Bw() || !CpuHasAvx512Vbmi() || !CpuHasAvx512Vnni()) return false;
  static const bool measured = WordsMeasuredFaster();
  return measured;
}

template <class Block>
BILINEAR_WIDE_FN void BilinearDraw(const MappedArgs& a, const MappedSegment* segs, int count, const Block& block,
                                   bool words) {
  if (words) WordSegments(a, segs, count, block);
  else BilinearSegments(a, segs, count, block);
}

template <int OP, bool DA, bool BR>
BILINEAR_WIDE_FN void BlendBilinearWide(const MappedArgs& a, const MappedSegment* segs, int count) {
  const bool full = OP == render_simd::kOpLerp && a.param == 255;
  const bool words = BilinearWords();
  if constexpr (OP == render_simd::kOpLerp && !DA && !BR) {
    if (!full && a.alphaWeights) {
      if (words) WordSegments(a, segs, count, WordChannelLerp(a.param));
      else BilinearSegments(a, segs, count, WideChannelLerp(a.param));
      return;
    }
  }
  if (a.alphaWeights) {
    if (full) BilinearDraw(a, segs, count, WideAlphaBlock<OP, DA, true, BR>(a.bright, a.invert, a.param), words);
    else BilinearDraw(a, segs, count, WideAlphaBlock<OP, DA, false, BR>(a.bright, a.invert, a.param), words);
  } else {
    if (full) BilinearDraw(a, segs, count, WideConstBlock<OP, DA, true, BR>(a.bright, a.invert, a.param), words);
    else BilinearDraw(a, segs, count, WideConstBlock<OP, DA, false, BR>(a.bright, a.invert, a.param), words);
  }
}

template <int OP, bool DA, bool BR>
MAPPED_WIDE_FN void BlendMappedWide(const MappedArgs& a, const MappedSegment* segs, int count) {
  const bool full = OP == render_simd::kOpLerp && a.param == 255;
  if (a.alphaWeights) {
    if (full) WideSegments(a, segs, count, WideAlphaBlock<OP, DA, true, BR>(a.bright, a.invert, a.param));
    else WideSegments(a, segs, count, WideAlphaBlock<OP, DA, false, BR>(a.bright, a.invert, a.param));
  } else {
    if (full) WideSegments(a, segs, count, WideConstBlock<OP, DA, true, BR>(a.bright, a.invert, a.param));
    else WideSegments(a, segs, count, WideConstBlock<OP, DA, false, BR>(a.bright, a.invert, a.param));
  }
}

template <int OP, bool DA>
void PickMappedWide(const MappedArgs& a, const MappedSegment* segs, int count) {
  const bool br = a.bright != 0x00FFFFFFu || a.invert != 0;
  if (a.bilinear) br ? BlendBilinearWide<OP, DA, true>(a, segs, count) : BlendBilinearWide<OP, DA, false>(a, segs, count);
  else br ? BlendMappedWide<OP, DA, true>(a, segs, count) : BlendMappedWide<OP, DA, false>(a, segs, count);
}

// Upright bilinear draws. The mix of sixteen pixels p and q at the
// fractions f × 128 (each in both 16-bit halves of its pixel's lane): per
// channel p + ((q − p) f + 128) >> 8, which is SampleRow's mix
// (256 p + (q − p) f + 128) >> 8 with the multiple of 256 taken out;
// vpmulhrsw gives ((q − p) × 128 f + 2^14) >> 15 from the exact product, the
// same value, in one step.
MAPPED_WIDE_INLINE __m512i WideMixTexels(__m512i p, __m512i q, __m512i f) {
  const __m512i rbMask = _mm512_set1_epi32(0x00FF00FF);
  const __m512i prb = _mm512_and_si512(p, rbMask), qrb = _mm512_and_si512(q, rbMask);
  const __m512i pag = _mm512_srli_epi16(p, 8), qag = _mm512_srli_epi16(q, 8);
  const __m512i rb = _mm512_add_epi16(prb, _mm512_mulhrs_epi16(_mm512_sub_epi16(qrb, prb), f));
  const __m512i ag = _mm512_add_epi16(pag, _mm512_mulhrs_epi16(_mm512_sub_epi16(qag, pag), f));
  return _mm512_or_si512(rb, _mm512_slli_epi16(ag, 8));
}

// The second step of an upright draw: each target row's pixels mixed from
// the two rows mixed across and blended in the same pass. The mix
// blended straight, not stored to a row for the blend to read again:
//   BM_PictureFrameUnrotated/bilinear:1, medians of 5 interleaved, one core,
//   load 3-4: 7.1 against 7.7 ms (the row's mix stored, then BlendRows).
template <class Block>
MAPPED_WIDE_FN void MixedRowsWide(const uint32_t* top, const uint32_t* bottom, uint32_t frac, uint32_t* dst,
                                  std::ptrdiff_t dstStride, int n, int rows, const Block& block) {
  const __m512i f = _mm512_set1_epi16(static_cast<short>(frac * 128));
  for (int r = 0; r < rows; ++r, dst += dstStride)
    for (int i = 0; i < n; i += 16) {
      const __mmask16 live = static_cast<__mmask16>(n - i >= 16 ? 0xFFFF : (1u << (n - i)) - 1);
      __m512i s = _mm512_maskz_loadu_epi32(live, top + i);
      if (frac != 0) s = WideMixTexels(s, _mm512_maskz_loadu_epi32(live, bottom + i), f);
      if (block.Keeps(s)) continue;
      if (live == 0xFFFF) {
        _mm512_storeu_si512(dst + i, block.Mix(_mm512_loadu_si512(dst + i), s));
      } else {
        _mm512_mask_storeu_epi32(dst + i, live, block.Mix(_mm512_maskz_loadu_epi32(live, dst + i), s));
      }
    }
}

template <int OP, bool DA, bool BR>
MAPPED_WIDE_FN void BlendMixedRowsWide(const MappedArgs& a, const uint32_t* top, const uint32_t* bottom,
                                       uint32_t frac, uint32_t* dst, std::ptrdiff_t dstStride, int n, int rows) {
  const bool full = OP == render_simd::kOpLerp && a.param == 255;
  auto draw = [&](const auto& block) { MixedRowsWide(top, bottom, frac, dst, dstStride, n, rows, block); };
  if (a.alphaWeights) {
    if (full) draw(WideAlphaBlock<OP, DA, true, BR>(a.bright, a.invert, a.param));
    else draw(WideAlphaBlock<OP, DA, false, BR>(a.bright, a.invert, a.param));
  } else {
    if (full) draw(WideConstBlock<OP, DA, true, BR>(a.bright, a.invert, a.param));
    else draw(WideConstBlock<OP, DA, false, BR>(a.bright, a.invert, a.param));
  }
}

template <int OP, bool DA>
void PickMixedRowsWide(const MappedArgs& a, const uint32_t* top, const uint32_t* bottom, uint32_t frac,
                       uint32_t* dst, std::ptrdiff_t dstStride, int n, int rows) {
  if (a.bright != 0x00FFFFFFu || a.invert != 0) BlendMixedRowsWide<OP, DA, true>(a, top, bottom, frac, dst, dstStride, n, rows);
  else BlendMixedRowsWide<OP, DA, false>(a, top, bottom, frac, dst, dstStride, n, rows);
}

// The first step: a block of sixteen target columns at a time, its texels
// from two loads of the block's window and a permute of them, or gathered
// where the window would be too wide.
MAPPED_WIDE_FN void MixAcrossWide(const ColumnBlock* blocks, int count, const uint32_t* row, uint32_t* out) {
  for (int b = 0; b < count; ++b, out += 16) {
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
    const __m512i o = WideMixTexels(p, q, _mm512_load_si512(k.weight));
    if (k.live == 0xFFFF) _mm512_storeu_si512(out, o);
    else _mm512_mask_storeu_epi32(out, static_cast<__mmask16>(k.live), o);
  }
}

#undef MAPPED_WIDE_FN
#undef MAPPED_WIDE_LAMBDA
#undef MAPPED_WIDE_INLINE
#undef BILINEAR_WIDE_FN
#undef BILINEAR_WIDE_LAMBDA
#undef BILINEAR_WIDE_INLINE

}  // namespace

// 200 rotated pictures of bench_pictures, one core, 15 runs of each
// interleaved, medians (fastest): nearest 8.0 (7.2) ms with the AVX2 kernel,
// 7.35 (6.3) ms with this one at load 9-12; 9.35 (7.8) against 8.35 (6.9)
// at load 2-6. The indices of four blocks stored ahead of their loads (as
// bilinear draws do, below): 6.57 (6.05) -> 5.71 (5.60) ms at load 5, 8.07
// (6.65) -> 6.33 (6.04) at load 8 (9 runs each; two blocks ahead 6.74,
// eight 6.41); prefetching four of each block's texels once its indices
// are stored took 6.19 against 5.36 ms, the target of the segment two
// ahead 7.41 against 7.30. Texels come from sixteen loads or one gather,
// whichever this processor runs faster (GatherMeasuredFaster): on the Zen 4
// above a 32-bit gather of sixteen measured 5-10 % slower in the frame, a
// 64-bit gather of texel pairs half as fast as loads alone; on an Intel Xeon
// with AVX-512 FP16 (load 6, 5 runs twice, BM_PictureFrameNearestFetch) the
// gather straight from the index register took the frame from 8.1-8.3 to
// 6.0-6.2 ms, where the timing picks it by 2.4-3.0 against 4.3-5.1 µs for
// 1,024 blocks; the gather from indices stored ahead, as the loads take
// them, measured 6.8-7.2 against 6.3-6.7 ms (four runs each, interleaved).
// Bilinear, the same frame (BM_PictureFrame against BM_PictureFrameAvx2,
// bilinear:1), medians of 5 runs, interleaved, taskset to one core, load
// 0.8-1: 10.2, 11.7, 11.1 ms against 14.8, 15.3, 15.1 ms with the AVX2 kernel;
// the kernel alone on an image in the caches (one 160 x 160 image rotated
// and zoomed onto 256 x 256, its 31,000 pixels drawn 2,000 times) 1.25
// against 1.85 ns a pixel (fastest of 7 interleaved runs).
// Instructions: 183 a block of sixteen pixels in its loops (31 placing, 152
// loading, mixing and blending), about 11.5 a pixel, where callgrind counts
// 120 million a frame, 20 a pixel, in the AVX2 kernel. The same arithmetic
// as the AVX2 kernel's on sixteen lanes measured no faster than it (15.2
// against 14.9 ms). The mixes as dot products alone were no faster either
// (17.0 against 14.9 ms; in the caches 1.8 against 1.9 ns a pixel): the
// texel loads cost most, and each block's loads waited on the store of its
// indices. What paid beside them: the indices of eight blocks stored ahead
// (1.80 -> 1.40 ns a pixel), the blend from the channel lanes (1.40 ->
// 1.28) and the texel pairs joined by halves (6 %). Clamping through the
// weights, in place of fetching each texel of an edge block on its own,
// measured the same and keeps one path; two blocks interleaved, the texels
// of the next block loaded ahead and batches of 4 or 16 blocks measured
// within the noise. Pixel-interleaved 16-bit words in place of channel
// lanes (a pixel's texel pairs into byte pairs by one in-lane shuffle,
// every mix and the blend one vpmaddubsw on texels made signed, pixels 4k,
// 4k + 1 and 4k + 2, 4k + 3 in two sets so the target unpacks and packs in
// lane; the last column and row clamped by copying texels under masks, as
// byte weights cannot hold 256): in the caches 1.15 against 1.19 ns a pixel
// without that clamping, 1.33 with it, the frame 10.2-11.0 against 9.4-10.3
// ms (load 5): on this processor (Zen 4) a 512-bit vpshufb, vpsrlw or
// vpmaddubsw takes the same one a cycle as a vpermt2b, so the words
// saved no shuffle time. Texel pairs as broadcast loads blended into
// place (1.32 against 1.19 ns), masked broadcast loads, 64-bit gathers or
// indices read in pairs: the same or slower.
bool BlendMapped(const MappedArgs& a, const MappedSegment* segments, int count) {
  if (!WideMappedFlag() || !CpuHasAvx512Bw() || !render_simd::Enabled()) return false;
  if (a.bilinear && !(CpuHasAvx512Vbmi() && CpuHasAvx512Vnni())) return false;
  using render_simd::kOpAdd, render_simd::kOpLerp, render_simd::kOpMul, render_simd::kOpSub;
  switch (a.op) {
    case kOpLerp:
      a.dstAlpha ? PickMappedWide<kOpLerp, true>(a, segments, count) : PickMappedWide<kOpLerp, false>(a, segments, count);
      return true;
    case kOpMul:
      a.dstAlpha ? PickMappedWide<kOpMul, true>(a, segments, count) : PickMappedWide<kOpMul, false>(a, segments, count);
      return true;
    case kOpAdd:
      if (a.dstAlpha) return false;
      PickMappedWide<kOpAdd, false>(a, segments, count);
      return true;
    case kOpSub:
      if (a.dstAlpha) return false;
      PickMappedWide<kOpSub, false>(a, segments, count);
      return true;
    default: return false;
  }
}

void SetEnabled(bool on) { WideMappedFlag() = on; }

void SetTexelFetch(TexelFetch fetch) { RequestedFetch() = fetch; }

TexelFetch TexelFetchInUse() { return ChosenFetch(); }
void SetBilinearForm(BilinearForm form) { BilinearFormFlag() = form; }

BilinearForm BilinearFormInUse() { return BilinearWords() ? BilinearForm::kWords : BilinearForm::kPermutes; }

bool Runs() { return WideMappedFlag() && CpuHasAvx512Bw() && render_simd::Enabled(); }

void MixAcross(const ColumnBlock* blocks, int count, const uint32_t* row, uint32_t* out) {
  MixAcrossWide(blocks, count, row, out);
}

bool BlendMixedRows(const MappedArgs& a, const uint32_t* top, const uint32_t* bottom, uint32_t frac, uint32_t* dst,
                    std::ptrdiff_t dstStride, int n, int rows) {
  if (!Runs() || n <= 0 || rows <= 0) return false;
  using render_simd::kOpAdd, render_simd::kOpLerp, render_simd::kOpMul, render_simd::kOpSub;
  switch (a.op) {
    case kOpLerp:
      a.dstAlpha ? PickMixedRowsWide<kOpLerp, true>(a, top, bottom, frac, dst, dstStride, n, rows)
                 : PickMixedRowsWide<kOpLerp, false>(a, top, bottom, frac, dst, dstStride, n, rows);
      return true;
    case kOpMul:
      a.dstAlpha ? PickMixedRowsWide<kOpMul, true>(a, top, bottom, frac, dst, dstStride, n, rows)
                 : PickMixedRowsWide<kOpMul, false>(a, top, bottom, frac, dst, dstStride, n, rows);
      return true;
    case kOpAdd:
      if (a.dstAlpha) return false;
      PickMixedRowsWide<kOpAdd, false>(a, top, bottom, frac, dst, dstStride, n, rows);
      return true;
    case kOpSub:
      if (a.dstAlpha) return false;
      PickMixedRowsWide<kOpSub, false>(a, top, bottom, frac, dst, dstStride, n, rows);
      return true;
    default: return false;
  }
}

#else  // no AVX-512 form on this machine

bool BlendMapped(const render_simd::MappedArgs&, const render_simd::MappedSegment*, int) { return false; }
bool Runs() { return false; }
void MixAcross(const ColumnBlock*, int, const uint32_t*, uint32_t*) {}
bool BlendMixedRows(const render_simd::MappedArgs&, const uint32_t*, const uint32_t*, uint32_t, uint32_t*,
                    std::ptrdiff_t, int, int) {
  return false;
}
void SetEnabled(bool) {}
void SetTexelFetch(TexelFetch) {}
TexelFetch TexelFetchInUse() { return TexelFetch::kLoads; }
void SetBilinearForm(BilinearForm) {}
BilinearForm BilinearFormInUse() { return BilinearForm::kPermutes; }

#endif

}  // namespace mapped_wide

// The macro and the warnings switched off above end with this file, which may be compiled with others.
#ifdef MAPPED_WIDE
#pragma GCC diagnostic pop
#endif
#undef MAPPED_WIDE
