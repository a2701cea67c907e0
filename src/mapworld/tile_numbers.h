// Tile numbers as scripts give them: older data (code-page games and games of
// behaviour versions below 230) count the base-tileset tiles from 16 instead
// of 32.
#pragma once

#include <cstdint>

// Direction 1 turns an older number into the current numbering, -1 back; any
// other direction, and current data, give `n` unchanged. Older numbers 16..31
// have no current counterpart: -1.
int32_t RemapTileNumber(int32_t n, int32_t direction);
