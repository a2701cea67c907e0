/*
 * Writes the live game and its input record as a save image, and starts playback from such an
 * image. Both directions work on a local slot, so a refused file leaves the live replay untouched.
 */
#include "savedata/replay_file.h"

#include <ctime>

#include "gamedata/save_data_buffer.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "savedata/live_load.h"
#include "savedata/save_file_format.h"
#include "savedata/save_store.h"

bool WriteReplayRecordFile(const std::string& path, std::string* error) {
  Game_SaveSlot slot;
  slot.variables = GameVariables;
  slot.screen = GameScreen;
  slot.map = GameMap;
  slot.player = GamePlayer;
  slot.pictures = GamePictureList;
  slot.database = VariableDatabase;
  slot.replay = GameReplay;
  // Done on the copy, so the live record's pending run is not stored early.
  slot.replay.FlushRun();
  slot.Relink();
  const std::vector<uint8_t> image = BuildSaveFileImage(slot, static_cast<uint32_t>(std::time(nullptr)), true);
  if (WriteFileAtomically(path, image.data(), image.size()) == AtomicWriteResult::Written) return true;
  if (error) *error = "cannot write " + path;
  return false;
}

bool PlayReplayRecordFile(const std::string& path, std::string* error) {
  std::vector<uint8_t> image;
  if (!ReadRegularFile(path, &image)) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  Game_SaveSlot scratch;
  const JudgedSave judged = JudgeSaveImage(image, scratch);
  // Released before the verdict is tested, so both outcomes free the cursor; the record to play is
  // already in scratch.
  SaveDataCursor.Release();
  if (judged.verdict != SaveVerdict::Good) {
    if (error) *error = path + " is no save file of this game";
    return false;
  }
  StartReplayOf(scratch.replay);
  return true;
}
