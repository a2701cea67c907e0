// The two steps of upright bilinear draws in their AVX-512 form against the
// scalar form: source rows mixed across at a draw's columns (texel windows
// and gathers, blocks cut at the row's end and at the image's edges) and
// rows mixed down and blended in one pass (every blend case of the mapped
// kernels, every length of a row's last block). The draws themselves are
// compared with the general path in mapped_draws_test; here also rows
// longer than a sampling run, whose positions restart from the map.
#include <string>
#include <vector>

#include "platform/cpu_features.h"
#include "platform/render/mapped_kernel_wide.h"
#include "platform/render/mapped_kernel_wide_for_tests.h"
#include "platform/render/simd.h"
#include "platform/render/upright_bilinear.h"
#include "platform/render/upright_bilinear_for_tests.h"
#include "kernel_blend_cases.h"
#include "render_test_util.h"

namespace {

struct FormsAfterwards {
  ~FormsAfterwards() {
    render_simd::SetEnabled(true);
    mapped_wide::SetEnabled(true);
    upright_bilinear::SetEnabled(true);
    ResetKitDrawing();
  }
};

// An image with transparent, opaque and mixed pixels.
KitSurface NoiseImage(int w, int h, uint32_t seed) {
  KitSurface s = MakeSurface(w, h, true);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t p = Next(&seed);
      if ((x + y) % 7 == 0) p &= 0x00FFFFFFu;
      if ((x * 3 + y) % 5 == 0) p |= 0xFF000000u;
      s.Row(y)[x] = p;
    }
  return s;
}

TEST(UprightBilinear, WideMixAcrossWritesTheScalarMix) {
  const FormsAfterwards restore;
  if (!mapped_wide::Runs()) GTEST_SKIP() << "no AVX-512 form on this processor";
  // Zooms from a third (gathered blocks) through a half (windows of 31 and
  // 32 texels) to enlargements, mirrored too; target runs of every length
  // of a last block, from inside the image, across its edges and beyond.
  const double zooms[] = {0.3, 0.37, 0.49, 0.5, 0.51, 0.99, 1.0, 1.01, 1.5, 3.33, -0.5, -1.0, -2.0};
  const double offsets[] = {0.0, 0.3, -7.6, 41.2};
  for (int width : {1, 2, 17, 61}) {
    const KitSurface src = NoiseImage(width, 2, 31u + static_cast<uint32_t>(width));
    for (double zoom : zooms)
      for (double offset : offsets)
        for (int n : {1, 2, 15, 16, 17, 31, 32, 33, 47, 100}) {
          Affine m;
          m.a = 1 / zoom;
          m.c = offset * (zoom < 0 ? -1 : 1) + (zoom < 0 ? width : 0);
          m.e = 1;
          upright_bilinear::Columns columns;
          upright_bilinear::FindColumns(src, m, 5, 5 + n, 0, &columns);
          ASSERT_EQ(columns.blocks.size(), static_cast<size_t>((n + 15) / 16));
          std::vector<uint32_t> wide(static_cast<size_t>(n) + 16, 0x5EEDu), scalar(wide.size(), 0x5EEDu);
          for (int y = 0; y < src.height; ++y) {
            upright_bilinear::MixAcross(src.Row(y), columns, wide.data());
            upright_bilinear::Columns plain = columns;
            plain.blocks.clear();
            upright_bilinear::MixAcross(src.Row(y), plain, scalar.data());
            for (size_t i = 0; i < wide.size(); ++i)
              if (wide[i] != scalar[i]) {
                ADD_FAILURE() << width << " texels wide, zoom " << zoom << ", offset " << offset << ", " << n
                              << " columns: column " << i << " scalar " << std::hex << scalar[i] << " wide "
                              << wide[i];
                break;
              }
          }
        }
  }
}

