// The kit's string-input entries: a one-line text field that a script opens,
// the player types into (through the system input method for Japanese), and
// the script reads back once it is confirmed or cancelled. Handles are ints
// from 1 upwards, 0 none.
//
// Typing reaches only the active entry: committed text (SDL text input, or a
// scripted "FRAME text TEXT" line in headless runs), Backspace and Delete,
// the arrow keys, Home and End, Return (confirm) and Escape (cancel, where the
// entry allows it). The maximum length counts bytes of UTF-8; text that does
// not fit is cut before the first character that would not fit whole.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Makes an entry; -1 for a maximum length below 1.
int32_t CreateTextEntry(int maxBytes, int cancelAllowed);
// Makes the entry the one that receives typing (and asks the system for text
// input); 0, or -1 for a handle that names no entry.
int ActivateTextEntry(int32_t handle);
// Replaces the text (cut to the maximum length) and puts the cursor at its end.
int SetTextEntryString(const char* text, int32_t handle);
// 0 still being edited, 1 confirmed, 2 cancelled (also for a handle that
// names no entry).
int TextEntryState(int32_t handle);
// The text typed so far; empty for a handle that names no entry.
std::string TextEntryString(int32_t handle);
// Closes the entry; a handle that names no entry is ignored.
void DeleteTextEntry(int32_t handle);
// Lets the system input method compose text while an entry is active (1), or not (0).
void EnableIme(int on);

// The colours of the entry's drawing, in this order. A colour of -1 leaves
// the one in force unchanged.
enum KitTextEntryColour {
  KIT_TEC_NORMAL_TEXT,
  KIT_TEC_NORMAL_CURSOR,
  KIT_TEC_COMPOSITION_BACK,
  KIT_TEC_COMPOSITION_CURSOR,
  KIT_TEC_COMPOSITION_LINE,
  KIT_TEC_CANDIDATE_TEXT,
  KIT_TEC_INPUT_MODE_TEXT,
  KIT_TEC_NORMAL_TEXT_EDGE,
  KIT_TEC_CANDIDATE_TEXT_EDGE,
  KIT_TEC_INPUT_MODE_TEXT_EDGE,
  KIT_TEXT_ENTRY_COLOUR_COUNT
};
using KitTextEntryColours = std::array<int64_t, KIT_TEXT_ENTRY_COLOUR_COUNT>;
void SetTextEntryColours(const KitTextEntryColours& colours);

// Draws the entry with the default font at (x, y) of the draw target: its
// text, the input method's composition at the cursor (on its background,
// underlined) and the cursor. The candidate list is the input method's own
// window; with `candidates` set the system is told where to place it.
// 0, or -1 for a handle that names no entry.
int DrawImeText(int x, int y, int32_t handle, int candidates);
