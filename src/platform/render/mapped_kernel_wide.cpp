// The fused sample-and-blend kernel of rotated and zoomed draws sampled
// nearest, on 512-bit vectors, sixteen pixels a step. The arithmetic is the
// AVX2 kernel's (simd.cpp explains each identity) on twice the lanes; what
// AVX-512 adds: a segment's last pixels go in one masked block (masked loads
// and stores touch only the segment's own pixels, and its lanes beyond the
// segment read only texels inside the image), mask registers test for transparent
// and opaque blocks, and one ternary-logic step joins the channel halves
// with the alpha.
#include "platform/render/mapped_kernel_wide.h"

#include <cstdint>

#include "platform/cpu_features.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(VESK_RENDER_NO_SIMD)
#define MAPPED_WIDE 1
// GCC 12 warns about the vectors its own AVX-512 intrinsics leave undefined on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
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
  using WideConstants::WideConstants;
  MAPPED_WIDE_INLINE bool Keeps(__m512i) const { return false; }
  MAPPED_WIDE_INLINE __m512i Mix(__m512i d, __m512i s) const {
    if constexpr (BR) s = Brighten(s);
    if constexpr (FULL) return _mm512_or_si512(s, alpha);
    return Blend<OP, DA>(s, d, wc);
  }
};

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

  // Makes the indices just stored be read back from memory: the compiler
  // would otherwise take each out of the vector register, sixteen shuffles
  // that compete with the blend for the vector ports, where sixteen loads
  // cost little.
  static MAPPED_WIDE_INLINE void ReadBack(uint32_t (&at)[16]) { asm("" : "+m"(at)); }

  // The texels at the sixteen indices idx of `pixels`: sixteen loads joined
  // by shuffles (faster here than a gather, see BlendMapped).
  MAPPED_WIDE_INLINE __m512i Load16(__m512i idx) const {
    alignas(64) uint32_t at[16];
    _mm512_store_si512(at, idx);
    ReadBack(at);
    const uint32_t* base = pixels;
    auto one = [base, &at](int j) MAPPED_WIDE_LAMBDA { return _mm_cvtsi32_si128(static_cast<int>(base[at[j]])); };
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

  // Texels (clamp(x), clamp(y)); without CLAMP the lanes of `live` lie
  // inside the image and the others read lane 0's texel.
  template <bool CLAMP>
  MAPPED_WIDE_INLINE __m512i Texels(__m512i x, __m512i y, __mmask16 live) const {
    if constexpr (CLAMP) {
      const __m512i zero = _mm512_setzero_si512();
      x = _mm512_min_epi32(_mm512_max_epi32(x, zero), wMax);
      y = _mm512_min_epi32(_mm512_max_epi32(y, zero), hMax);
      return Load16(_mm512_add_epi32(_mm512_mullo_epi32(y, stride), x));
    }
    return Load16(LiveOnly(_mm512_add_epi32(_mm512_mullo_epi32(y, stride), x), live));
  }

  // The source pixels at (uv, vv), the lanes of `live` meant (see Texels).
  template <bool CLAMP>
  MAPPED_WIDE_INLINE __m512i Sample(__m512i uv, __m512i vv, __mmask16 live) const {
    return Texels<CLAMP>(_mm512_srai_epi32(uv, 16), _mm512_srai_epi32(vv, 16), live);
  }
};

// One segment: blocks of sixteen from its start, positions stepped on from
// block to block, the last block masked to the segment's own pixels.
template <bool CLAMP, class Block>
MAPPED_WIDE_INLINE void WideRun(const WideSampler& sample, const MappedSegment& g, const Block& block) {
  uint32_t* dst = g.dst;
  const int n = g.n;
  __m512i uv, vv;
  sample.Start(g.u, g.v, &uv, &vv);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m512i s = sample.template Sample<CLAMP>(uv, vv, 0xFFFF);
    if (!block.Keeps(s)) {
      const __m512i d = _mm512_loadu_si512(dst + i);
      _mm512_storeu_si512(dst + i, block.Mix(d, s));
    }
    uv = _mm512_add_epi32(uv, sample.stepU);
    vv = _mm512_add_epi32(vv, sample.stepV);
  }
  if (i == n) return;
  const __mmask16 live = static_cast<__mmask16>((1u << (n - i)) - 1);
  const __m512i s = sample.template Sample<CLAMP>(uv, vv, live);
  if (block.Keeps(s)) return;
  const __m512i d = _mm512_maskz_loadu_epi32(live, dst + i);
  _mm512_mask_storeu_epi32(dst + i, live, block.Mix(d, s));
}

// Every segment; those whose texels all lie inside the image skip the clamping.
template <class Block>
MAPPED_WIDE_FN void WideSegments(const MappedArgs& a, const MappedSegment* segs, int count, const Block& block) {
  const WideSampler sample(a);
  for (int k = 0; k < count; ++k) {
    const MappedSegment& g = segs[k];
    if (sample.Inside(g.u, g.v, g.n)) WideRun<false>(sample, g, block);
    else WideRun<true>(sample, g, block);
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
  br ? BlendMappedWide<OP, DA, true>(a, segs, count) : BlendMappedWide<OP, DA, false>(a, segs, count);
}

#undef MAPPED_WIDE_FN
#undef MAPPED_WIDE_LAMBDA
#undef MAPPED_WIDE_INLINE

}  // namespace

// 200 rotated pictures of bench_pictures, one core, 15 runs of each
// interleaved, medians (fastest): nearest 8.0 (7.2) ms with the AVX2 kernel,
// 7.35 (6.3) ms with this one at load 9-12; 9.35 (7.8) against 8.35 (6.9)
// at load 2-6. Bilinear sampling in this form
// (pairs of texels by 64-bit loads, the mix on sixteen lanes) measured no
// faster than the AVX2 kernel (15.2 against 14.9 ms, 16.4 against 17.2 in
// another run), so bilinear draws stay with that kernel. Texels come from
// sixteen loads: a 32-bit gather of sixteen measured 5-10 % slower in the
// frame, a 64-bit gather of texel pairs half as fast as loads alone.
bool BlendMapped(const MappedArgs& a, const MappedSegment* segments, int count) {
  if (a.bilinear || !WideMappedFlag() || !CpuHasAvx512Bw() || !render_simd::Enabled()) return false;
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

#else  // no AVX-512 form on this machine

bool BlendMapped(const render_simd::MappedArgs&, const render_simd::MappedSegment*, int) { return false; }
void SetEnabled(bool) {}

#endif

}  // namespace mapped_wide

// The macro and the warnings switched off above end with this file, which may be compiled with others.
#ifdef MAPPED_WIDE
#pragma GCC diagnostic pop
#endif
#undef MAPPED_WIDE
