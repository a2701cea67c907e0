// Stand-in until string input is built: no script opens a text entry, so
// there is no input box to draw.
#include "gamedata/not_built.h"
#include "interpreter/game_interpreter.h"

void Game_Interpreter::DrawStringInput() {
  if (textEntry != 0) NoteNotBuilt("string input", "Game_Interpreter::DrawStringInput");
}
