// Upright image rows, as tiles, sprites and pictures are drawn, through each
// form of the rows kernel (the scalar path, the AVX2 kernel, the AVX-512 one):
// the targets must agree pixel for pixel, margins included. Rows of every
// width from 1 to 40 and longer ones about blocks of 8, 16 and 64 pixels
// start at every alignment of the target; sampled rows take column tables
// that enlarge, shrink, mirror and end at the source row's last pixel, onto
// one target row, a group of rows that repeat it, or runs of several source
// rows one after another in one draw.
#include <string>
#include <utility>
#include <vector>

#include "platform/cpu_features.h"
#include "platform/render/blend.h"
#include "render_test_util.h"
#include "rows_forms.h"

namespace {

constexpr int kRowsTargetW = 300, kRowsSrcW = 320, kRowsSrcH = 4;

// Runs of 1 to 40 transparent, opaque and mixed pixels, so whole blocks of
// sixteen of each kind occur, channels at their extremes now and then.
std::vector<uint32_t> RowsSource() {
  std::vector<uint32_t> px(static_cast<size_t>(kRowsSrcW) * kRowsSrcH);
  uint32_t seed = 31;
  int run = 0, kind = 0;
  for (uint32_t& p : px) {
    if (run-- <= 0) {
      const uint32_t r = Next(&seed);
      run = static_cast<int>((r >> 4) % 40);
      kind = static_cast<int>(r % 3);
    }
    uint32_t c = Next(&seed) & 0x00FFFFFFu;
    if ((c & 0x70000u) == 0x10000u) c = 0;
    if ((c & 0x70000u) == 0x20000u) c = 0x00FFFFFFu;
    const uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : Next(&seed) >> 24;
    p = (a << 24) | c;
  }
  return px;
}

// One draw: n pixels a row onto `rows` target rows from target pixel x of
// band `band`. Plain: source rows from (sx, 0) at the source's stride (or
// every row from the first). Sampled: runs of target rows, each showing the
// first srcWidth pixels of one source row through `columns`, copied to a
// block of their own so that a read beyond them shows under the address
// sanitizer; without runs, source row 1 on every row.
struct RowsDraw {
  RowsDraw(int band_, int x_, int n_, int rows_) : band(band_), x(x_), n(n_), rows(rows_) {}
  int band, x, n, rows;
  int sx = 0;
  bool repeat = false;
  std::vector<int32_t> columns;
  int srcWidth = kRowsSrcW;
  std::vector<std::pair<int, int>> runs;  // (source row, target rows)
};

constexpr int kRowsBand = 6;  // target rows a band: a draw takes at most 6

std::vector<RowsDraw> PlainDraws() {
  std::vector<int> widths;
  for (int n = 1; n <= 40; ++n) widths.push_back(n);
  for (int n : {47, 48, 49, 63, 64, 65, 79, 80, 81, 127, 128, 129, 255}) widths.push_back(n);
  std::vector<RowsDraw> draws;
  int k = 0;
  for (int n : widths) {
    RowsDraw d(k, (k * 5) % 17 + 2, n, 1 + k % 3);
    d.sx = (k * 3) % 16;
    d.repeat = k % 4 == 1;
    draws.push_back(d);
    ++k;
  }
  return draws;
}

// Columns of n target pixels at `num / den` source pixels each, from `first`.
std::vector<int32_t> Columns(int n, int first, int num, int den) {
  std::vector<int32_t> c(n);
  for (int i = 0; i < n; ++i) c[i] = first + i * num / den;
  return c;
}

std::vector<RowsDraw> SampledDraws(int firstBand) {
  std::vector<RowsDraw> draws;
  int band = firstBand, k = 0;
  for (int n : {1, 5, 8, 15, 16, 17, 31, 32, 33, 40, 64, 65, 100, 250}) {
    auto add = [&](std::vector<int32_t> columns, int srcWidth) {
      RowsDraw d(band++, (k * 7) % 19 + 1, n, 1 + k % 3);
      d.columns = std::move(columns);
      d.srcWidth = srcWidth;
      draws.push_back(d);
      ++k;
    };
    add(Columns(n, 3, 1, 2), kRowsSrcW);                    // enlarged twice
    add(Columns(n, 0, 1, 3), kRowsSrcW);                    // three times
    add(Columns(n, 5, 2, 3), kRowsSrcW);                    // one and a half times
    add(Columns(n, 1, 1, 1), kRowsSrcW);                    // one to one
    if (n <= 150) add(Columns(n, 2, 2, 1), kRowsSrcW);      // halved
    if (n <= 90) add(Columns(n, 0, 10, 3), kRowsSrcW);      // shrunk to 0.3
    if (n <= 250) add(Columns(n, 4, 16, 15), kRowsSrcW);    // shrunk a little: sixteen pixels span 17
    std::vector<int32_t> mirrored = Columns(n, 0, 1, 2);
    for (int32_t& c : mirrored) c = n / 2 + 4 - c;
    add(mirrored, kRowsSrcW);
    // Ending on the last pixel of a row srcWidth wide, beyond which lie other pixels.
    const int width = n / 2 + 1 + k % 5;
    add(Columns(n, width - 1 - (n - 1) / 2, 1, 2), width);
    // Several source rows in one draw: runs of one to three rows, a source row shown again later.
    add(Columns(n, 3, 1, 2), kRowsSrcW);
    draws.back().runs = {{1, 2}, {2, 1}, {0, 3}};
    add(Columns(n, 4, 16, 15), kRowsSrcW);
    draws.back().runs = {{3, 1}, {1, 1}, {3, 2}, {2, 1}};
  }
  return draws;
}

struct RowsCase {
  int mode, param;
  bool alphaWeights;
  uint32_t bright;
};

std::string DescribeRowsCase(const RowsCase& c) {
  return "mode " + std::to_string(c.mode) + " param " + std::to_string(c.param) +
         (c.alphaWeights ? " alpha weights" : " one weight") + " bright " + std::to_string(c.bright);
}

std::string DescribeRowsDraw(const RowsDraw& d) {
  return std::to_string(d.n) + " x " + std::to_string(d.rows) + (d.columns.empty() ? " plain" : " sampled") +
         (d.runs.empty() ? "" : " in " + std::to_string(d.runs.size()) + " runs") +
         " at x " + std::to_string(d.x) + (d.repeat ? ", one source row" : "");
}

// The target after every draw in one form.
std::vector<uint32_t> DrawRowsForms(const RowsCase& c, const std::vector<RowsDraw>& draws, RowsForm form) {
  UseRowsForm(form);
  const std::vector<uint32_t> src = RowsSource();
  const int bands = draws.back().band + 1;
  std::vector<uint32_t> target(static_cast<size_t>(kRowsTargetW) * bands * kRowsBand);
  uint32_t seed = 5;
  for (uint32_t& p : target) p = Next(&seed) | 0xFF000000u;
  BlendSetup b;
  b.mode = c.mode;
  b.param = c.param;
  b.bright = c.bright;
  b.brightOn = c.bright != 0x00FFFFFFu;
  b.srcAlpha = c.alphaWeights;
  for (const RowsDraw& d : draws) {
    uint32_t* dst = target.data() + static_cast<size_t>(d.band) * kRowsBand * kRowsTargetW + d.x;
    if (d.columns.empty()) {
      BlendRows(b, dst, kRowsTargetW, src.data() + d.sx, d.repeat ? 0 : kRowsSrcW, d.n, d.rows, d.x, 0);
      continue;
    }
    const std::vector<std::pair<int, int>> runs = d.runs.empty() ? std::vector<std::pair<int, int>>{{1, d.rows}} : d.runs;
    std::vector<std::vector<uint32_t>> rows;
    std::vector<image_rows_wide::SourceRun> sourceRuns;
    for (const auto& [row, count] : runs) {
      const auto first = src.begin() + static_cast<std::ptrdiff_t>(row) * kRowsSrcW;
      rows.emplace_back(first, first + d.srcWidth);
      sourceRuns.push_back({rows.back().data(), count});
    }
    if (BlendSampledRows(b, dst, kRowsTargetW, sourceRuns.data(), static_cast<int>(sourceRuns.size()),
                         d.columns.data(), d.srcWidth, d.n))
      continue;
    for (const image_rows_wide::SourceRun& run : sourceRuns) {
      std::vector<uint32_t> sampled;
      for (int32_t col : d.columns) sampled.push_back(run.src[col]);
      BlendRows(b, dst, kRowsTargetW, sampled.data(), 0, d.n, run.rows, d.x, 0);
      dst += run.rows * kRowsTargetW;
    }
  }
  return target;
}

const RowsCase kRowsCases[] = {
    {1, 0, true, 0x00FFFFFFu},    {1, 1, true, 0x00FFFFFFu},    {1, 128, true, 0x00FFFFFFu},
    {1, 254, true, 0x00FFFFFFu},  {1, 255, true, 0x00FFFFFFu},  {1, 0, false, 0x00FFFFFFu},
    {1, 1, false, 0x00FFFFFFu},   {1, 128, false, 0x00FFFFFFu}, {1, 254, false, 0x00FFFFFFu},
    {1, 255, false, 0x00FFFFFFu}, {0, 255, true, 0x00FFFFFFu},  {0, 255, false, 0x00FFFFFFu},
    // Under brightness, each channel at its own multiplier, the extremes included.
    {1, 255, true, 0x00FE0180u},  {1, 200, true, 0x00000000u},  {1, 128, false, 0x007F40C8u},
    {1, 255, false, 0x00C0FF10u}, {0, 255, true, 0x00102030u},  {1, 1, true, 0x00FFFF00u},
    // Inverted, with and without brightness.
    {10, 255, true, 0x00FFFFFFu}, {10, 180, true, 0x00FFFFFFu}, {10, 255, false, 0x0080C0FFu},
    {10, 90, false, 0x00FFFFFFu}, {10, 254, true, 0x00406080u},
};

}  // namespace

