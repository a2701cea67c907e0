// Arbitrary bytes as a rich text's source: measured, then drawn whole and
// part-revealed, plain and turned, in both font modes and in choice mode. The
// first byte picks the options; a colour table and an icon give the tokens
// something to reach.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_files.h"
#include "gamedata/basic_data.h"
#include "gamedata/database.h"
#include "gamedata/startup_values.h"
#include "messages/messages.h"
#include "platform/kit.h"
#include "presentation/font_table.h"
#include "presentation/game_screen.h"
#include "presentation/rich_text.h"
#include "shellstate/game_system.h"

namespace {

void Prepare(bool doubled) {
  static int mode = -1;
  if (mode == static_cast<int>(doubled)) return;
  if (mode == -1) {
    MessageLanguage = 2;  // reports would come for many inputs; keep them short
    QuietErrorReports();
    KitResizeBackScreen(320, 240);
    ScreenPixelWidth = 320;
    ScreenPixelHeight = 240;
    SystemDatabase.types.assign(13, Data_DatabaseType{});
    SystemDatabase.types[12].itemCodes = {1000, 1001, 1002};
    SystemDatabase.types[12].rows.resize(14);
    for (size_t i = 0; i < 14; ++i) SystemDatabase.types[12].rows[i].numbers = {255, 128, static_cast<int32_t>(i)};
    GameScreen.baseFontSize = 12;
    GameScreen.rubyFontSize = 6;
  }
  mode = doubled;
  WindowScale = doubled ? 2 : 1;
  GameInfo.bytes[GIB_FontSmoothing] = static_cast<int8_t>(doubled ? 2 : 1);
  SelectDefaultFont();
  GameFontTable.iconWidths.assign(FONT_TABLE_ICON_SLOTS, 0);
  GameFontTable.iconHeights.assign(FONT_TABLE_ICON_SLOTS, 0);
  GameFontTable.iconHandles.assign(2, 0);
  GameFontTable.iconHandles[1] = CreateRenderTarget(8, 8);
  GameFontTable.iconWidths[1] = GameFontTable.iconHeights[1] = 8;
}

// Longer texts only repeat the work.
constexpr size_t kLongest = 512;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  FuzzFullLengthInputs(argc, argv, kLongest);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (size > kLongest) size = kLongest;
  const uint8_t options = data[0];
  Prepare(options & 1);
  GameInfo.shorts[GIS_BehaviourVersion] = static_cast<int16_t>(options & 2 ? 300 : 202);
  GameSystem.choice.count = (options >> 4) & 3;
  Game_RichText rt;
  rt.choiceMode = (options >> 2) & 1;
  rt.sourceText.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  int w = 0, h = 0;
  rt.Measure(&w, &h);
  rt.revealPosition = static_cast<double>(options >> 3);
  rt.Draw(1, 0.0, 1.0, 1.0);
  rt.instant = 1;
  rt.ResetReveal();
  rt.Draw(1, options & 0x40 ? 0.7 : 0.0, 1.5, 0.5);
  rt.StepReveal();
  rt.IsFullyShown();
  return 0;
}
