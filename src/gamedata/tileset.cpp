// Stand-in until tilesets are built: no tileset is read.
#include "gamedata/tileset.h"

#include "gamedata/not_built.h"

void LoadTileSetData() { NoteNotBuilt("tileset reader", "LoadTileSetData"); }
