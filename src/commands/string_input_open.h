// Opening the text entry of a string input: the player types into it over
// the next frames and the interpreter's text-entry step stores the result.
#pragma once

#include <cstdint>
#include <string>

class Game_Interpreter;

// The options of the string operation's flags that concern the text entry.
constexpr int32_t STRING_INPUT_CANCEL_ALLOWED_BIT = 1 << 12;
constexpr int32_t STRING_INPUT_START_WITH_TARGET_BIT = 1 << 13;
// The bounds of the entry's maximum length in bytes.
constexpr int32_t STRING_INPUT_MIN_BYTES = 4;
constexpr int32_t STRING_INPUT_MAX_BYTES = 5000;

// The entry's maximum length in bytes for the length the script asks for.
int32_t StringInputMaxBytes(int32_t requested);

// Opens the entry for `target` (the text entry of the interpreter). With the
// start-with-target option the target's text is put into the entry;
// `cancelText` is what the target receives when the entry is cancelled.
void OpenStringInput(Game_Interpreter& it, int32_t target, int32_t flags, const std::string& cancelText);
