// The tilesets of "BasicData/TileSetData.dat".
#pragma once

// Reads the tileset file into the live tileset list.
void LoadTileSetData();
