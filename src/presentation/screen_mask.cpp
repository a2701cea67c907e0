// Stand-in until the screen mask is built: no mask graphic is ever drawn, so
// there is nothing to clear and the platform's mask use stays off.
#include "presentation/screen_mask.h"
#include "gamedata/not_built.h"

Game_ScreenMask GameScreenMask;

void Game_ScreenMask::Clear() { NoteNotBuilt("screen mask", "Game_ScreenMask::Clear"); }
void Game_ScreenMask::SetUse(int8_t) { NoteNotBuilt("screen mask", "Game_ScreenMask::SetUse"); }
