// Texts of command arguments with their codes expanded for the interpreter
// that runs the command: its map, map event and common event are those the
// codes of the text refer to.
#pragma once

#include <string>

class Game_Interpreter;

// `valuesOnly` expands the value codes and leaves the others as written.
std::string ExpandCommandText(const Game_Interpreter& it, std::string text, bool valuesOnly = false);
