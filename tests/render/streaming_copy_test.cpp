// Plain opaque copies too big for the caches go through stores that bypass
// them. Those stores need aligned whole lines, so each row is split into a
// head, a streamed middle and a tail: every split must give the pixels the
// ordinary copy gives (source | opaque alpha), and touch nothing else.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/render/blend.h"
#include "platform/render/blend_for_tests.h"
#include "platform/render/simd.h"
#include "render_test_util.h"

namespace {

std::vector<uint32_t> Noise(size_t n, uint32_t seed) {
  std::vector<uint32_t> v(n);
  for (uint32_t& p : v) p = Next(&seed);
  return v;
}

constexpr uint32_t kUntouched = 0x12345678u;

// The kernel alone, over every target alignment inside a cache line, rows
// shorter than one line, exactly one or two lines, and longer; the target
// rows sit in a wider buffer whose gaps must keep their values.
TEST(StreamingCopy, RowsMatchOpaqueCopyAtEveryAlignment) {
  if (!render_simd::Enabled()) GTEST_SKIP() << "no vector kernels on this processor";
  const std::vector<uint32_t> src = Noise(4 * 200, 7);
  for (int n : {0, 1, 7, 15, 16, 17, 31, 32, 33, 47, 100, 157})
    for (int offset = 0; offset < 16; ++offset)
      for (int rows : {1, 3}) {
        const int dstStride = 170, srcStride = 190;
        std::vector<uint32_t> dst(static_cast<size_t>(dstStride) * 4 + 32, kUntouched);
        // Line-aligned storage, then the offset in pixels.
        uint32_t* base = dst.data() + ((64 - reinterpret_cast<uintptr_t>(dst.data()) % 64) % 64) / 4 + offset;
        ASSERT_TRUE(render_simd::CopyOpaqueRowsStreaming(base, dstStride, src.data() + 1, srcStride, n, rows));
        for (int r = 0; r < 4; ++r)
          for (int i = -1; i <= n && i < dstStride - 1; ++i) {
            if (r * dstStride + i + (base - dst.data()) < 0) continue;
            const bool inside = r < rows && i >= 0 && i < n;
            const uint32_t want = inside ? src[1 + r * srcStride + i] | 0xFF000000u : kUntouched;
            ASSERT_EQ(base[r * dstStride + i], want)
                << "n " << n << " offset " << offset << " rows " << rows << " at row " << r << " pixel " << i;
          }
      }
}

struct Draw {
  std::string name;
  int x, y, srcX, srcY, w, h;  // DrawImagePart's rectangle; the image is the screen's size
  int trans;
};
void PrintTo(const Draw& d, std::ostream* os) { *os << d.name; }

// Every draw below streams: each is larger than half the screen.
constexpr int kScreenW = 1280, kScreenH = 960;

class LargeCopies : public RenderTest, public ::testing::WithParamInterface<Draw> {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    SetCopyPastCachesBytes(int64_t{kScreenW} * kScreenH * 4 / 2);
  }
  void TearDown() override {
    SetCopyPastCachesBytes(0);
    RenderTest::TearDown();
  }
};

// Whole-screen and clipped draws big enough to stream, drawn with and
// without the vector kernels: both must give the ordinary copy's pixels.
TEST_P(LargeCopies, MatchOpaqueCopyWithAndWithoutKernels) {
  const Draw d = GetParam();
  const int W = kScreenW, H = kScreenH;
  const std::vector<uint32_t> src = Noise(size_t(W) * H, 99), before = Noise(size_t(W) * H, 5);
  std::vector<uint32_t> results[2];
  for (int simd : {0, 1}) {
    ResetKitDrawing();
    render_simd::SetEnabled(simd != 0);
    KitResizeBackScreen(W, H);
    const int image = CreateRenderTarget(W, H, 1);
    ASSERT_GT(image, 0);
    KitSurface* is = FindImageSurface(image);
    KitSurface& ts = KitBackScreen();
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        is->Row(y)[x] = src[size_t(y) * W + x];
        ts.Row(y)[x] = before[size_t(y) * W + x] | 0xFF000000u;
      }
    SetDrawTarget(KIT_BACK_SCREEN);
    ASSERT_EQ(DrawImagePart(d.x, d.y, d.srcX, d.srcY, d.w == 0 ? W : d.w, d.h == 0 ? H : d.h, image, d.trans), 0);
    for (int y = 0; y < H; ++y) results[simd].insert(results[simd].end(), ts.Row(y), ts.Row(y) + W);
  }
  ResetKitDrawing();
  // The ordinary copy, written out: the clipped rectangle gets source | opaque alpha.
  const int w = d.w == 0 ? W : d.w, h = d.h == 0 ? H : d.h;
  int wrong = 0;
  for (int y = 0; y < H && wrong < 5; ++y)
    for (int x = 0; x < W && wrong < 5; ++x) {
      const int sx = x - d.x + d.srcX, sy = y - d.y + d.srcY;
      const bool drawn = x >= d.x && y >= d.y && sx >= d.srcX && sx < d.srcX + w && sy >= d.srcY &&
                         sy < d.srcY + h && sx >= 0 && sx < W && sy >= 0 && sy < H;
      const uint32_t want = drawn ? src[size_t(sy) * W + sx] | 0xFF000000u : before[size_t(y) * W + x] | 0xFF000000u;
      for (int simd : {0, 1})
        if (results[simd][size_t(y) * W + x] != want) {
          ++wrong;
          ADD_FAILURE() << d.name << (simd ? " vector" : " scalar") << " at (" << x << ", " << y << "): got "
                        << std::hex << results[simd][size_t(y) * W + x] << " want " << want;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Draws, LargeCopies,
    ::testing::Values(Draw{"whole screen", 0, 0, 0, 0, 0, 0, 0},
                      // Rows of the target apart, starting and ending inside cache lines.
                      Draw{"inset", 3, 5, 0, 0, 1270, 0, 0}, Draw{"clipped left and top", -9, -2, 0, 0, 0, 0, 0},
                      Draw{"part of the source", 1, 0, 13, 7, 1251, 0, 0}),
    [](const auto& info) {
      std::string n = info.param.name;
      std::replace(n.begin(), n.end(), ' ', '_');
      return n;
    });

}  // namespace
