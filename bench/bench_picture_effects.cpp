// The picture effect step of 10,000 pictures (the picture update's share),
// at rest and with running effects (colours, shake, pulse, animation, scale,
// shift), beside a plain loop that counts down one field of each of the same
// records.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "presentation/picture.h"
#include "presentation/picture_effects.h"

namespace {

std::vector<Game_Picture> EffectPictures(bool running) {
  std::vector<Game_Picture> list(10000);
  for (size_t i = 0; running && i < list.size(); ++i) {
    Game_Picture& p = list[i];
    const int32_t n = static_cast<int32_t>(i);
    p.StepEffect(PEFFECT_COLOUR_FADE, n % 200, -n % 200, 50, 1000000);
    p.StepEffect(PEFFECT_SHAKE, 4, 2, PICTURE_ENDLESS_SHAKE, 3);
    p.StepEffect(PEFFECT_ZOOM_PULSE, 10, 10, 5, 7);
    p.StepEffect(PEFFECT_ANIMATE_LOOP, 1, 4, 0, 3);
    p.StepEffect(PEFFECT_SCALE, 150, 50, 0, 1000000);
    p.StepEffect(PEFFECT_LOCAL_SHIFT, 5, 5, 0, 1000000);
  }
  return list;
}

void BM_PictureEffectStep(benchmark::State& st) {
  std::vector<Game_Picture> list = EffectPictures(st.range(0) == 1);
  for (auto _ : st) {
    int64_t sum = 0;
    for (Game_Picture& p : list) {
      AdvancePictureEffects(p);
      sum += p.effect[PEFFECT_FADE_LEFT];
    }
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(list.size()));
}
BENCHMARK(BM_PictureEffectStep)->Arg(0)->Arg(1)->ArgNames({"running"})->Unit(benchmark::kMicrosecond);

void BM_PlainFieldStep(benchmark::State& st) {
  std::vector<Game_Picture> list = EffectPictures(false);
  for (auto _ : st) {
    int64_t sum = 0;
    for (Game_Picture& p : list) {
      if (p.effect[PEFFECT_FADE_LEFT] > 0) --p.effect[PEFFECT_FADE_LEFT];
      sum += p.effect[PEFFECT_FADE_LEFT];
    }
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(list.size()));
}
BENCHMARK(BM_PlainFieldStep)->Unit(benchmark::kMicrosecond);

}  // namespace
