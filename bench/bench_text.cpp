// Text drawing speed: a 40-character Japanese line at 16 px with an edge, its
// glyphs already cached, drawn onto a 640 x 480 back screen with alpha blending.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/font/font_kit.h"
#include "platform/kit.h"
#include "platform/render/simd.h"
#include "platform/utf8.h"

namespace {

// 40 characters: kanji, kana and punctuation.
const char* kLine = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじ";

int CountChars(const std::string& s) { return static_cast<int>(utf8::ToUtf32(s).size()); }

void Setup() {
  font::ResetFontKit();
  ResetKitDrawing();
  KitResizeBackScreen(640, 480);
}

void BM_DrawCachedJapaneseLineWithEdge(benchmark::State& state) {
  Setup();
  const int type = static_cast<int>(state.range(0));
  const int h = CreateFontObject("MS Gothic", 16, 5, type, KIT_CHARSET_UTF8, 1, 0, -1);
  const std::string line(kLine);
  const int chars = CountChars(line);
  SetDrawBlend(static_cast<int>(state.range(1)), 200);
  // The third argument 0 switches the vector kernels off (machines without AVX2).
  render_simd::SetEnabled(state.range(2) != 0);
  DrawTextWithFont(10, 100, line.c_str(), PackColor(255, 255, 255), h, PackColor(0, 0, 0), 0);  // fills the cache
  int y = 0;
  for (auto _ : state) {
    DrawTextWithFont(10, 20 + (y++ & 255), line.c_str(), PackColor(255, 255, 255), h, PackColor(0, 0, 0), 0);
  }
  state.SetItemsProcessed(state.iterations() * chars);
  state.counters["chars"] = chars;
  render_simd::SetEnabled(true);
  font::ResetFontKit();
}
BENCHMARK(BM_DrawCachedJapaneseLineWithEdge)
    ->Args({KIT_FONT_ANTIALIAS_8X8_EDGE, 1, 1})
    ->Args({KIT_FONT_PLAIN_EDGE, 1, 1})
    ->Args({KIT_FONT_ANTIALIAS_8X8_EDGE, 0, 1})
    ->Args({KIT_FONT_ANTIALIAS_8X8_EDGE, 1, 0});

void BM_MeasureCachedJapaneseLine(benchmark::State& state) {
  Setup();
  const int h = CreateFontObject("MS Gothic", 16, 5, KIT_FONT_ANTIALIAS_8X8_EDGE, KIT_CHARSET_UTF8, 1, 0, -1);
  const std::string line(kLine);
  const int chars = CountChars(line);
  MeasureTextWithFont(line.c_str(), -1, h, 0);
  for (auto _ : state) benchmark::DoNotOptimize(MeasureTextWithFont(line.c_str(), -1, h, 0));
  state.SetItemsProcessed(state.iterations() * chars);
  font::ResetFontKit();
}
BENCHMARK(BM_MeasureCachedJapaneseLine);

// The text side of a cached draw alone: layout and glyph lookup for both passes,
// without the blending (which the renderer's DrawCoverageMask does).
void BM_LayoutCachedJapaneseLineWithEdge(benchmark::State& state) {
  Setup();
  const int h = CreateFontObject("MS Gothic", 16, 5, KIT_FONT_ANTIALIAS_8X8_EDGE, KIT_CHARSET_UTF8, 1, 0, -1);
  font::FontObject* f = font::FontForHandle(h);
  const std::string line(kLine);
  const int chars = CountChars(line);
  f->Measure(line);
  for (auto _ : state) {
    f->BeginText();
    size_t sum = 0;
    f->Layout(line, [&](const font::Glyph& g, int pen) { sum += g.ring.size() + pen; });
    f->Layout(line, [&](const font::Glyph& g, int pen) { sum += g.body.size() + pen; });
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * chars);
  font::ResetFontKit();
}
BENCHMARK(BM_LayoutCachedJapaneseLineWithEdge);

// First draw of a line: face lookup, rasterising and edge building per glyph.
void BM_DrawUncachedJapaneseLine(benchmark::State& state) {
  Setup();
  const std::string line(kLine);
  const int chars = CountChars(line);
  for (auto _ : state) {
    const int h = CreateFontObject("MS Gothic", 16, 5, KIT_FONT_ANTIALIAS_8X8_EDGE, KIT_CHARSET_UTF8, 1, 0, -1);
    DrawTextWithFont(10, 20, line.c_str(), PackColor(255, 255, 255), h, 0, 0);
    DeleteFontObject(h);
  }
  state.SetItemsProcessed(state.iterations() * chars);
  font::ResetFontKit();
}
BENCHMARK(BM_DrawUncachedJapaneseLine);

}  // namespace
