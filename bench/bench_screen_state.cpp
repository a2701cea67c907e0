// The screen state's full-screen passes at 640x480 and 1280x960, each timed
// beside a memcpy of one frame in the same run (see beside_memcpy.h).
//
// The passes: the additive tone, the flash, the final copy of the work screen,
// a colour-filter stage, a blur stage (pixel width 8 and 16), and a frame with
// both stages on, each with a colour filter and a width-16 blur.
#include <benchmark/benchmark.h>

#include "beside_memcpy.h"

#include <array>
#include <cstring>
#include <vector>

#include "gamedata/startup_values.h"
#include "platform/kit.h"
#include "presentation/game_screen.h"

namespace {

void Dims(benchmark::internal::Benchmark* b) {
  b->Args({640, 480})->Args({1280, 960})->UseManualTime()->Unit(benchmark::kMicrosecond);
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

// Runs `pass` once an iteration beside a memcpy of one frame of the benchmark's size.
template <class Pass>
void BesideMemcpy(benchmark::State& st, double target, Pass pass) {
  ::BesideMemcpy(st, st.range(0) * st.range(1), target, pass);
}

// The harness's own check: a memcpy of one frame between two other buffers of
// the same size, run as the pass, should score 1.
void BM_MemcpyAsPass(benchmark::State& st) {
  const size_t bytes = static_cast<size_t>(st.range(0) * st.range(1)) * 4;
  std::vector<uint8_t> from(bytes, 3), to(bytes, 4);
  BesideMemcpy(st, 1, [&] { std::memcpy(to.data(), from.data(), bytes); });
}

void BM_AdditiveTone(benchmark::State& st) {
  Screen s(st.range(0), st.range(1));
  s.screen.tone[0] = 40;
  s.screen.tone[2] = 20;
  SetDrawTarget(KIT_BACK_SCREEN);
  BesideMemcpy(st, 1.5, [&] { s.screen.ApplyTone(1, 0); });
  SetDrawBlend(0, 255);
}

void BM_Flash(benchmark::State& st) {
  Screen s(st.range(0), st.range(1));
  s.screen.StartFlash(0, 0, 0, 100);
  s.screen.UpdateTone();
  SetDrawTarget(KIT_BACK_SCREEN);
  BesideMemcpy(st, 3, [&] { s.screen.DrawFlash(); });
}

// Effects on with no filter: stage 2 is the copy of the work screen alone.
void BM_FinalCopy(benchmark::State& st) {
  Screen s(st.range(0), st.range(1));
  BesideMemcpy(st, 1.2, [&] { s.screen.ApplyEffects(2); });
}

// One stage's filters on the work screen (stage 1, the final copy not included).
void Stage(benchmark::State& st, double target, std::vector<std::array<int, 5>> effects) {
  Screen s(st.range(0), st.range(1));
  for (const auto& e : effects) s.screen.SetEffect(e[0], e[1], e[2], e[3], e[4]);
  BesideMemcpy(st, target, [&] { s.screen.ApplyEffects(1); });
}

constexpr std::array<int, 5> kColourFilter1{1, 30, 40, 20, 0}, kColourFilter2{6, 30, 40, 20, 0};
// Strength 4 (400 / 100 pixels) takes the width-8 kernel, 12 the width-16 one.
constexpr std::array<int, 5> kBlur8Stage1{3, 4, 0, 0, 0}, kBlur16Stage1{3, 12, 0, 0, 0}, kBlur16Stage2{8, 12, 0, 0, 0};

void BM_ColourFilterStage(benchmark::State& st) { Stage(st, 10, {kColourFilter1}); }
void BM_BlurStageWidth8(benchmark::State& st) { Stage(st, 15, {kBlur8Stage1}); }
void BM_BlurStageWidth16(benchmark::State& st) { Stage(st, 25, {kBlur16Stage1}); }

// A whole frame's effect work with both stages on: the target switch, stage
// 1, stage 2 and the final copy.
void BM_BothStages(benchmark::State& st) {
  Screen s(st.range(0), st.range(1));
  for (const auto& e : {kColourFilter1, kBlur16Stage1, kColourFilter2, kBlur16Stage2})
    s.screen.SetEffect(e[0], e[1], e[2], e[3], e[4]);
  BesideMemcpy(st, 75, [&] {
    s.screen.ApplyEffects(0);
    s.screen.ApplyEffects(1);
    s.screen.ApplyEffects(2);
  });
}

BENCHMARK(BM_MemcpyAsPass)->Apply(Dims);
BENCHMARK(BM_AdditiveTone)->Apply(Dims);
BENCHMARK(BM_Flash)->Apply(Dims);
BENCHMARK(BM_FinalCopy)->Apply(Dims);
BENCHMARK(BM_ColourFilterStage)->Apply(Dims);
BENCHMARK(BM_BlurStageWidth8)->Apply(Dims);
BENCHMARK(BM_BlurStageWidth16)->Apply(Dims);
BENCHMARK(BM_BothStages)->Apply(Dims);

}  // namespace
