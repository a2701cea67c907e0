// A save loaded into the running game. The file is judged whole when the load
// is asked for; the running game is replaced at the start of the next frame,
// when no script is running (a script may ask for the load from inside a map
// event or a common event whose records the load replaces).
#pragma once

#include <cstdint>
#include <vector>

struct SaveDataBuffer;
class Game_Replay;

struct PendingLiveLoad {
  std::vector<uint8_t> plainImage;  // the judged file, unscrambled
  int32_t bodyStart = 0;
  int16_t version = 0;
  bool utf8 = true;
  int32_t slot = 0;
  bool transition = false;  // the screen transition starts once the graphics are made again
};

// Keeps the judged file in the cursor for the next frame and stops the
// scripts of this frame.
void QueueLiveLoad(const SaveDataBuffer& judged, int32_t bodyStart, int32_t slot);
// The queued load starts the screen transition as the run-transition command does.
void StartTransitionWithLiveLoad();
// Replaces the running game by the queued file; false when none is queued.
bool ApplyPendingLiveLoad();
// Forgets a queued load (the title point replaces the game anyway).
void DropPendingLiveLoad();
// Starts playing the record from the title.
void StartReplayOf(const Game_Replay& record);
// The saved font faces of the live screen record, given to the game fonts
// slot by slot.
void RestoreSavedFontFaces();
// The sound manager's queue of sound effects emptied.
void ClearQueuedSoundEffects();
