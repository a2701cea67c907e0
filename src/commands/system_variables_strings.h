// The system strings: texts of the key configuration, the characters, the
// download settings, the message and choice windows, the clipboard, the
// window title and the game's font faces.
#pragma once

#include <cstdint>
#include <string>

#include "commands/system_variables_rows.h"

std::string ReadSystemStringRow(const SysVarContext& c, int32_t index);
// Where the texts that scripts and messages can make long are kept, for
// measuring them before a copy; null for the other strings (made at each
// read, or short).
const std::string* StoredSystemStringRow(const SysVarContext& c, int32_t index);
void WriteSystemStringRow(const SysVarContext& c, int32_t index, const std::string& text);

// The free text slot and the clipboard state back to program load.
void ResetSystemStrings();
