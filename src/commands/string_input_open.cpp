#include "commands/string_input_open.h"

#include <algorithm>

#include "gamedata/basic_data.h"
#include "gamedata/startup_values.h"
#include "gamedata/variable_ids.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "platform/kit_font.h"
#include "platform/kit_text_entry.h"
#include "presentation/font_table.h"
#include "presentation/game_screen.h"
#include "presentation/token_conversions.h"
#include "shellstate/game_system.h"

namespace {

// The typed text is drawn with the kit's default font, set up like the
// message text: the base font size at the window scale, the face of game
// font slot 4 and the game's thickness and smoothing.
void SetUpEntryFont() {
  SetDefaultFontSize(static_cast<int>(std::clamp<int64_t>(int64_t{WindowScale} * GameScreen.baseFontSize, 1, 512)));
  const std::string& face = GameScreen.textEntryFace.empty() ? GameFontTable.defaultFace : GameScreen.textEntryFace;
  SetDefaultFontFace(face.c_str(), KIT_CHARSET_DEFAULT);
  SetDefaultFontThickness(GameScreen.fontThickness);
  SetDefaultFontStyle(GameInfo.Byte(GIB_FontSmoothing) == 0 ? KIT_FONT_ANTIALIAS : KIT_FONT_PLAIN);
  EnableIme(1);
}

}  // namespace

int32_t StringInputMaxBytes(int32_t requested) {
  int64_t n = requested;
  // Older games counted characters of a double-byte code page: half as much again in bytes.
  if (GameInfo.BehaviourVersion() < 230 || GameInfo.IsUtf8() == 0) n = n * 3 / 2;
  return static_cast<int32_t>(std::clamp<int64_t>(n, STRING_INPUT_MIN_BYTES, STRING_INPUT_MAX_BYTES));
}

void OpenStringInput(Game_Interpreter& it, int32_t target, int32_t flags, const std::string& cancelText) {
  GameSystem.textEntryOpen = 1;
  GameVariables.WriteSystemVariable(SYSVAR_KEYBOARD_INPUT_RESULT, 1);
  SetUpEntryFont();
  const bool cancelAllowed = (flags & STRING_INPUT_CANCEL_ALLOWED_BIT) != 0;
  const int32_t entry = CreateTextEntry(StringInputMaxBytes(it.ResolvedArg(3)), cancelAllowed ? 1 : 0);
  it.cancelNotAllowed = cancelAllowed ? 0 : 1;
  ActivateTextEntry(entry);
  if (flags & STRING_INPUT_START_WITH_TARGET_BIT)
    SetTextEntryString(RestoreLiteralBackslashes(it.GetString(target)).c_str(), entry);
  it.textEntry = entry;
  it.textEntryTarget = target;
  it.textEntryText = cancelText;
}
