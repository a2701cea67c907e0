// The text entries of the kit as the kit core keeps them (one store in the
// kit's state, so a kit reset drops every entry); not for use outside
// src/platform/.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "platform/kit_text_entry.h"

namespace kit {

struct TextEntry {
  std::string text;         // UTF-8, whole characters only
  size_t cursor = 0;        // byte offset into text, always on a character start
  int maxBytes = 0;
  bool cancelAllowed = false;
  int state = 0;            // 0 typing, 1 confirmed, 2 cancelled
};

struct TextEntryStore {
  std::map<int32_t, TextEntry> entries;
  int32_t nextHandle = 1;
  int32_t active = 0;           // the entry that receives typing, 0 none
  bool imeEnabled = false;
  std::string composition;      // the input method's text not yet committed
  int compositionCursor = 0;    // in characters of the composition
  std::array<int64_t, KIT_TEXT_ENTRY_COLOUR_COUNT> colours{};
  int repeatKey = 0;            // the editing key held down, 0 none
  int repeatFrames = 0;         // frames it has been held
  TextEntryStore();
};

// Input of the frame, in the order it came: committed text (typed or
// scripted), the input method's composition, and the keys newly pressed or
// held (edit keys repeat while held).
void CommitTextInput(const std::string& utf8);
void SetTextComposition(const std::string& utf8, int cursor);
void UpdateTextEntryKeys(const uint8_t* previousKeys, const uint8_t* keys);

}  // namespace kit
