// One 640x480 frame of 200 pictures, rotated and zoomed (nearest and
// bilinear), drawn through the picture list as the frame draws them; beside
// it a memcpy of the same frame as the anchor.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/kit.h"
#include "presentation/picture_list.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kPictures = 200;

// An image of `side` pixels with alpha 128..255, made in memory.
int MakeImage(int side, uint32_t seed) {
  const int image = CreateRenderTarget(side, side, 1);
  KitSurface* s = FindImageSurface(image);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      seed = seed * 1103515245u + 12345u;
      s->Row(y)[x] = seed | 0x80000000u;
    }
  return image;
}

void FillList(bool nearest) {
  GamePictureList.Reset(false);
  for (int i = 0; i < kPictures; ++i) {
    Game_Picture p;
    p.id = i;
    const int side = 24 + (i * 37) % 232;
    p.handle = MakeImage(side, static_cast<uint32_t>(i));
    p.patterns = {p.handle};
    p.patternWidth = p.previousPatternWidth = p.patternHeight = p.previousPatternHeight = side;
    p.hidden = false;
    p.xTarget = p.xStart = (i * 97) % kWidth;
    p.yTarget = p.yStart = (i * 53) % kHeight;
    p.anchor = p.transitionAnchor = 1;
    p.opacityTarget = p.opacityStart = 200;
    p.zoomXTarget = p.zoomXStart = 50 + (i * 13) % 150;
    p.zoomYTarget = p.zoomYStart = 50 + (i * 29) % 150;
    p.angleTarget = p.angleStart = (i * 131) % 3600;
    p.framesRemaining = -1;
    p.nearestNeighbour = nearest ? 1 : 0;
    GamePictureList.pictures.push_back(std::move(p));
  }
  GamePictureList.RebuildIndex();
}

void BM_PictureFrame(benchmark::State& st) {
  ResetKitDrawing();
  KitResizeBackScreen(kWidth, kHeight);
  FillList(st.range(0) == 0);
  for (auto _ : st) {
    SetDrawTarget(KIT_BACK_SCREEN);
    ClearDrawScreen();
    DrawPictureLayer(0);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * kPictures);
  GamePictureList.Reset(false);
}
BENCHMARK(BM_PictureFrame)->Arg(0)->Arg(1)->ArgNames({"bilinear"})->Unit(benchmark::kMicrosecond);

void BM_MemcpyFrame(benchmark::State& st) {
  std::vector<uint32_t> a(size_t{kWidth} * kHeight, 1), b(a.size());
  for (auto _ : st) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
