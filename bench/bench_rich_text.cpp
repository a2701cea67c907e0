// Rich text speed: a 2,000-character message of kanji and kana with a colour
// and a size code each sentence, ruby every 60 characters, an icon every 80
// and line feeds, measured once and then drawn whole each iteration on a
// 640 x 480 back screen. The anchor is a plain cached line with an edge drawn
// in the same run (chars/s of both). Beside them, the text codes of a long
// text with CR LF line ends, as a script reads a text file.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gamedata/basic_data.h"
#include "gamedata/database.h"
#include "gamedata/startup_values.h"
#include "platform/font/font_kit.h"
#include "platform/kit.h"
#include "platform/utf8.h"
#include "presentation/font_table.h"
#include "presentation/game_screen.h"
#include "presentation/rich_text.h"
#include "presentation/text_codes.h"
#include "presentation/text_tokens.h"

namespace {

const char* kLine = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじ";
constexpr int kChars = 2000;

void Setup() {
  font::ResetFontKit();
  ResetKitDrawing();
  KitResizeBackScreen(640, 480);
  ScreenPixelWidth = 640;
  ScreenPixelHeight = 480;
  WindowScale = 1;
  ChipSize = 16;
  SystemDatabase.types.assign(13, Data_DatabaseType{});
  SystemDatabase.types[12].itemCodes = {1000, 1001, 1002};
  SystemDatabase.types[12].rows.resize(14);
  for (size_t i = 0; i < 14; ++i) SystemDatabase.types[12].rows[i].numbers = {255, 200, static_cast<int32_t>(i * 16)};
  GameInfo.bytes[GIB_FontSmoothing] = 0;
  SelectDefaultFont();
  GameScreen.baseFontSize = 16;
  GameScreen.rubyFontSize = 8;
  GameFontTable.iconWidths.assign(FONT_TABLE_ICON_SLOTS, 0);
  GameFontTable.iconHeights.assign(FONT_TABLE_ICON_SLOTS, 0);
  GameFontTable.iconHandles.assign(2, 0);
  GameFontTable.iconHandles[1] = CreateRenderTarget(24, 24, 1);
  GameFontTable.iconWidths[1] = GameFontTable.iconHeights[1] = 24;
}

// The message: sentences from the line above, each with a colour and a size
// code; a ruby every 60 characters, an icon every 80, a line feed every 30.
std::string LongMessage() {
  std::vector<std::string> source;
  for (const char* p = kLine; *p; p += utf8::LeadByteLength(static_cast<uint8_t>(*p)))
    source.emplace_back(p, static_cast<size_t>(utf8::LeadByteLength(static_cast<uint8_t>(*p))));
  std::string out;
  for (int i = 0; i < kChars; ++i) {
    if (i % 16 == 0) {
      out += MakeTextToken(TEXT_CODE_COLOR, i / 16 % 14);
      out += MakeTextToken(TEXT_CODE_FONT_SIZE, i / 16 % 2 ? 18 : 16);
    }
    if (i % 60 == 59) out += std::string("\x01\x02\x09", 3) + "猫,ねこ]";
    if (i % 80 == 79) out += MakeTextToken(TEXT_CODE_ICON, 1);
    if (i % 30 == 29) out += "\n";
    out += source[static_cast<size_t>(i) % source.size()];
  }
  return out;
}

void BM_AnchorCachedJapaneseLineWithEdge(benchmark::State& state) {
  Setup();
  const int h = CreateFontObject("MS Gothic", 16, 5, KIT_FONT_ANTIALIAS_8X8_EDGE, KIT_CHARSET_UTF8, 1, 0, -1);
  const std::string line(kLine);
  DrawTextWithFont(10, 100, line.c_str(), PackColor(255, 255, 255), h, 0, 0);
  int y = 0;
  for (auto _ : state) DrawTextWithFont(10, 20 + (y++ & 255), line.c_str(), PackColor(255, 255, 255), h, 0, 0);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(utf8::ToUtf32(line).size()));
}
BENCHMARK(BM_AnchorCachedJapaneseLineWithEdge);

void BM_MeasureLongRichText(benchmark::State& state) {
  Setup();
  Game_RichText rt;
  rt.sourceText = LongMessage();
  rt.Measure(nullptr, nullptr);
  for (auto _ : state) {
    int w = 0, h = 0;
    rt.Measure(&w, &h);
    benchmark::DoNotOptimize(w + h);
  }
  state.SetItemsProcessed(state.iterations() * kChars);
}
BENCHMARK(BM_MeasureLongRichText);

void BM_DrawLongRichText(benchmark::State& state) {
  Setup();
  Game_RichText rt;
  rt.instant = 1;
  rt.originX = 8;
  rt.originY = 8;
  rt.sourceText = LongMessage();
  rt.Measure(nullptr, nullptr);
  rt.Draw(1, 0.0, 1.0, 1.0);  // fills the glyph caches
  for (auto _ : state) rt.Draw(1, 0.0, 1.0, 1.0);
  state.SetItemsProcessed(state.iterations() * kChars);
}
BENCHMARK(BM_DrawLongRichText);

// The text codes of a text file read by a script: `n` MiB of 60-character
// lines with CR LF line ends, every carriage return removed by the expansion.
void BM_ExpandCrLfText(benchmark::State& state) {
  const std::string line = std::string(58, 'x') + "\r\n";
  std::string text;
  while (text.size() < static_cast<size_t>(state.range(0)) << 20) text += line;
  for (auto _ : state) {
    const std::string expanded = ExpandTextCodes(text, -1, -1, 0);
    benchmark::DoNotOptimize(expanded.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ExpandCrLfText)->Arg(8)->Arg(32)->ArgNames({"MiB"})->Unit(benchmark::kMillisecond);

}  // namespace
