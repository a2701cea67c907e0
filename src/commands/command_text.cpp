/*
 * Ties ExpandTextCodes to one interpreter by passing its event and map numbers along with the
 * moved text.
 */
#include "commands/command_text.h"

#include <utility>

#include "interpreter/game_interpreter.h"
#include "presentation/text_codes.h"

std::string ExpandCommandText(const Game_Interpreter& it, std::string text, bool valuesOnly, size_t longestAdded) {
  return ExpandTextCodes(std::move(text), it.mapEventId, it.commonEventId, it.mapId, valuesOnly, false, nullptr, nullptr,
                         false, longestAdded);
}
