// The screen state's full-screen passes at 640x480 and 1280x960, each beside
// a memcpy of one frame in the same run: the additive tone, the flash, the
// final copy of the work screen, a colour-filter stage, a blur stage (pixel
// width 8 and 16), and a frame with both stages on.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

#include "gamedata/startup_values.h"
#include "platform/kit.h"
#include "presentation/game_screen.h"

namespace {

void Dims(benchmark::internal::Benchmark* b) { b->Args({640, 480})->Args({1280, 960}); }

void Report(benchmark::State& st) {
  const int64_t pixels = int64_t{st.range(0)} * st.range(1);
  st.SetItemsProcessed(st.iterations() * pixels);
  st.SetBytesProcessed(st.iterations() * pixels * 4);
}

// A screen of the given size with a varied picture on the back screen and in
// a fresh screen record's work screen.
struct Screen {
  Game_Screen screen;
  explicit Screen(int w, int h) {
    ResetKitDrawing();
    KitResizeBackScreen(w, h);
    ScreenPixelWidth = w;
    ScreenPixelHeight = h;
    screen.SetEffect(0, 0, 0, 0, 0);
    Fill(KitBackScreen());
    Fill(*FindImageSurface(screen.workScreen));
  }
  static void Fill(KitSurface& s) {
    uint32_t seed = 12345;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        seed = seed * 1103515245u + 12345u;
        s.Row(y)[x] = 0xFF000000u | (seed >> 8);
      }
  }
};

void BM_Memcpy(benchmark::State& st) {
  std::vector<uint32_t> a(size_t(st.range(0)) * st.range(1), 1), b(a.size());
  for (auto _ : st) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::ClobberMemory();
  }
  Report(st);
}

void BM_AdditiveTone(benchmark::State& st) {
  Screen s(st.range(0), st.range(1));
  s.screen.tone[0] = 40;
  s.screen.tone[2] = 20;
  SetDrawTarget(KIT_BACK_SCREEN);
  for (auto _ : st) {
    s.screen.ApplyTone(1, 0);
    benchmark::ClobberMemory();
  }
  SetDrawBlend(0, 255);
  Report(st);
}

void BM_Flash(benchmark::State& st) {
  Screen s(st.range(0), st.range(1));
  s.screen.StartFlash(0, 0, 0, 100);
  s.screen.UpdateTone();
  SetDrawTarget(KIT_BACK_SCREEN);
  for (auto _ : st) {
    s.screen.DrawFlash();
    benchmark::ClobberMemory();
  }
  Report(st);
}

void BM_FinalCopy(benchmark::State& st) {
  Screen s(st.range(0), st.range(1));
  for (auto _ : st) {
    s.screen.ApplyEffects(2);
    benchmark::ClobberMemory();
  }
  Report(st);
}

void Stage(benchmark::State& st, std::vector<std::array<int, 5>> effects) {
  Screen s(st.range(0), st.range(1));
  for (const auto& e : effects) s.screen.SetEffect(e[0], e[1], e[2], e[3], e[4]);
  for (auto _ : st) {
    s.screen.ApplyEffects(1);
    s.screen.ApplyEffects(2);
    benchmark::ClobberMemory();
  }
  Report(st);
}

void BM_ColourFilterStage(benchmark::State& st) { Stage(st, {{1, 30, 40, 20, 0}}); }
void BM_BlurStageWidth8(benchmark::State& st) { Stage(st, {{3, 4, 0, 0, 0}}); }
void BM_BlurStageWidth16(benchmark::State& st) { Stage(st, {{3, 12, 0, 0, 0}}); }
void BM_BothStages(benchmark::State& st) { Stage(st, {{1, 30, 40, 20, 0}, {3, 12, 0, 0, 0}}); }

BENCHMARK(BM_Memcpy)->Apply(Dims);
BENCHMARK(BM_AdditiveTone)->Apply(Dims);
BENCHMARK(BM_Flash)->Apply(Dims);
BENCHMARK(BM_FinalCopy)->Apply(Dims);
BENCHMARK(BM_ColourFilterStage)->Apply(Dims);
BENCHMARK(BM_BlurStageWidth8)->Apply(Dims);
BENCHMARK(BM_BlurStageWidth16)->Apply(Dims);
BENCHMARK(BM_BothStages)->Apply(Dims);

}  // namespace
