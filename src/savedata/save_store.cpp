// Stand-in until save data is built: nothing can be marked pending, so there
// is never anything to write.
#include "savedata/save_store.h"

#include "gamedata/not_built.h"

Game_SaveStore GameSaveStore;

void FlushPendingSaveFiles() { NoteNotBuilt("save data", "FlushPendingSaveFiles"); }
