// Texts of command arguments with their codes expanded for the interpreter
// that runs the command: its map, map event and common event are those the
// codes of the text refer to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Game_Interpreter;

// `valuesOnly` expands the value codes and leaves the others as written. Taken
// by value: a text moved in is expanded in place, not copied first. More than
// `longestAdded` bytes put in place of codes (and never more than the longest
// expansion) throws ExpansionTooLong, a std::bad_alloc.
std::string ExpandCommandText(const Game_Interpreter& it, std::string text, bool valuesOnly = false,
                              size_t longestAdded = SIZE_MAX);
