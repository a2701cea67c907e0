// Stand-in until the window title is built: the window keeps the title the
// kit gave it.
#include "shell/window_title.h"

#include "gamedata/not_built.h"

void UpdateWindowTitle(int) { NoteNotBuilt("window title", "UpdateWindowTitle"); }
void UpdateTitleAndFpsText() { NoteNotBuilt("window title", "UpdateTitleAndFpsText"); }
