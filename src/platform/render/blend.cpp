// Blend equations of the kit. All arithmetic is on integers, so every machine
// gives the same pixels.
//
// Notation: D(x) = x / 255 rounded to nearest (exact for 0..65279, computed as
// ((x + 128) + ((x + 128) >> 8)) >> 8). s = source colour, d = destination
// colour, per channel, 0..255.
//
// 1. Brightness: s := D(s × b) per channel, b the multiplier of SetDrawBrightness
//    clamped to 0..255 (255 leaves the colour unchanged, 0 makes it black).
// 2. Weight w (0..255), built in this order with a D() after each factor:
//      w = A            the source alpha when the draw honours it, else 255
//      w = D(w × C)     C the coverage of DrawCoverageMask / blend-mask draws
//      w = D(w × (255 − M))   M the screen mask value when the mask is in use
//      w = D(w × P)     P the blend parameter, for modes 1, 2, 3, 10 and 11
//    Mode 0 and mode 4 ignore P.
// 3. Colour by mode, per channel:
//      0, 1  out = D(s × w + d × (255 − w))
//      2     out = min(255, d + D(s × w))                    additive
//      3     out = max(0, d − D(s × w))                      subtractive
//      4, 11 m = D(d × s); out = D(m × w + d × (255 − w))   multiplicative
//      10    s := 255 − s (after brightness); then as mode 1
//    Unknown modes draw as mode 0.
// 4. Alpha of the destination: targets without alpha keep 255. Targets with
//    alpha: out_a = D(255 × w + d_a × (255 − w)) (the drawn area becomes as
//    opaque as it was drawn), except in mode 0, which copies: there the weight
//    omits the source alpha (w from C and M only) and the source alpha, or 255,
//    is blended in as a fourth channel: out_a = D(s_a × w + d_a × (255 − w)).
//    An image drawn in mode 0 into a transparent render target therefore
//    arrives with its own alpha, and colours are never darkened by it.
// The inner loops are written for the vectoriser (render.cmake builds this file
// at -O3); where the processor has AVX2, simd.cpp does the long runs.
#include "platform/render/blend.h"
#include "platform/render/blend_for_tests.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/cache_sizes.h"
#include "platform/render/simd.h"

