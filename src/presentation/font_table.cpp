// Stand-in until the font table and icons are built: the kit's default font
// draws every text that exists so far, and no icon is shown.
#include "presentation/font_table.h"

#include "gamedata/not_built.h"

Game_FontTable GameFontTable;

void Game_FontTable::ClearHandles() { NoteNotBuilt("font table and icons", "Game_FontTable::ClearHandles"); }
void SelectDefaultFont() { NoteNotBuilt("font table and icons", "SelectDefaultFont"); }
void LoadIconGraphics() { NoteNotBuilt("font table and icons", "LoadIconGraphics"); }
