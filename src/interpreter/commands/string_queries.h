// The queries of the string operation's file read: a source that begins with
// "<<" and a query name asks the game something instead of naming a file.
#pragma once

#include <optional>
#include <string>

class Game_Interpreter;

// The answer, or nothing when the source names no query (it is then a file name).
std::optional<std::string> AnswerStringQuery(Game_Interpreter& it, const std::string& source);