namespace {

constexpr uint32_t RB = 0x00FF00FFu;
constexpr int kChunk = 256;

inline uint32_t D1(uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}
// D() on the two 16-bit lanes of a word.
inline uint32_t D2(uint32_t x) {
  x += 0x00800080u;
  return ((x + ((x >> 8) & RB)) >> 8) & RB;
}

inline uint32_t Lerp(uint32_t s, uint32_t d, uint32_t w) {
  const uint32_t iw = 255 - w;
  const uint32_t rb = D2((s & RB) * w + (d & RB) * iw);
  const uint32_t g = D2(((s >> 8) & 0xFFu) * w + ((d >> 8) & 0xFFu) * iw);
  return rb | (g << 8);
}

inline uint32_t AlphaOver(uint32_t d, uint32_t w) { return (w + D1((d >> 24) * (255 - w))) << 24; }

enum Kind { kLerp, kAdd, kSub, kMul };

template <int K>
inline uint32_t Colour(uint32_t d, uint32_t s, uint32_t w) {
  if constexpr (K == kLerp) {
    return Lerp(s, d, w);
  } else if constexpr (K == kAdd) {
    uint32_t rb = (d & RB) + D2((s & RB) * w);
    rb = (rb | (((rb >> 8) & 0x00010001u) * 0xFFu)) & RB;
    uint32_t g = ((d >> 8) & 0xFFu) + D1(((s >> 8) & 0xFFu) * w);
    g = std::min(g, 255u);
    return rb | (g << 8);
  } else if constexpr (K == kSub) {
    uint32_t rb = ((d & RB) | 0x01000100u) - D2((s & RB) * w);
    rb = rb & (((rb >> 8) & 0x00010001u) * 0xFFu) & RB;
    int g = static_cast<int>((d >> 8) & 0xFFu) - static_cast<int>(D1(((s >> 8) & 0xFFu) * w));
    g = std::max(g, 0);
    return rb | (static_cast<uint32_t>(g) << 8);
  } else {
    const uint32_t m = (D1(((d >> 16) & 0xFFu) * ((s >> 16) & 0xFFu)) << 16) |
                       (D1(((d >> 8) & 0xFFu) * ((s >> 8) & 0xFFu)) << 8) | D1((d & 0xFFu) * (s & 0xFFu));
    return Lerp(m, d, w);
  }
}

typedef uint8_t U8x16 __attribute__((vector_size(16)));
typedef uint16_t U16x16 __attribute__((vector_size(32)));

// Constant weight onto an opaque target, four pixels at a time in 16-bit
// lanes: the same equations as Colour<K>, byte by byte. The source alpha byte
// is set so that the target's alpha stays 255 (255 for blending and adding,
// 0 for subtracting). Returns the number of pixels done.
template <int K>
int RunConstOpaqueVector(uint32_t* __restrict dst, const uint32_t* __restrict src, uint32_t w, int n) {
  if constexpr (K == kMul) {
    return 0;
  } else {
    const U16x16 vw = U16x16{} + static_cast<uint16_t>(w), viw = U16x16{} + static_cast<uint16_t>(255 - w);
    const U16x16 v128 = U16x16{} + 128;
    const uint32_t aset = K == kSub ? 0u : 0xFF000000u;
    int i = 0;
    if (K == kAdd && w == 255) {
      // Full weight: D(s × 255) = s, a saturating byte add.
      for (; i + 4 <= n; i += 4) {
        U8x16 sb, db;
        std::memcpy(&sb, src + i, 16);
        std::memcpy(&db, dst + i, 16);
        U8x16 r = sb + db;
        r = r < db ? U8x16{} + 255 : r;
        std::memcpy(dst + i, &r, 16);
      }
      return i;
    }
    for (; i + 4 <= n; i += 4) {
      uint32_t sp[4];
      for (int j = 0; j < 4; ++j) sp[j] = K == kSub ? (src[i + j] & 0x00FFFFFFu) : (src[i + j] | aset);
      U8x16 sb, db;
      std::memcpy(&sb, sp, 16);
      std::memcpy(&db, dst + i, 16);
      const U16x16 s16 = __builtin_convertvector(sb, U16x16), d16 = __builtin_convertvector(db, U16x16);
      U16x16 r;
      if constexpr (K == kLerp) {
        r = s16 * vw + d16 * viw + v128;
        r = (r + (r >> 8)) >> 8;
      } else {
        U16x16 t = s16 * vw + v128;
        t = (t + (t >> 8)) >> 8;
        if constexpr (K == kAdd) {
          r = d16 + t;
          r = r > 255 ? U16x16{} + 255 : r;
        } else {
          r = d16 > t ? d16 - t : U16x16{};
        }
      }
      const U8x16 o = __builtin_convertvector(r, U8x16);
      std::memcpy(dst + i, &o, 16);
    }
    return i;
  }
}

// One run of pixels with a constant weight or a weight per pixel.
template <int K, bool ConstW, bool DstA>
void Run(uint32_t* __restrict dst, const uint32_t* __restrict src, const uint8_t* __restrict wv, uint32_t wc,
         int n) {
  int start = 0;
  if constexpr (ConstW && !DstA) start = RunConstOpaqueVector<K>(dst, src, wc, n);
  for (int i = start; i < n; ++i) {
    const uint32_t w = ConstW ? wc : wv[i];
    const uint32_t d = dst[i];
    if constexpr (!ConstW) {
      // The transparent and opaque pixels of sprites and tiles: a weight of 0
      // keeps the pixel (a target without alpha already holds 255 there), and
      // blending at full weight gives the source colour, opaque.
      if (w == 0) {
        if (!DstA) dst[i] = d | 0xFF000000u;
        continue;
      }
      if (K == kLerp && w == 255) {
        dst[i] = src[i] | 0xFF000000u;
        continue;
      }
    }
    const uint32_t c = Colour<K>(d, src[i], w);
    dst[i] = c | (DstA ? AlphaOver(d, w) : 0xFF000000u);
  }
}

template <int K>
void RunDispatch(bool constW, bool dstA, uint32_t* dst, const uint32_t* src, const uint8_t* wv, uint32_t wc, int n) {
  if (constW) {
    if (dstA) Run<K, true, true>(dst, src, wv, wc, n);
    else Run<K, true, false>(dst, src, wv, wc, n);
  } else {
    if (dstA) Run<K, false, true>(dst, src, wv, wc, n);
    else Run<K, false, false>(dst, src, wv, wc, n);
  }
}

// Mode 0 onto a target with alpha: all four channels copied with weight w.
void CopyRunAlpha(uint32_t* dst, const uint32_t* src, const uint8_t* wv, uint32_t wc, bool constW, int n) {
  for (int i = 0; i < n; ++i) {
    const uint32_t w = constW ? wc : wv[i];
    const uint32_t s = src[i], d = dst[i], iw = 255 - w;
    const uint32_t rb = D2((s & RB) * w + (d & RB) * iw);
    const uint32_t ag = D2(((s >> 8) & RB) * w + ((d >> 8) & RB) * iw);
    dst[i] = rb | (ag << 8);
  }
}

// A solid colour c through coverage, pixel by pixel: BlendRow's equations
// with a weight of C, or D(C × param) below 255.
template <int K, bool DstA>
void SolidRun(uint32_t* __restrict dst, uint32_t c, const uint8_t* __restrict cov, uint32_t param, int n) {
  for (int i = 0; i < n; ++i) {
    uint32_t w = cov[i];
    if (w == 0) continue;  // weight zero leaves the pixel as it is
    if (param != 255) w = D1(w * param);
    // Blending towards c at full weight gives c, opaque.
    if (K == kLerp && w == 255) {
      dst[i] = c | 0xFF000000u;
      continue;
    }
    const uint32_t d = dst[i];
    dst[i] = Colour<K>(d, c, w) | (DstA ? AlphaOver(d, w) : 0xFF000000u);
  }
}

template <int K>
void SolidRunDispatch(bool dstA, uint32_t* dst, uint32_t c, const uint8_t* cov, uint32_t param, int n) {
  if (dstA) SolidRun<K, true>(dst, c, cov, param, n);
  else SolidRun<K, false>(dst, c, cov, param, n);
}

// The colour operation of a normalised mode (mode 0 into a target with alpha
// copies instead; the caller handles that).
render_simd::Op OpOf(int mode) {
  switch (mode) {
    case 2: return render_simd::kOpAdd;
    case 3: return render_simd::kOpSub;
    case 4: case 11: return render_simd::kOpMul;
    default: return render_simd::kOpLerp;
  }
}

// The rows kernel's arguments for an image drawn under b; false for the
// draws it never takes (the screen mask limits it, or mode 0 copies into a
// target with alpha).
bool ImageRowsArgsFor(const BlendSetup& b, uint32_t* dst, std::ptrdiff_t dstStride, const uint32_t* src,
                      std::ptrdiff_t srcStride, int n, int rows, const int32_t* columns, int srcWidth,
                      render_simd::ImageRowsArgs* out) {
  if (!src || b.mask || (b.mode == 0 && b.dstAlpha)) return false;
  render_simd::ImageRowsArgs& a = *out;
  a.op = OpOf(b.mode);
  a.dstAlpha = b.dstAlpha;
  a.alphaWeights = b.srcAlpha;
  a.dst = dst;
  a.dstStride = dstStride;
  a.src = src;
  a.srcStride = srcStride;
  a.bright = b.bright;
  a.invert = b.mode == 10 ? 0x00FFFFFFu : 0u;
  a.param = static_cast<uint32_t>(b.param);
  a.n = n;
  a.rows = rows;
  a.columns = columns;
  a.srcWidth = srcWidth;
  return true;
}

// An image drawn without coverage or the screen mask, weighted by its alpha
// or at one weight, brightened or not: the vector kernel takes every row in
// one call. False when it has no kernel for the case.
bool ImageRowsKernel(const BlendSetup& b, uint32_t* dst, std::ptrdiff_t dstStride, const uint32_t* src,
                     std::ptrdiff_t srcStride, int n, int rows) {
  render_simd::ImageRowsArgs a;
  return ImageRowsArgsFor(b, dst, dstStride, src, srcStride, n, rows, nullptr, 0, &a) &&
         render_simd::BlendImageRows(a);
}

}  // namespace

