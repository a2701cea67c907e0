// The save files by name, with their loaded, missing and pending-write flags.
#pragma once

class Game_SaveStore {
 public:
  // Copies the whole store memberwise (the title point assigns a fresh one).
  void CopyFrom(const Game_SaveStore& other) { *this = other; }
};

extern Game_SaveStore GameSaveStore;

// Writes every save file whose write is pending (messages off) and empties the
// pending set; called at the end of each frame, before the error overlay shows
// when asked to, and when the main loop ends.
void FlushPendingSaveFiles();
