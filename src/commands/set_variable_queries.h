// The variable-plus command's questions about the map world: a character's
// field (group 1), a map position (group 2) and the map's own game-state
// values (group 3, kinds 13, 15, 16, 25 and 26).
#pragma once

#include <cstdint>

class Game_Character;

// Field `field` of the character; -1 for a character that does not exist (null).
int32_t QueryCharacterField(Game_Character* character, int32_t field);
// Position kind `kind` at (x, y): tiles, or half tiles with `halfTiles`.
int32_t QueryMapPosition(int32_t kind, int32_t x, int32_t y, bool halfTiles);
// The test-play warning for a position outside the map, once per run.
void WarnPositionOutsideMap(int32_t x, int32_t y, bool halfTiles);
// The game-state kinds the current map answers; false for any other kind.
bool QueryMapState(int32_t kind, int32_t& value);
// Program reset: the position warning may show again.
void ResetPositionWarning();