BlendSetup MakeBlendSetup(const KitSurface& target, bool useSourceAlpha) {
  const KitDrawState& st = DrawState();
  BlendSetup b;
  switch (st.blendMode) {
    case 1: case 2: case 3: case 4: case 10: case 11: b.mode = st.blendMode; break;
    default: b.mode = 0; break;
  }
  b.param = (b.mode == 0 || b.mode == 4) ? 255 : std::clamp(st.blendParam, 0, 255);
  const uint32_t r = std::clamp(st.brightR, 0, 255), g = std::clamp(st.brightG, 0, 255),
                 bl = std::clamp(st.brightB, 0, 255);
  b.bright = (r << 16) | (g << 8) | bl;
  b.brightOn = b.bright != 0x00FFFFFFu;
  b.srcAlpha = useSourceAlpha;
  b.dstAlpha = target.hasAlpha;
  const KitMaskLayer& m = MaskLayer();
  if (st.maskEnabled && m.Exists()) b.mask = &m;
  return b;
}

uint32_t SolidSource(const BlendSetup& b, uint32_t solid) {
  uint32_t c = solid;
  if (b.brightOn) {
    c = (solid & 0xFF000000u) | (D1(((solid >> 16) & 0xFFu) * ((b.bright >> 16) & 0xFFu)) << 16) |
        (D1(((solid >> 8) & 0xFFu) * ((b.bright >> 8) & 0xFFu)) << 8) | D1((solid & 0xFFu) * (b.bright & 0xFFu));
  }
  if (b.mode == 10) c ^= 0x00FFFFFFu;
  return c;
}

