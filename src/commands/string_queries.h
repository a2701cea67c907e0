// The queries of the string operation's file read: a source that begins with
// "<<" and a query name asks the game something instead of naming a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class Game_Interpreter;

// The answer, or nothing when the source names no query (it is then a file name).
std::optional<std::string> AnswerStringQuery(Game_Interpreter& it, const std::string& source);

// The number a text begins with, as C's atoi reads it (blanks, a sign, digits;
// 0 when there is none), held at the int32 limits instead of wrapping.
int32_t TextToNumber(const std::string& text);
