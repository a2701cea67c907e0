#include "savedata/save_store.h"

#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "gamedata/ascii_case.h"
#include "gamedata/error_report.h"
#include "gamedata/file_helpers.h"
#include "gamedata/game_files.h"
#include "gamedata/game_folder_access.h"
#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"
#include "gamedata/variable_ids.h"
#include "messages/messages.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "savedata/save_file_format.h"
#include "shellstate/game_replay.h"
#include "shellstate/game_system.h"

Game_SaveStore GameSaveStore;

namespace {

bool InRange(int32_t id, int32_t first, int32_t count) { return id >= first && id < first + count; }

// Self variables of the running event mean nothing without a running event.
bool RefusedNumberId(int32_t id) {
  return InRange(id, VARID_THIS_EVENT_SELF, 100000) || InRange(id, VARID_THIS_COMMON_SELF, 100000);
}
bool RefusedStringId(int32_t id) { return InRange(id, VARID_THIS_COMMON_SELF, 100000); }

bool FileExists(const std::string& fileName) {
  struct stat st;
  return StatGameFolderEntry(fileName, &st);
}

// There, but not a regular file this user can read whole: refused, a read
// error of the disk, or larger than any save. A save the disk failed to read
// once is still the player's.
bool FileUnreadable(const std::string& fileName) {
  if (!FileExists(fileName)) return false;
  std::vector<uint8_t> bytes;
  return !ReadWholeGameFile(fileName, bytes);
}

// A file cut short before its end mark may still hold a whole game: before a
// fresh game is written over it, it is moved aside as a damaged file is. One
// no longer than a header holds nothing to keep. False when it had to be
// kept and could not be moved.
bool MoveCutShortFileAside(const std::string& fileName) {
  struct stat st;
  if (!StatGameFolderEntry(fileName, &st) || st.st_size <= SAVE_HEADER_SIZE) return true;
  return MoveSaveFileAside(fileName, ".broken").has_value();
}

bool g_flushing = false;

}  // namespace

std::string FormSaveFileName(int32_t slot, const std::string& nameText) {
  if (slot == 0) return nameText;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%.2i", slot);
  return nameText + digits + ".sav";
}

std::string FormSaveFilePath(int32_t slot, const std::string& nameText) {
  const std::string name = FormSaveFileName(slot, nameText);
  const std::optional<std::string> normal = NormaliseRelativePath(name);
  // A name the game-file layer refuses opens nothing: its own key, as given.
  if (!normal || normal->empty()) return ExeFolder + name;
  return GameSaveStore.keyOfFoldedName.emplace(LowerAsciiText(*normal), ExeFolder + name).first->second;
}

std::string SaveFileNameOfPath(const std::string& path) {
  // Only the program folder at the start goes; the same text further in is part of the name.
  if (!ExeFolder.empty() && path.compare(0, ExeFolder.size(), ExeFolder) == 0) return path.substr(ExeFolder.size());
  return path;
}

void Game_SaveStore::Clear() {
  snapshots.clear();
  loaded.clear();
  missing.clear();
}

Game_SaveSlot& Game_SaveStore::SlotFor(const std::string& path) { return snapshots[path]; }

// ---- variables inside save files ----------------------------------------------------

int32_t Game_SaveStore::ReadSavedNumber(int32_t slot, int32_t id, const std::string& nameText) {
  if (slot < 0 || RefusedNumberId(id)) return 0;
  if (!LoadSlotFile(slot, SaveLoadMode::Variables, nameText)) return 0;
  Game_SaveSlot& s = SlotFor(FormSaveFilePath(slot, nameText));
  return s.variables.GetNumber(id, &s.database);
}

std::string Game_SaveStore::ReadSavedString(int32_t slot, int32_t id, const std::string& nameText) {
  if (slot < 0) return TranslateText("ERROR -1番目以下のデータを読みに行っています");
  if (RefusedStringId(id)) return std::string();
  if (!LoadSlotFile(slot, SaveLoadMode::Variables, nameText)) return std::string();
  Game_SaveSlot& s = SlotFor(FormSaveFilePath(slot, nameText));
  return s.variables.GetString(id, &s.database);
}