void BlendRow(const BlendSetup& b, uint32_t* dst, const uint32_t* src, uint32_t solid, const uint8_t* coverage,
              int n, int x, int y) {
  if (n <= 0) return;
  const bool copyMode = b.mode == 0 && b.dstAlpha;
  const bool useA = b.srcAlpha && !copyMode;
  const bool maskRow = b.mask && y >= 0 && y < b.mask->height;
  const uint8_t* mrow = maskRow ? b.mask->values.data() + static_cast<size_t>(y) * b.mask->width : nullptr;

  // Plain opaque copy: the commonest draw.
  if (b.mode == 0 && !useA && !coverage && !mrow && !b.brightOn && src) {
    if (copyMode) {
      if (b.srcAlpha) std::memcpy(dst, src, sizeof(uint32_t) * n);
      else for (int i = 0; i < n; ++i) dst[i] = src[i] | 0xFF000000u;
    } else {
      const render_simd::Span v = render_simd::CopyOpaque(dst, src, n);
      for (int i = 0; i < v.begin; ++i) dst[i] = src[i] | 0xFF000000u;
      for (int i = v.end; i < n; ++i) dst[i] = src[i] | 0xFF000000u;
    }
    return;
  }

  // An image under brightness, or weighted by its alpha: one vector pass.
  if (!coverage && !mrow && ImageRowsKernel(b, dst, 0, src, 0, n, 1)) return;

  // A solid colour at one weight (filled rectangles: the screen tone and
  // flash): the vector kernel takes the whole row, the code below what it
  // leaves (rows under eight pixels).
  if (!src && !useA && !coverage && !mrow && !copyMode) {
    const render_simd::Span v = render_simd::BlendSolid(OpOf(b.mode), b.dstAlpha, dst, SolidSource(b, solid), b.param, n);
    if (v.end > v.begin) {
      BlendRow(b, dst, nullptr, solid, nullptr, v.begin, x, y);
      BlendRow(b, dst + v.end, nullptr, solid, nullptr, n - v.end, x + v.end, y);
      return;
    }
  }

  // Sprites and tiles under brightness (the screen tone) or inverted: the
  // vector kernel brightens and blends in one pass.
  const bool fuseBright = src && (b.brightOn || b.mode == 10) && useA && !coverage && !mrow && !copyMode &&
                          render_simd::Enabled();
  uint32_t sbuf[kChunk];
  uint8_t wbuf[kChunk];
  for (int off = 0; off < n; off += kChunk) {
    const int k = std::min(kChunk, n - off);
    uint32_t* d = dst + off;
    if (fuseBright && render_simd::BlendAlphaBright(OpOf(b.mode), b.dstAlpha, d, src + off, b.bright,
                                                    b.mode == 10 ? 0x00FFFFFFu : 0u, b.param, k).end == k)
      continue;
    // Source colours with brightness (and inversion for mode 10).
    const uint32_t* s;
    if (!src) {
      std::fill_n(sbuf, k, SolidSource(b, solid));
      s = sbuf;
    } else if (b.brightOn || b.mode == 10) {
      const uint32_t br = (b.bright >> 16) & 0xFFu, bg = (b.bright >> 8) & 0xFFu, bb = b.bright & 0xFFu;
      const uint32_t inv = b.mode == 10 ? 0x00FFFFFFu : 0u;
      const uint32_t* sp = src + off;
      for (int i = render_simd::Brighten(sp, b.bright, inv, k, sbuf); i < k; ++i) {
        const uint32_t p = sp[i];
        uint32_t c = p;
        if (b.brightOn)
          c = (p & 0xFF000000u) | (D1(((p >> 16) & 0xFFu) * br) << 16) | (D1(((p >> 8) & 0xFFu) * bg) << 8) |
              D1((p & 0xFFu) * bb);
        sbuf[i] = c ^ inv;
      }
      s = sbuf;
    } else {
      s = src + off;
    }
    // Weights.
    const uint32_t param = b.param;
    const bool constW = !useA && !coverage && !mrow;
    // Weight straight from the source alpha: the vector kernels read it themselves.
    const bool alphaW = useA && !coverage && !mrow && !copyMode;
    const bool simd = render_simd::Enabled();
    if (!constW && !(alphaW && simd)) {
      for (int i = 0; i < k; ++i) wbuf[i] = 255;
      if (useA)
        for (int i = 0; i < k; ++i) wbuf[i] = static_cast<uint8_t>(s[i] >> 24);
      if (coverage) {
        const uint8_t* c = coverage + off;
        for (int i = 0; i < k; ++i) wbuf[i] = static_cast<uint8_t>(D1(wbuf[i] * uint32_t{c[i]}));
      }
      if (mrow) {
        // Pixels outside the mask layer are not limited by it.
        const int mx0 = std::max(0, -(x + off)), mx1 = std::min(k, b.mask->width - (x + off));
        for (int i = mx0; i < mx1; ++i) wbuf[i] = static_cast<uint8_t>(D1(wbuf[i] * (255u - mrow[x + off + i])));
      }
      if (param != 255 && !copyMode)
        for (int i = 0; i < k; ++i) wbuf[i] = static_cast<uint8_t>(D1(wbuf[i] * param));
    }
    const uint32_t wc = copyMode ? 255 : param;
    const render_simd::WeightFrom wf = constW ? render_simd::kWConst
                                       : alphaW ? render_simd::kWAlpha
                                                : render_simd::kWVector;
    if (copyMode) {
      if (!b.srcAlpha) {
        for (int i = 0; i < k; ++i) sbuf[i] = s[i] | 0xFF000000u;
        s = sbuf;
      }
      const render_simd::Span v =
          simd ? render_simd::Blend(render_simd::kOpCopy, wf, true, d, s, wbuf, wc, k) : render_simd::Span{};
      CopyRunAlpha(d, s, wbuf, wc, constW, v.begin);
      CopyRunAlpha(d + v.end, s + v.end, wbuf + v.end, wc, constW, k - v.end);
      continue;
    }
    const render_simd::Op op = OpOf(b.mode);
    const render_simd::Span v =
        simd ? render_simd::Blend(op, wf, b.dstAlpha, d, s, wbuf, wc, k) : render_simd::Span{};
    // What the vector kernel left: the same equations, pixel by pixel.
    auto scalar = [&](int from, int to) {
      if (from >= to) return;
      if (alphaW && simd)
        for (int i = from; i < to; ++i) wbuf[i] = static_cast<uint8_t>(D1((s[i] >> 24) * param));
      uint32_t* const dr = d + from;
      const uint32_t* const sr = s + from;
      const uint8_t* const wr = wbuf + from;
      switch (op) {
        case render_simd::kOpAdd: RunDispatch<kAdd>(constW, b.dstAlpha, dr, sr, wr, wc, to - from); break;
        case render_simd::kOpSub: RunDispatch<kSub>(constW, b.dstAlpha, dr, sr, wr, wc, to - from); break;
        case render_simd::kOpMul: RunDispatch<kMul>(constW, b.dstAlpha, dr, sr, wr, wc, to - from); break;
        default: RunDispatch<kLerp>(constW, b.dstAlpha, dr, sr, wr, wc, to - from); break;
      }
    };
    scalar(0, v.begin);
    scalar(v.end, k);
  }
}