TEST(ImageRowsForms, EveryFormDrawsWhatTheScalarPathDraws) {
  const RowsFormsAfterwards restore;
  std::vector<RowsDraw> draws = PlainDraws();
  const std::vector<RowsDraw> sampled = SampledDraws(draws.back().band + 1);
  draws.insert(draws.end(), sampled.begin(), sampled.end());
  for (const RowsCase& c : kRowsCases) {
    const std::vector<uint32_t> scalar = DrawRowsForms(c, draws, kRowsScalar);
    for (RowsForm form : {kRowsAvx2, kRowsWide}) {
      const std::vector<uint32_t> vector = DrawRowsForms(c, draws, form);
      for (size_t i = 0; i < scalar.size(); ++i)
        if (scalar[i] != vector[i]) {
          const RowsDraw& d = draws[i / (kRowsTargetW * kRowsBand)];
          ADD_FAILURE() << DescribeRowsCase(c) << ", " << RowsFormName(form) << ": " << DescribeRowsDraw(d)
                        << ", pixel " << static_cast<int>(i % kRowsTargetW) - d.x << " of row "
                        << i / kRowsTargetW % kRowsBand << ": scalar " << std::hex << scalar[i] << " vector "
                        << vector[i];
          break;
        }
    }
  }
}

// Where the processor has AVX-512, the wide form takes every draw towards
// the source onto a target without alpha (so the comparison above really
// runs it), and leaves every other draw to the AVX2 kernel untouched.
TEST(ImageRowsForms, WideFormTakesBlendsOntoOpaqueTargets) {
  const RowsFormsAfterwards restore;
  UseRowsForm(kRowsWide);
  std::vector<uint32_t> src(64, 0x80123456u), dst(64, 0xFF000000u);
  render_simd::ImageRowsArgs a;
  a.dst = dst.data();
  a.src = src.data();
  a.n = 20;
  a.rows = 2;
  a.dstStride = 32;
  EXPECT_EQ(image_rows_wide::BlendImageRows(a), CpuHasAvx512Bw());
  for (render_simd::Op op : {render_simd::kOpAdd, render_simd::kOpSub, render_simd::kOpMul}) {
    a.op = op;
    EXPECT_FALSE(image_rows_wide::BlendImageRows(a)) << "op " << op;
  }
  a.op = render_simd::kOpLerp;
  a.dstAlpha = true;
  const std::vector<uint32_t> before = dst;
  EXPECT_FALSE(image_rows_wide::BlendImageRows(a));
  EXPECT_EQ(dst, before);
  UseRowsForm(kRowsAvx2);
  a.dstAlpha = false;
  EXPECT_FALSE(image_rows_wide::BlendImageRows(a));
}
