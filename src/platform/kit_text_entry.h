// The kit's string-input entries (a text field with the input method that a
// script opens and reads). Handles are ints, 0 none.
#pragma once

#include <cstdint>
#include <string>

// 0 still being edited, 1 confirmed, 2 cancelled (also for a handle that
// names no entry).
int TextEntryState(int32_t handle);
// The text typed so far; empty for a handle that names no entry.
std::string TextEntryString(int32_t handle);
// Closes the entry; a handle that names no entry is ignored.
void DeleteTextEntry(int32_t handle);
