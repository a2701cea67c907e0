// Image filters. Each works on the image's pixels in place, integers only
// (the blur kernel and the levels table are built once per call from doubles
// and then rounded, so every pixel result is exact integer arithmetic).
// The inner loops are written for the vectoriser (render.cmake builds this file at -O3).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/kit_image.h"
#include "platform/render/hsb_kernel_wide.h"
#include "platform/render/simd.h"

namespace {

// ---- kind 1: Gaussian blur ------------------------------------------------------
// Pixel width P (8, 16 or 32) gives the kernel radius r = P / 2, that is 2r + 1
// taps. Strength S (100 per pixel; callers pass 0 .. 2720) gives the standard
// deviation sigma = S / 100 pixels. Weights w_i = exp(−i² / (2 sigma²)) for
// i = −r .. r, scaled to integers summing to exactly 65536 (the centre takes
// the rounding remainder). Each channel, alpha included, is blurred by a
// horizontal and then a vertical pass: out = (Σ w_i p_i + 32768) >> 16 with
// positions beyond the image edge taking the edge pixel. S <= 0 changes nothing;
// a P outside 1..64 is treated as 64 at most and 2 at least.
void Blur(KitSurface& s, int pixelWidth, int strength) {
  if (strength <= 0 || s.Empty()) return;
  const int r = std::clamp(pixelWidth, 2, 64) / 2;
  const double sigma = strength / 100.0;
  std::vector<uint32_t> w(2 * r + 1);
  double sum = 0;
  std::vector<double> raw(2 * r + 1);
  for (int i = -r; i <= r; ++i) sum += raw[i + r] = std::exp(-(double(i) * i) / (2 * sigma * sigma));
  uint32_t total = 0;
  for (int i = 0; i <= 2 * r; ++i) total += w[i] = static_cast<uint32_t>(std::floor(raw[i] / sum * 65536.0 + 0.5));
  w[r] += 65536u - total;  // may wrap only if total > 65536, which rounding keeps within a few units
  const int W = s.width, H = s.height;
  // Where it can, the vector kernel runs both passes, a few rows apart.
  if (render_simd::BlurImage(s.pixels, s.stride, W, H, w.data(), r)) return;
  const int taps = 2 * r + 1;
  std::vector<uint8_t> pad(static_cast<size_t>(W + 2 * r) * 4);
  std::vector<uint32_t> acc(static_cast<size_t>(W) * 4);
  std::vector<uint32_t> tmp(static_cast<size_t>(W) * H);
  std::vector<const uint8_t*> src(static_cast<size_t>(taps));
  // One pass: the vector kernel takes what it can, the sweeps below the rest.
  auto pass = [&](uint8_t* out) {
    const int n = W * 4;
    const int done = render_simd::BlurTaps(src.data(), w.data(), taps, n, out);
    if (done >= n) return;
    std::fill(acc.begin() + done, acc.begin() + n, 32768u);
    for (int i = 0; i < taps; ++i) {
      const uint32_t wi = w[i];
      const uint8_t* p = src[i];
      uint32_t* a = acc.data();
      for (int j = done; j < n; ++j) a[j] += wi * p[j];
    }
    for (int j = done; j < n; ++j) out[j] = static_cast<uint8_t>(acc[j] >> 16);
  };
  // Horizontal pass into tmp.
  for (int y = 0; y < H; ++y) {
    const uint32_t* row = s.Row(y);
    // The row with its edge pixels repeated r times on each side.
    std::memcpy(&pad[size_t(r) * 4], row, size_t(W) * 4);
    for (int x = 0; x < r; ++x) {
      std::memcpy(&pad[size_t(x) * 4], &row[0], 4);
      std::memcpy(&pad[size_t(W + r + x) * 4], &row[W - 1], 4);
    }
    for (int i = 0; i < taps; ++i) src[i] = pad.data() + size_t(i) * 4;
    pass(reinterpret_cast<uint8_t*>(tmp.data() + size_t(y) * W));
  }
  // Vertical pass back into the image.
  for (int y = 0; y < H; ++y) {
    for (int i = 0; i < taps; ++i)
      src[i] = reinterpret_cast<const uint8_t*>(tmp.data() + size_t(std::clamp(y + i - r, 0, H - 1)) * W);
    pass(reinterpret_cast<uint8_t*>(s.Row(y)));
  }
}

// ---- kind 5: hue, saturation, brightness ---------------------------------------
// Values: absolute flag A (0 relative, 1 absolute), hue H in degrees (relative:
// added, any sign; absolute: the hue every coloured pixel takes), saturation S
// clamped to −255..255, brightness B clamped to −255..255.
// Per pixel, with mx, mn the largest and smallest channel, C = mx − mn and
// L2 = mx + mn, hue h in units of 65536 per 60 degrees (0 .. 393215):
//   red largest:   h = 65536 (g − b) / C  (+393216 when negative)
//   green largest: h = 131072 + 65536 (b − r) / C
//   blue largest:  h = 262144 + 65536 (r − g) / C     (quotients toward zero)
// then h := h + H × 393216 / 360 (relative) or H × 393216 / 360 (absolute),
// wrapped into 0 .. 393215; C := min(C × (255 + S) / 255, 255 − |L2 − 255|);
// back to RGB: mn' = (L2 − C) / 2, mx' = mn' + C, and the middle channel
// mn' + (C × f + 32768) >> 16 with f the position inside the 60-degree sector
// (rising or falling). Grey pixels (C = 0) stay grey. With H = 0 relative and
// S = 0 this step is skipped (it would give back the same pixel).
// Brightness last: B > 0: c := c + (255 − c) × B / 255; B < 0: c := c × (255 + B) / 255.
// Alpha is kept.
uint32_t HueSat(uint32_t p, bool absolute, int64_t hueShift, int S) {
  const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
  const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  int C = mx - mn;
  if (C == 0) return p;
  const int L2 = mx + mn;
  int64_t h;
  if (mx == r) h = int64_t{65536} * (g - b) / C;
  else if (mx == g) h = 131072 + int64_t{65536} * (b - r) / C;
  else h = 262144 + int64_t{65536} * (r - g) / C;
  h = absolute ? hueShift : h + hueShift;
  h %= 393216;
  if (h < 0) h += 393216;
  C = std::min(C * (255 + S) / 255, 255 - std::abs(L2 - 255));
  const int lo = (L2 - C) / 2, hi = lo + C;
  const int sector = static_cast<int>(h >> 16);
  const int64_t f = h & 65535;
  const int rising = lo + static_cast<int>((C * f + 32768) >> 16);
  const int falling = lo + static_cast<int>((C * (65536 - f) + 32768) >> 16);
  int nr, ng, nb;
  switch (sector) {
    case 0: nr = hi; ng = rising; nb = lo; break;
    case 1: nr = falling; ng = hi; nb = lo; break;
    case 2: nr = lo; ng = hi; nb = rising; break;
    case 3: nr = lo; ng = falling; nb = hi; break;
    case 4: nr = rising; ng = lo; nb = hi; break;
    default: nr = hi; ng = lo; nb = falling; break;
  }
  return (p & 0xFF000000u) | (uint32_t(nr) << 16) | (uint32_t(ng) << 8) | uint32_t(nb);
}

void Hsb(KitSurface& s, int absolute, int hue, int sat, int bright) {
  const int S = std::clamp(sat, -255, 255), B = std::clamp(bright, -255, 255);
  const int64_t shift = int64_t{hue} * 393216 / 360;
  const bool abs = absolute != 0;
  const bool hs = abs || shift != 0 || S != 0;
  uint8_t lut[256];
  for (int c = 0; c < 256; ++c) lut[c] = static_cast<uint8_t>(B >= 0 ? c + (255 - c) * B / 255 : c * (255 + B) / 255);
  // The vector kernel takes the hue shift whole turns removed; the sum it
  // wraps then stays within one turn either side.
  const int32_t shiftInTurn = static_cast<int32_t>(((shift % 393216) + 393216) % 393216);
  for (int y = 0; y < s.height; ++y) {
    uint32_t* row = s.Row(y);
    int done = s.width;
    if (hs || B != 0) {
      done = hsb_wide::HsbPixels(row, s.width, hs, abs, shiftInTurn, S, B != 0 ? lut : nullptr);
      if (done == 0) done = render_simd::HsbPixels(row, s.width, hs, abs, shiftInTurn, S, B);
    }
    for (int x = done; x < s.width; ++x) {
      uint32_t p = hs ? HueSat(row[x], abs, shift, S) : row[x];
      if (B != 0)
        p = (p & 0xFF000000u) | (uint32_t(lut[(p >> 16) & 255]) << 16) | (uint32_t(lut[(p >> 8) & 255]) << 8) |
            lut[p & 255];
      row[x] = p;
    }
  }
}

// ---- kind 6: inversion: every colour channel c := 255 − c, alpha kept ------------
void Invert(KitSurface& s) {
  for (int y = 0; y < s.height; ++y) {
    uint32_t* row = s.Row(y);
    for (int x = 0; x < s.width; ++x) row[x] ^= 0x00FFFFFFu;
  }
}

// ---- kind 7: levels --------------------------------------------------------------
// Input range lo..hi, gamma G (100 = 1.0), output range oLo..oHi, all clamped
// to 0..255 (G to 1..10000). Per colour channel:
//   t = clamp((c − lo) / (hi − lo), 0, 1)   (hi <= lo: t = 1 when c >= hi, else 0)
//   out = round(oLo + t^(100 / G) × (oHi − oLo))
// Alpha is kept.
void Levels(KitSurface& s, int lo, int hi, int gamma, int oLo, int oHi) {
  lo = std::clamp(lo, 0, 255);
  hi = std::clamp(hi, 0, 255);
  oLo = std::clamp(oLo, 0, 255);
  oHi = std::clamp(oHi, 0, 255);
  const double e = 100.0 / std::clamp(gamma, 1, 10000);
  uint8_t lut[256];
  for (int c = 0; c < 256; ++c) {
    double t = hi <= lo ? (c >= hi ? 1.0 : 0.0) : std::clamp((c - lo) / double(hi - lo), 0.0, 1.0);
    if (e != 1.0) t = std::pow(t, e);
    lut[c] = static_cast<uint8_t>(std::clamp(std::floor(oLo + t * (oHi - oLo) + 0.5), 0.0, 255.0));
  }
  for (int y = 0; y < s.height; ++y) {
    uint32_t* row = s.Row(y);
    for (int x = 0; x < s.width; ++x) {
      const uint32_t p = row[x];
      row[x] = (p & 0xFF000000u) | (uint32_t(lut[(p >> 16) & 255]) << 16) | (uint32_t(lut[(p >> 8) & 255]) << 8) |
               lut[p & 255];
    }
  }
}

}  // namespace

int ApplyImageFilter(int image, int kind, int p1, int p2, int p3, int p4, int p5) {
  KitSurface* s = FindImageSurface(image);
  if (!s || s->Empty()) return -1;
  switch (kind) {
    case 1: Blur(*s, p1, p2); return 0;
    case 5: Hsb(*s, p1, p2, p3, p4); return 0;
    case 6: Invert(*s); return 0;
    case 7: Levels(*s, p1, p2, p3, p4, p5); return 0;
    default: return -1;
  }
}
