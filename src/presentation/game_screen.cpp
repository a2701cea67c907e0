#include "presentation/game_screen.h"

#include "gamedata/not_built.h"

Game_Screen GameScreen;

// The message metrics belong to the message window; until it exists there is
// nothing to size.
void Game_Screen::Initialize() {}

// Stand-ins until tone, flash and screen effects are built: the screen keeps
// its neutral tone and no effect runs.
void Game_Screen::UpdateTone() { NoteNotBuilt("screen tone and effects", "Game_Screen::UpdateTone"); }
void Game_Screen::ApplyTone(int, int, int, int*) { NoteNotBuilt("screen tone and effects", "Game_Screen::ApplyTone"); }
void Game_Screen::ApplyEffects(int) { NoteNotBuilt("screen tone and effects", "Game_Screen::ApplyEffects"); }
void Game_Screen::DrawFlash() { NoteNotBuilt("screen tone and effects", "Game_Screen::DrawFlash"); }
int Game_Screen::CaptureScreenImage(int) {
  NoteNotBuilt("screen tone and effects", "Game_Screen::CaptureScreenImage");
  return 0;
}
