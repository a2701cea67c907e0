// Save files whose write was deferred (variables written into save files by scripts).
#pragma once

// Writes every save file whose write is pending (messages off) and empties the
// pending set; called at the end of each frame, before the error overlay shows
// when asked to, and when the main loop ends.
void FlushPendingSaveFiles();