bool Game_SaveStore::PrepareWriteAccess(const std::string& path) {
  if (loaded.count(path) && loaded[path]) return true;
  const std::string fileName = SaveFileNameOfPath(path);
  // A file that is there but cannot be read is never replaced by a fresh
  // game; a refused one (moved aside when damaged) or one cut short (moved
  // aside here, unless it holds no more than a header) is.
  const bool unreadable = FileUnreadable(fileName) || !MoveCutShortFileAside(fileName);
  if (!unreadable) {
    // A fresh game, but the record the snapshot held stays (a replay load plays it).
    Game_SaveSlot& held = SlotFor(path);
    Game_Replay record = std::move(held.replay);
    held = Game_SaveSlot();
    held.replay = std::move(record);
    if (FileExists(fileName)) return true;
    const std::optional<std::string> target = SaveFileTarget(fileName);
    if (target && WriteGameFolderFile(*target, "", 0, 0, true) == AtomicWriteResult::Written) return true;
  }
  ShowErrorOverlay(0, TranslateText("エラー：セーブデータが保存できませんでした、ファイルのアクセス権限を確認してください"),
                   path, ErrorLocation());
  // With no file there the write still counts: later reads see it and the
  // flush tries the whole file.
  return !unreadable;
}

void Game_SaveStore::WriteSavedNumber(int32_t slot, int32_t id, int32_t value, const std::string& nameText) {
  if (slot < 0 || RefusedNumberId(id)) return;
  LoadSlotFile(slot, SaveLoadMode::Variables, nameText);
  const std::string path = FormSaveFilePath(slot, nameText);
  const bool writable = PrepareWriteAccess(path);
  Game_SaveSlot& s = SlotFor(path);
  s.variables.SetNumber(id, value, &s.database);
  if (!writable) return;
  MarkSaveFilePending(path);
  missing.erase(path);
  loaded[path] = true;
}

void Game_SaveStore::WriteSavedString(int32_t slot, int32_t id, const std::string& value,
                                      const std::string& nameText) {
  if (slot < 0 || RefusedStringId(id)) return;
  LoadSlotFile(slot, SaveLoadMode::Variables, nameText);
  const std::string path = FormSaveFilePath(slot, nameText);
  const bool writable = PrepareWriteAccess(path);
  Game_SaveSlot& s = SlotFor(path);
  s.variables.SetString(id, value, &s.database);
  if (!writable) return;
  MarkSaveFilePending(path);
  missing.erase(path);
  loaded[path] = true;
}

void MarkSaveFilePending(const std::string& path) { GameSaveStore.MarkFilePending(path); }

void FlushPendingSaveFiles() {
  // A report shown while a file is written may ask for a flush itself.
  if (g_flushing) return;
  g_flushing = true;
  // A flush that unwinds (out of memory, the end of the program) must not
  // leave every later flush, and the saves it would write, shut out.
  struct FlushEnd {
    ~FlushEnd() { g_flushing = false; }
  } flushEnd;
  const std::map<std::string, int32_t> pending = GameSaveStore.pending;
  for (const auto& [path, flag] : pending) {
    if (flag != 1) continue;
    if (!GameSaveStore.WriteSlotFile(false, path)) {
      // Kept off the overlay, but never lost without a word.
      const std::string line = "Save file not written: " + path;
      std::fprintf(stderr, "%s\n", line.c_str());
      AppendErrorLog(line);
    }
  }
  GameSaveStore.pending.clear();
}

// ---- the save command -----------------------------------------------------------------

bool SaveGameToFile(int32_t slot, const std::string& nameText) {
  if (GameReplay.playing) return true;
  if (slot == 0 && (nameText.find(':') != std::string::npos || nameText.find("..") != std::string::npos)) {
    if (TestPlayMode) {
      ShowErrorOverlay(1,
                       TranslateText("[セーブ処理] ﾃｽﾄ専用ｴﾗｰ:絶対ｱﾄﾞﾚｽ指定か上位ﾌｫﾙﾀﾞ指定(..)が行われています。"),
                       TranslateText("ゲームフォルダ外部にはファイル出力できません。"), ErrorLocation());
    }
    return false;
  }
  const std::string path = FormSaveFilePath(slot, nameText);
  Game_SaveSlot& s = GameSaveStore.SlotFor(path);
  s.variables = GameVariables;
  s.screen = GameScreen;
  s.map = GameMap;
  s.player = GamePlayer;
  s.pictures = GamePictureList;
  s.database = VariableDatabase;
  s.Relink();
  GameScreen.currentSaveNumber = slot;
  return GameSaveStore.WriteSlotFile(true, path);
}
