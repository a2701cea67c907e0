// Row compositor: every draw call ends here, one destination row at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/render/draw_state.h"
#include "platform/render/image_rows_wide.h"
#include "platform/render/simd.h"

// What a row draw needs from the draw state, resolved once per draw call.
struct BlendSetup {
  int mode = 0;          // normalised: 0, 1, 2, 3, 4, 10, 11
  int param = 255;       // 0..255; 255 for modes that ignore it (0, 4)
  uint32_t bright = 0x00FFFFFFu;  // per-channel multipliers packed as 0x00RRGGBB
  bool brightOn = false;  // any multiplier below 255
  bool srcAlpha = false;  // the source's alpha byte weights the draw
  bool dstAlpha = false;  // the target keeps an alpha channel
  const KitMaskLayer* mask = nullptr;  // non-null when the mask limits this draw
};

// Reads the current draw state for a draw onto `target`.
BlendSetup MakeBlendSetup(const KitSurface& target, bool useSourceAlpha);

// The source colour a draw of the solid colour `solid` blends with: brightness
// applied, and inverted for mode 10.
uint32_t SolidSource(const BlendSetup& b, uint32_t solid);

// Composites n source pixels onto dst[0..n). `src` may be null: then every
// source pixel is `solid`. `coverage` (may be null) scales the weight per
// pixel. (x, y) is the position of dst[0] on the target, for the mask.
void BlendRow(const BlendSetup& b, uint32_t* dst, const uint32_t* src, uint32_t solid, const uint8_t* coverage,
              int n, int x, int y);

// `rows` rows of BlendRow: row r blends src + r × srcStride (a stride of 0
// blends one source row again) onto dst + r × dstStride, at target position
// (x, y + r). Draws of sprites and tiles under the draw state's usual forms go
// to one vector call for the whole draw instead of one call a row.
void BlendRows(const BlendSetup& b, uint32_t* dst, std::ptrdiff_t dstStride, const uint32_t* src,
               std::ptrdiff_t srcStride, int n, int rows, int x, int y);

// An enlarged or shrunk image sampled nearest, without a buffer of the
// sampled pixels: the runs one after another from dst, each a BlendRows of
// its source row repeated over its rows, source pixel i being
// src[columns[i]] (every column in 0 .. srcWidth − 1). False, having drawn
// nothing, where no vector kernel takes the draw; the caller then samples
// the rows and calls BlendRows.
bool BlendSampledRows(const BlendSetup& b, uint32_t* dst, std::ptrdiff_t dstStride,
                      const image_rows_wide::SourceRun* runs, int count, const int32_t* columns, int srcWidth, int n);

// A plain opaque copy (mode 0 onto a target without alpha, no brightness,
// source alpha or screen mask) too large to stay in the processor's shared
// cache beside its source (CopyPastCachesBytes): copied with stores that go
// past the caches, since the target would push out of them what is read
// next, and a later read of it would miss them anyway. False, having drawn nothing, for any other
// draw; the caller draws it as usual.
bool CopyRowsPastCaches(const BlendSetup& b, uint32_t* dst, std::ptrdiff_t dstStride, const uint32_t* src,
                        std::ptrdiff_t srcStride, int n, int rows);

// The size in bytes from which a plain copy goes past the caches.
int64_t CopyPastCachesBytes();

// The source colour `colour` (from SolidSource) through the coverage cov[0..n)
// onto dst[0..n), as BlendRow(b, dst, nullptr, ..., cov, n, ...) draws it when
// the screen mask does not limit the draw (b.mask null).
void BlendSolidCoverageRow(const BlendSetup& b, uint32_t* dst, uint32_t colour, const uint8_t* cov, int n);

// The blend fields of `a` (op, dstAlpha, alphaWeights, bright, invert,
// param) for a draw under `b`, for render_simd::BlendMapped; false when the
// draw is one that kernel does not take (the screen mask limits it, or mode
// 0 copies into a target with alpha).
bool MappedBlendArgs(const BlendSetup& b, render_simd::MappedArgs* a);
