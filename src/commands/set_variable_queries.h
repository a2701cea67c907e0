// The variable-plus command's questions about the map world: a character's
// field (group 1), a map position (group 2) and the map's own game-state
// values (group 3, kinds 13, 15, 16, 25 and 26).
#pragma once

#include <cstdint>

class Game_Interpreter;

// Field `field` of the character that `characterArgument` names (read as a
// number, as FindCharacter takes it); -1 for a character that does not exist.
int32_t QueryCharacterField(Game_Interpreter& in, int32_t characterArgument, int32_t field);
// Position kind `kind` at (x, y): tiles, or half tiles with `halfTiles`.
int32_t QueryMapPosition(int32_t kind, int32_t x, int32_t y, bool halfTiles);
// The test-play warning for a position outside the map, once per run.
void WarnPositionOutsideMap(int32_t x, int32_t y, bool halfTiles);
// The game-state kinds the current map answers; false for any other kind.
bool QueryMapState(int32_t kind, int32_t& value);
// Program reset: the position warning may show again.
void ResetPositionWarning();