// A quarter of the shared (last-level) cache: source and target together
// then take half of it, and a copy that size or more would push out most of
// what the frame reads next, while a smaller one stays in the cache for the
// reader of the target (the frame's own next draws and its presentation),
// where normal stores are as fast as memcpy. On the usual 32 MB caches a
// 1280 x 960 screen (4.9 MB) stays, on smaller ones it streams. At least
// twice a core's own (second-level) cache, below which copies stay anyway.
int64_t MachineCopyPastCachesBytes() {
  static const int64_t bytes = [] {
    const long l2 = sysconf(_SC_LEVEL2_CACHE_SIZE);
    return std::max(LastLevelCacheBytes() / 4, 2 * (l2 > 0 ? int64_t{l2} : int64_t{1} << 20));
  }();
  return bytes;
}

int64_t& CopyPastCachesOverride() {
  static int64_t bytes = 0;
  return bytes;
}

int64_t CopyPastCachesBytes() {
  return CopyPastCachesOverride() > 0 ? CopyPastCachesOverride() : MachineCopyPastCachesBytes();
}

void SetCopyPastCachesBytes(int64_t bytes) { CopyPastCachesOverride() = std::max<int64_t>(bytes, 0); }

bool CopyRowsPastCaches(const BlendSetup& b, uint32_t* dst, std::ptrdiff_t dstStride, const uint32_t* src,
                        std::ptrdiff_t srcStride, int n, int rows) {
  if (b.mode != 0 || b.dstAlpha || b.srcAlpha || b.brightOn || b.mask || !src || n <= 0 || rows <= 0) return false;
  if (int64_t{n} * rows * int64_t{sizeof(uint32_t)} < CopyPastCachesBytes()) return false;
  return render_simd::CopyOpaqueRowsStreaming(dst, dstStride, src, srcStride, n, rows);
}

