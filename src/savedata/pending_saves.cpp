#include "savedata/pending_saves.h"

// Nothing can be marked pending until the save store exists, so there is never
// anything to write.
void FlushPendingSaveFiles() {}
