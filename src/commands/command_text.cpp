// Texts of command arguments with their codes expanded. Defined with the
// handlers: the text codes (presentation) lie above the interpreter core.
#include "interpreter/game_interpreter.h"

#include <utility>

#include "presentation/text_codes.h"

std::string Game_Interpreter::ExpandText(std::string text, bool valuesOnly, size_t longestAdded) {
  return ExpandTextCodes(std::move(text), mapEventId, commonEventId, mapId, valuesOnly, false, nullptr, nullptr, false,
                         longestAdded);
}