TEST(UprightBilinear, WideRowsBlendTheScalarMixDown) {
  const FormsAfterwards restore;
  if (!mapped_wide::Runs()) GTEST_SKIP() << "no AVX-512 form on this processor";
  constexpr int kStride = 83, kRows = 3;
  const KitSurface rows = NoiseImage(kStride, 2, 7);
  for (const KernelBlendCase& c : kKernelBlendCases)
    for (uint32_t frac : {0u, 1u, 77u, 128u, 255u})
      for (int n = 1; n <= kStride - 2; n += n < 40 ? 1 : 13) {
        render_simd::MappedArgs a;
        c.Into(&a);
        std::vector<uint32_t> target[2];
        for (int form = 0; form < 2; ++form) {
          std::vector<uint32_t>& t = target[form];
          t.resize(static_cast<size_t>(kStride) * kRows);
          uint32_t seed = 23;
          for (uint32_t& p : t) p = c.dstAlpha ? Next(&seed) : (Next(&seed) | 0xFF000000u);
          uint32_t* dst = t.data() + 1;
          if (form == 1) {
            ASSERT_TRUE(mapped_wide::BlendMixedRows(a, rows.Row(0), rows.Row(1), frac, dst, kStride, n, kRows));
            continue;
          }
          // The scalar mix, blended by the image-rows kernel, whose blend the wide kernel's equals.
          std::vector<uint32_t> mixed(static_cast<size_t>(n));
          upright_bilinear::MixDown(rows.Row(0), rows.Row(1), frac, n, mixed.data());
          render_simd::ImageRowsArgs r;
          c.Into(&r);
          r.dst = dst;
          r.dstStride = kStride;
          r.src = mixed.data();
          r.n = n;
          r.rows = kRows;
          ASSERT_TRUE(render_simd::BlendImageRows(r));
        }
        for (size_t i = 0; i < target[0].size(); ++i)
          if (target[0][i] != target[1][i]) {
            ADD_FAILURE() << "op " << c.op << ", fraction " << frac << ", " << n << " pixels: row "
                          << i / kStride << ", pixel " << static_cast<int>(i % kStride) - 1 << ": scalar "
                          << std::hex << target[0][i] << " wide " << target[1][i];
            break;
          }
      }
}

// A row longer than one sampling run: the general path takes it in runs,
// each starting from the map's own position, not from the steps summed
// over the run before (which drift at a zoom like 117), and so must this path.
TEST(UprightBilinear, RowsLongerThanARunRestartFromTheMap) {
  const FormsAfterwards restore;
  constexpr int kW = kRowChunk + 300, kH = 4;
  auto draw = [](bool upright, bool simd) {
    ResetKitDrawing();
    render_simd::SetEnabled(simd);
    upright_bilinear::SetEnabled(upright);
    KitResizeBackScreen(kW, kH);
    const int image = CreateRenderTarget(37, 3, 1);
    KitSurface* s = FindImageSurface(image);
    uint32_t seed = 3;
    for (int y = 0; y < s->height; ++y)
      for (int x = 0; x < s->width; ++x) s->Row(y)[x] = Next(&seed);
    SetDrawTarget(KIT_BACK_SCREEN);
    SetSamplingMode(1);
    DrawImageStretchedF(-50.3f, -0.4f, kW - 9.6f, kH + 0.7f, image, 1);
    const KitSurface& t = CurrentDrawSurface();
    std::vector<uint32_t> out;
    for (int y = 0; y < t.height; ++y) out.insert(out.end(), t.Row(y), t.Row(y) + t.width);
    return out;
  };
  const std::vector<uint32_t> general = draw(false, false);
  for (bool simd : {false, true}) {
    const std::vector<uint32_t> upright = draw(true, simd);
    for (size_t i = 0; i < general.size(); ++i)
      if (general[i] != upright[i]) {
        ADD_FAILURE() << (simd ? "vector" : "scalar") << ": pixel (" << i % kW << ", " << i / kW << ") general "
                      << std::hex << general[i] << " upright " << upright[i];
        break;
      }
  }
}

// The path takes upright maps only: a map that turns or slants the image,
// however slightly, is left to the general path.
TEST(UprightBilinear, TakesUprightMapsOnly) {
  const FormsAfterwards restore;
  KitSurface src = NoiseImage(5, 4, 1);
  KitSurface target = MakeSurface(8, 8, false);
  const BlendSetup b = MakeBlendSetup(target, true);
  Affine m;
  m.a = 0.5;
  m.e = -0.75;
  m.f = 4;
  EXPECT_TRUE(upright_bilinear::Draw(src, target, b, m, 0, 8, 0, 8));
  for (double Affine::*term : {&Affine::b, &Affine::d}) {
    Affine turned = m;
    turned.*term = 1e-12;
    EXPECT_FALSE(upright_bilinear::Draw(src, target, b, turned, 0, 8, 0, 8));
  }
  upright_bilinear::SetEnabled(false);
  EXPECT_FALSE(upright_bilinear::Draw(src, target, b, m, 0, 8, 0, 8));
}

}  // namespace
