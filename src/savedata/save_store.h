// The save files by name: one snapshot of the seven game-state records per
// file touched since the last title point, with its loaded, missing and
// pending-write flags; writing a snapshot to its file, reading a file back
// (judged whole before anything of the running game changes), and variable
// access inside saved games.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "gamedata/database.h"
#include "interpreter/variables.h"
#include "mapworld/game_map.h"
#include "mapworld/game_player.h"
#include "presentation/game_screen.h"
#include "presentation/picture_list.h"
#include "presentation/screen_record_handle.h"
#include "shellstate/game_replay.h"

// One saved game: the seven records by value, the variables linked to the
// snapshot's own screen record (system variables 24 and 25 come from it).
class Game_SaveSlot {
 public:
  Game_SaveSlot();
  Game_SaveSlot(const Game_SaveSlot& other);
  Game_SaveSlot& operator=(const Game_SaveSlot& other);
  Game_SaveSlot(Game_SaveSlot&& other) noexcept;
  Game_SaveSlot& operator=(Game_SaveSlot&& other) noexcept;

  // The sections in file order. A game save writes the replay section as the
  // 0 byte; a run's own record file writes the record there.
  void WriteSave(SaveDataBuffer& b, bool withReplayRecord = false);
  // Every section into this snapshot's own parts (no side effects on the
  // running game). False when a section failed; every section is still tried.
  bool ReadSave(SaveDataBuffer& b);
  // Points the variables at this snapshot's screen record.
  void Relink() { variables.systemRecord = ScreenRecordHandle(screen); }

  Game_Map map;
  Game_Screen screen;
  Game_Variables variables;
  Game_Player player;
  Game_PictureList pictures;
  Data_Database database;
  Game_Replay replay;
};

// What a load does with a file that passed its checks.
enum class SaveLoadMode {
  Variables,  // fill the store's snapshot only
  Live,       // replace the running game
  Replay,     // fill the snapshot, then play its replay record from the title
};

class Game_SaveStore {
 public:
  void Clear();

  // The snapshot under the full path, created fresh when absent.
  Game_SaveSlot& SlotFor(const std::string& path);

  bool WriteSlotFile(bool messages, const std::string& path);
  bool LoadSlotFile(int32_t slot, SaveLoadMode mode, const std::string& nameText);

  int32_t ReadSavedNumber(int32_t slot, int32_t id, const std::string& nameText);
  std::string ReadSavedString(int32_t slot, int32_t id, const std::string& nameText);
  void WriteSavedNumber(int32_t slot, int32_t id, int32_t value, const std::string& nameText);
  void WriteSavedString(int32_t slot, int32_t id, const std::string& value, const std::string& nameText);

  void MarkFileWritten(const std::string& path) { pending[path] = 0; }
  void MarkFilePending(const std::string& path) { pending[path] = 1; }

  std::map<std::string, Game_SaveSlot> snapshots;
  std::map<std::string, bool> loaded;
  std::map<std::string, bool> missing;
  std::string currentFileName;
  std::map<std::string, int32_t> pending;
  // The key each file is known by, under its name folded (see FormSaveFilePath).
  std::map<std::string, std::string> keyOfFoldedName;

 private:
  // Gives the path's snapshot fresh parts for a write into a file that is
  // not there; false when the file exists but could not be read.
  bool PrepareWriteAccess(const std::string& path);
};

extern Game_SaveStore GameSaveStore;

// The default name text of the save commands.
constexpr const char* SAVE_DEFAULT_NAME = "Save/SaveData";

// The file name of a slot: the name text and the slot with at least two
// digits and ".sav"; slot 0: the name text itself.
std::string FormSaveFileName(int32_t slot, const std::string& nameText);
// The program folder followed by the file name: the store's key. Names that
// differ only in "\" against "/", empty or "." components or ASCII letter
// case open one file, so they share the key of the spelling that named the
// file first: with two keys, the later of two pending writes would replace
// the file the earlier one wrote, and reads would miss writes.
std::string FormSaveFilePath(int32_t slot, const std::string& nameText);
// The file name again from a key (the program folder at its start removed).
std::string SaveFileNameOfPath(const std::string& path);

// The game title as a save header stores it (cut to the int16 count).
std::string SaveHeaderTitle();

// Writes every save file whose write is pending (messages off) and empties the
// pending set; called at the end of each frame, before the error overlay shows
// when asked to, and when the program ends.
void FlushPendingSaveFiles();
void MarkSaveFilePending(const std::string& path);

// The save command: copies the running game into the file's snapshot and
// writes it. True when written, or skipped while a replay plays.
bool SaveGameToFile(int32_t slot, const std::string& nameText);
