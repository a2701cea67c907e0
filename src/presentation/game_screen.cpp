#include "presentation/game_screen.h"

Game_Screen GameScreen;

// The message metrics belong to the message window; until it exists there is
// nothing to size.
void Game_Screen::Initialize() {}
