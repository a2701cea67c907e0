// Upright bilinear draws: the columns found once a draw, source rows mixed
// across once, target rows mixed down and blended.
#include "platform/render/upright_bilinear.h"
#include "platform/render/upright_bilinear_for_tests.h"

#include <algorithm>

namespace upright_bilinear {

namespace {

bool& EnabledFlag() {
  static bool on = true;
  return on;
}

// The source rows and the fraction of one target row as SampleRow finds
// them (V its 16.16 position moved back by half a texel: top = clamp(V >>
// 16), bottom = clamp((V >> 16) + 1), frac = (V >> 8) & 255), made plain
// where the row shows its top row mixed across alone: both rows the same
// (at the image's top and bottom edges) or a fraction of 0 mix down to the
// top row itself. Then bottom = top and frac = 0, so that every target row
// showing the same pixels has the same pair.
struct RowPair {
  int top = 0, bottom = 0;
  uint32_t frac = 0;
  bool operator==(const RowPair&) const = default;
};

// The pairs of a draw's target rows, the share of the map that does not
// depend on the row worked out once.
class RowPairs {
 public:
  RowPairs(const KitSurface& src, const Affine& m, int c0)
      : m_(m), columnTerm_(m.d * (c0 + 0.5)), last_(src.height - 1) {}
  RowPair At(int y) const {
    const int64_t V = ToFix(columnTerm_ + m_.e * (y + 0.5) + m_.f) - 32768;
    const int64_t vy = V >> 16;
    RowPair p;
    p.top = static_cast<int>(std::clamp<int64_t>(vy, 0, last_));
    p.bottom = static_cast<int>(std::clamp<int64_t>(vy + 1, 0, last_));
    p.frac = static_cast<uint32_t>((V >> 8) & 255);
    if (p.top == p.bottom || p.frac == 0) {
      p.bottom = p.top;
      p.frac = 0;
    }
    return p;
  }

 private:
  const Affine& m_;
  double columnTerm_;
  int last_;
};

// The columns laid out in blocks for mapped_wide::MixAcross.
void PlanColumnBlocks(int width, Columns* c) {
  c->blocks.clear();
  if (!mapped_wide::Runs()) return;
  const int n = c->size();
  c->blocks.resize(static_cast<size_t>((n + 15) / 16));
  for (int b = 0; b * 16 < n; ++b) {
    mapped_wide::ColumnBlock& k = c->blocks[static_cast<size_t>(b)];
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
      const bool live = j < count;
      k.p[j] = live ? c->left[i0 + j] - base : 0;
      k.q[j] = live ? c->right[i0 + j] - base : 0;
      k.weight[j] = live ? c->frac[i0 + j] * 128u * 0x10001u : 0;
    }
    k.window = k.first < 0 ? 0 : span == 32 ? 0xFFFFFFFFu : (1u << span) - 1;
    k.live = count == 16 ? 0xFFFFu : (1u << count) - 1;
  }
}

// A draw's buffers, kept between draws: a small picture would otherwise pay
// allocations each.
struct Buffers {
  Columns columns;
  std::vector<uint32_t> across[2], down;
};

// The source rows mixed across, the last two kept: target rows that share a
// source row (each row of an enlarged image shows under several) mix it once.
// Each row mixed has the row two further on in the draw's direction read
// ahead (prefetched), so that it comes from memory while this one and the
// target rows that use it are drawn.
//   BM_PictureFrameUnrotated/bilinear:1, one core, load 2, medians of 3,
//   five rounds interleaved: 5.5-6.1 against 6.8-7.0 ms; rows 1 to 4 ahead
//   measured alike, the whole source box read before the draw 7.1-8.0
//   against 6.9-7.3. (With the source in the caches the frame took 5.2.)
class AcrossRows {
 public:
  AcrossRows(const KitSurface& src, const Affine& m, Buffers& buffers) : src_(src), buffers_(buffers) {
    const Columns& c = buffers.columns;
    const int n = c.size();
    for (std::vector<uint32_t>& row : buffers.across) row.resize(std::max(row.size(), static_cast<size_t>(n)));
    // Texel columns run one way along the row (but for the restarts of long
    // rows, near enough for reading ahead): its ends hold the first and last.
    first_ = std::min(c.left[0], c.left[n - 1]);
    last_ = std::max(c.right[0], c.right[n - 1]);
    ahead_ = m.e > 0 ? 2 : -2;
  }
  // Source row `row` mixed across, keeping the row `keep` if it is held.
  const uint32_t* Get(int row, int keep) {
    for (int i = 0; i < 2; ++i)
      if (held_[i] == row) return buffers_.across[i].data();
    const int slot = held_[0] == keep ? 1 : 0;
    MixAcross(src_.Row(row), buffers_.columns, buffers_.across[slot].data());
    held_[slot] = row;
    if (row + ahead_ >= 0 && row + ahead_ < src_.height) {
      const uint32_t* next = src_.Row(row + ahead_);
      for (int u = first_; u < last_; u += 16) __builtin_prefetch(next + u);
      __builtin_prefetch(next + last_);
    }
    return buffers_.across[slot].data();
  }

