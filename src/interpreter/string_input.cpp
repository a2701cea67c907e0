// Drawing the open text entry of a string input: the colours come from the
// system database, the place and the smoothing from system variables 40 to 42.
#include <algorithm>

#include "gamedata/database.h"
#include "gamedata/startup_values.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "platform/kit_font.h"
#include "platform/kit_text_entry.h"
#include "platform/surface.h"

namespace {

constexpr int32_t kColourType = 12;  // system-database type of the text-entry colours
constexpr int32_t kTextRow = 10, kCompositionBackRow = 11, kLineRow = 12;
constexpr int32_t kSysVarTextX = 40, kSysVarTextY = 41, kSysVarSmoothing = 42;

// A colour row's red, green and blue items; negative or missing items count
// as 0. Read without an access report: the box is drawn every frame, and a
// game without these rows would otherwise report on every one of them.
uint32_t RowColour(int32_t row) {
  int rgb[3];
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t* cell = SystemDatabase.GetNumberCell(kColourType, row, i);
    rgb[i] = std::clamp(cell ? *cell : 0, 0, 255);
  }
  return PackColor(rgb[0], rgb[1], rgb[2]);
}

KitTextEntryColours EntryColours() {
  const int64_t text = RowColour(kTextRow);
  KitTextEntryColours c;
  c.fill(-1);
  c[KIT_TEC_NORMAL_TEXT] = text;
  c[KIT_TEC_NORMAL_CURSOR] = text;
  c[KIT_TEC_COMPOSITION_BACK] = RowColour(kCompositionBackRow);
  c[KIT_TEC_COMPOSITION_CURSOR] = text;
  c[KIT_TEC_COMPOSITION_LINE] = RowColour(kLineRow);
  c[KIT_TEC_CANDIDATE_TEXT] = text;
  c[KIT_TEC_INPUT_MODE_TEXT] = RowColour(kLineRow);
  c[KIT_TEC_NORMAL_TEXT_EDGE] = 0;
  c[KIT_TEC_CANDIDATE_TEXT_EDGE] = 0;
  c[KIT_TEC_INPUT_MODE_TEXT_EDGE] = 0;
  return c;
}

// System variable 42: 0 plain, 1 smoothed, 2 edged, 3 both.
void SetEntrySmoothing(int32_t mode) {
  constexpr int kTypes[] = {KIT_FONT_PLAIN, KIT_FONT_ANTIALIAS_8X8, KIT_FONT_PLAIN_EDGE, KIT_FONT_ANTIALIAS_8X8_EDGE};
  if (mode >= 0 && mode <= 3) SetDefaultFontStyle(kTypes[mode]);
}

}  // namespace

void Game_Interpreter::DrawStringInput() {
  // A called common event may have opened the entry: draw the innermost one.
  Game_Interpreter* inner = this;
  while (!inner->callChain.empty()) inner = inner->callChain.front().get();
  if (inner->textEntry == 0) return;
  SetTextEntryColours(EntryColours());
  Game_Variables& store = GameVariables;
  SetEntrySmoothing(store.ReadSystemVariable(kSysVarSmoothing));
  const int64_t scale = WindowScale;
  const auto place = [&](int32_t index) {
    return static_cast<int>(std::clamp<int64_t>(store.ReadSystemVariable(index) * scale, -1000000, 1000000));
  };
  DrawImeText(place(kSysVarTextX), place(kSysVarTextY), inner->textEntry, 1);
}
