// The archive path layer as the game-file layer's archive table: files inside
// ".vesk" archives first, loose files second (or the other way round with
// priority 1).
#pragma once

#include "gamedata/game_files.h"

constexpr int ARCHIVE_OPEN_FILE_LIMIT = 0x8000;

// Hands the archive table to the game-file layer; the archive switch decides
// whether it is in use. Called once at start-up, before archives are switched on.
void RegisterArchivePathLayer();
