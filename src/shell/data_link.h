// What the shell reads from the game data. The basic data and the databases
// are read by the game-data subsystem; until its readers are wired in, these
// give the values a game without data files has.
#pragma once

#include <string>

// The behaviour version of the basic data (16-bit setting 15).
int BasicDataBehaviourVersion();
// A string cell of the system database; empty when there is none.
std::string SystemDatabaseString(int type, int row, int item);
// The number of rows of a system-database type; 0 when there is none.
int SystemDatabaseRecordCount(int type);
// A UTF-8 text in the game's code page (the debug log is kept in it).
std::string ToGameCodePage(const std::string& utf8);
