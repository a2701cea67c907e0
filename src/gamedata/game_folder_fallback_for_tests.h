// The program never calls these: tests look into the fallback folder to see where the game's writes went,
// and the program-reset test checks that the read-only switch is put back.
#pragma once

#include <string>

// The fallback folder in use ("" with a writable game folder), whether or
// not it exists yet.
std::string GameFolderFallback();
// Whether the next game folder set counts as one that cannot be written.
bool GameFolderTreatedAsReadOnly();
