// The program never calls this: tests look into the fallback folder to see where the game's writes went.
#pragma once

#include <string>

// The fallback folder in use ("" with a writable game folder), whether or
// not it exists yet.
std::string GameFolderFallback();
