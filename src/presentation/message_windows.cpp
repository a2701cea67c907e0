#include "presentation/message_windows.h"
#include "gamedata/not_built.h"

Game_MessageWindow* ActiveMessageWindow = nullptr;
Game_ChoiceWindow* ActiveChoiceWindow = nullptr;

// The windows have no graphics, texts or waiters yet: nothing is ever open, so
// loading, updating, drawing and closing have nothing to act on.
void Game_MessageWindow::LoadGraphics() { NoteNotBuilt("message and choice windows", "Game_MessageWindow::LoadGraphics"); }
void Game_MessageWindow::Update() { NoteNotBuilt("message and choice windows", "Game_MessageWindow::Update"); }
void Game_MessageWindow::Draw() { NoteNotBuilt("message and choice windows", "Game_MessageWindow::Draw"); }
void Game_MessageWindow::Close() { NoteNotBuilt("message and choice windows", "Game_MessageWindow::Close"); }

void Game_ChoiceWindow::LoadGraphics() { NoteNotBuilt("message and choice windows", "Game_ChoiceWindow::LoadGraphics"); }
void Game_ChoiceWindow::Update() { NoteNotBuilt("message and choice windows", "Game_ChoiceWindow::Update"); }
void Game_ChoiceWindow::Draw() { NoteNotBuilt("message and choice windows", "Game_ChoiceWindow::Draw"); }
void Game_ChoiceWindow::Close() { NoteNotBuilt("message and choice windows", "Game_ChoiceWindow::Close"); }