 private:
  const KitSurface& src_;
  Buffers& buffers_;
  int held_[2] = {-1, -1};
  int first_ = 0, last_ = 0, ahead_ = 0;
};

}  // namespace

void FindColumns(const KitSurface& src, const Affine& m, int c0, int c1, int y, Columns* out) {
  const int n = c1 - c0;
  out->left.resize(static_cast<size_t>(n));
  out->right.resize(static_cast<size_t>(n));
  out->frac.resize(static_cast<size_t>(n));
  const int64_t dU = ToFix(m.a), last = src.width - 1;
  const double cy = y + 0.5;
  for (int x = c0; x < c1; x += kRowChunk) {
    int64_t U = ToFix(m.a * (x + 0.5) + m.b * cy + m.c) - 32768;
    const int end = std::min(c1, x + kRowChunk) - c0;
    for (int i = x - c0; i < end; ++i, U += dU) {
      const int64_t ux = U >> 16;
      out->left[i] = static_cast<int32_t>(std::clamp<int64_t>(ux, 0, last));
      out->right[i] = static_cast<int32_t>(std::clamp<int64_t>(ux + 1, 0, last));
      out->frac[i] = static_cast<uint8_t>((U >> 8) & 255);
    }
  }
  PlanColumnBlocks(src.width, out);
}

void MixAcross(const uint32_t* row, const Columns& c, uint32_t* out) {
  if (!c.blocks.empty()) {
    mapped_wide::MixAcross(c.blocks.data(), static_cast<int>(c.blocks.size()), row, out);
    return;
  }
  const int32_t* left = c.left.data();
  const int32_t* right = c.right.data();
  const uint8_t* frac = c.frac.data();
  for (int i = 0; i < c.size(); ++i) out[i] = MixTexels(row[left[i]], row[right[i]], frac[i]);
}

void MixDown(const uint32_t* top, const uint32_t* bottom, uint32_t f, int n, uint32_t* out) {
  for (int i = 0; i < n; ++i) out[i] = MixTexels(top[i], bottom[i], f);
}

// In place of the general path (a segment a row, each pixel's four texels
// fetched and mixed, DrawMappedFused and the rotated kernels):
//   BM_PictureFrameUnrotated/bilinear:1 (200 zoomed pictures at angle 0,
//   5.9 million target pixels a frame), one core, medians of 5, two rounds
//   interleaved, load 3.4-4.7: 13.0, 14.1 -> 5.4, 6.4 ms, as fast as the
//   same pictures sampled nearest (5.3, 7.0 ms). Pixman's rotated frame, the
//   anchor, 68-71 ms both times; the rotated BM_PictureFrame/bilinear:1 the
//   same (13.7, 14.9 -> 13.7, 15.0 ms). With the AVX-512 form off (AVX2
//   blends, scalar mixes) 18.2, 18.5 -> 16.5, 17.3 ms.
bool Draw(const KitSurface& src, KitSurface& t, const BlendSetup& b, const Affine& m, int r0, int r1, int c0,
          int c1) {
  if (!EnabledFlag() || m.b != 0 || m.d != 0) return false;
  if (r0 >= r1 || c0 >= c1) return true;
  static thread_local Buffers buffers;
  const int n = c1 - c0;
  FindColumns(src, m, c0, c1, r0, &buffers.columns);
  buffers.down.resize(std::max(buffers.down.size(), static_cast<size_t>(n)));
  AcrossRows across(src, m, buffers);
  render_simd::MappedArgs a;
  const bool wide = MappedBlendArgs(b, &a);
  const RowPairs pairs(src, m, c0);
  RowPair pair = pairs.At(r0);
  for (int y = r0; y < r1;) {
    // Target rows of the same pair show the same pixels: one blend of them all.
    int rows = 1;
    RowPair next;
    for (; y + rows < r1; ++rows)
      if (!((next = pairs.At(y + rows)) == pair)) break;
    const uint32_t* top = across.Get(pair.top, pair.bottom);
    const uint32_t* bottom = pair.bottom != pair.top ? across.Get(pair.bottom, pair.top) : top;
    uint32_t* dst = t.Row(y) + c0;
    if (!wide || !mapped_wide::BlendMixedRows(a, top, bottom, pair.frac, dst, t.stride, n, rows)) {
      const uint32_t* row = top;
      if (bottom != top) {
        MixDown(top, bottom, pair.frac, n, buffers.down.data());
        row = buffers.down.data();
      }
      BlendRows(b, dst, t.stride, row, 0, n, rows, c0, y);
    }
    y += rows;
    pair = next;
  }
  return true;
}

void SetEnabled(bool on) { EnabledFlag() = on; }

}  // namespace upright_bilinear
