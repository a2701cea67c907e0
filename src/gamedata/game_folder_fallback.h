// Where the game writes when its folder cannot be written (installed for the
// whole system, on read-only media, another user's): a folder of its own
// below the player's data home, $XDG_DATA_HOME/vesk-game/NAME-HASH, NAME the
// game folder's name and HASH a short hash of its real path, so two games of
// the same name never share saves.
//
// Whether the game folder can be written is decided once, when it is set. A
// writable game folder never uses a fallback. Otherwise the game-file layer
// (game_folder_access.h) sends every write, create, rename and delete into
// the fallback under the same relative names, and every read looks there
// first, then in the game folder; the fallback itself is made by the first
// write, which says so once on standard error.
#pragma once

#include <string>
#include <string_view>

#include "gamedata/game_folder_access.h"

// The fallback folder of the game folder at `realPath` below `dataHome`;
// empty when `dataHome` is.
std::string GameFolderFallbackPath(std::string_view realPath, const std::string& dataHome);

// Decides, for the game folder just opened as `rootFd`, whether it can be
// written, and forgets the fallback of the folder before. OpenGameFolderRoot
// calls it; -1 (no game folder) uses no fallback.
void DecideGameFolderFallback(int rootFd);

// False when the game folder's writes go to the fallback.
bool GameFolderIsWritable();

// A descriptor of the fallback folder when it is in use and exists: for reads.
OwnedFd DuplicateFallbackRoot();

// The same for a write: the folder is made first (and announced) when it is
// missing. Nothing when it is not in use or cannot be made.
OwnedFd FallbackRootForWriting();

// Test switch: the next game folder set counts as one that cannot be written
// even where its permissions do not stop this process (a test run as root).
void TreatGameFolderAsReadOnly(bool on);