void BlendRows(const BlendSetup& b, uint32_t* dst, std::ptrdiff_t dstStride, const uint32_t* src,
               std::ptrdiff_t srcStride, int n, int rows, int x, int y) {
  if (n <= 0 || rows <= 0) return;
  if (CopyRowsPastCaches(b, dst, dstStride, src, srcStride, n, rows)) return;
  if (ImageRowsKernel(b, dst, dstStride, src, srcStride, n, rows)) return;
  for (int r = 0; r < rows; ++r) BlendRow(b, dst + r * dstStride, src ? src + r * srcStride : nullptr, 0, nullptr, n, x, y + r);
}

bool BlendSampledRows(const BlendSetup& b, uint32_t* dst, std::ptrdiff_t dstStride,
                      const image_rows_wide::SourceRun* runs, int count, const int32_t* columns, int srcWidth, int n) {
  render_simd::ImageRowsArgs a;
  if (n <= 0 || count <= 0 || !ImageRowsArgsFor(b, dst, dstStride, runs[0].src, 0, n, 1, columns, srcWidth, &a))
    return false;
  if (image_rows_wide::BlendSampledRuns(a, runs, count)) return true;
  // The AVX2 kernel a run at a time: whether it takes the draw does not depend on the run.
  for (int r = 0; r < count; ++r) {
    a.src = runs[r].src;
    a.rows = runs[r].rows;
    if (a.rows > 0 && !render_simd::BlendImageRows(a)) return false;
    a.dst += a.rows * dstStride;
  }
  return true;
}

bool MappedBlendArgs(const BlendSetup& b, render_simd::MappedArgs* a) {
  if (b.mask || (b.mode == 0 && b.dstAlpha)) return false;
  a->op = OpOf(b.mode);
  a->dstAlpha = b.dstAlpha;
  a->alphaWeights = b.srcAlpha;
  a->bright = b.bright;
  a->invert = b.mode == 10 ? 0x00FFFFFFu : 0u;
  a->param = static_cast<uint32_t>(b.param);
  return true;
}

void BlendSolidCoverageRow(const BlendSetup& b, uint32_t* dst, uint32_t colour, const uint8_t* cov, int n) {
  const uint32_t c = colour | 0xFF000000u;
  if (b.mode == 0 && b.dstAlpha) {
    // Copying: all four channels, the parameter ignored.
    for (int i = 0; i < n; ++i) {
      const uint32_t w = cov[i];
      if (w == 0) continue;
      const uint32_t d = dst[i], iw = 255 - w;
      const uint32_t rb = D2((c & RB) * w + (d & RB) * iw);
      const uint32_t ag = D2(((c >> 8) & RB) * w + ((d >> 8) & RB) * iw);
      dst[i] = rb | (ag << 8);
    }
    return;
  }
  const uint32_t param = b.param;
  switch (b.mode) {
    case 2: SolidRunDispatch<kAdd>(b.dstAlpha, dst, c, cov, param, n); break;
    case 3: SolidRunDispatch<kSub>(b.dstAlpha, dst, c, cov, param, n); break;
    case 4: case 11: SolidRunDispatch<kMul>(b.dstAlpha, dst, c, cov, param, n); break;
    default: SolidRunDispatch<kLerp>(b.dstAlpha, dst, c, cov, param, n); break;
  }
}
