// Reading a save file back. The whole file is judged first, into a scratch
// snapshot; only a file that passes every check reaches the store's snapshot,
// the input replay or the running game. A refused file is reported and, when
// damaged, foreign or newer, moved aside under a new name; the game goes on.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "gamedata/basic_data.h"
#include "gamedata/data_reports.h"
#include "gamedata/error_report.h"
#include "gamedata/game_files.h"
#include "gamedata/game_folder_access.h"
#include "gamedata/save_data_buffer.h"
#include "gamedata/scramble.h"
#include "messages/messages.h"
#include "savedata/live_load.h"
#include "savedata/save_file_format.h"
#include "savedata/save_store.h"
#include "shellstate/game_system.h"

namespace {

// The rename retries with one more "x" while the name is taken; a rename that
// fails for another reason (a locked file, a read-only folder) ends the loop.
constexpr int kRenameAttempts = 32;

bool ReadUnscrambledHeader(SaveDataBuffer& b, JudgedSave& out) {
  // A negative title length does not fit, as a length beyond the end does not.
  if (!b.ReadString16(out.title, SaveTextKind::TokenText)) return false;
  if (!b.ReadInt16(out.version)) return false;
  b.loadedVersion = out.version;
  return true;
}

}  // namespace

std::optional<std::string> MoveSaveFileAside(const std::string& fileName, const std::string& suffix) {
  return MoveGameFolderEntryAside(fileName, suffix, kRenameAttempts);
}

JudgedSave JudgeSaveImage(const std::vector<uint8_t>& image, Game_SaveSlot& scratch) {
  JudgedSave out;
  SaveDataBuffer& b = SaveDataCursor;
  const int32_t size = static_cast<int32_t>(std::min<size_t>(image.size(), 0x7FFFFFF0));
  b.BeginRead(image.data(), size, size > SAVE_UTF8_OFFSET && image[SAVE_UTF8_OFFSET] == SAVE_UTF8_MARK,
              SAVE_DATA_VERSION);
  if (size <= SAVE_HEADER_SIZE) {
    b.overrun = 1;
    return out;
  }
  const uint8_t seeds[3] = {image[SAVE_SEED1_OFFSET], image[SAVE_SEED2_OFFSET], image[SAVE_SEED3_OFFSET]};
  const bool scrambled = !AllSeedsZero(3, seeds);
  if (scrambled) ScrambleBytes(b.buffer.data(), SAVE_HEADER_SIZE, static_cast<size_t>(size), 3, seeds);
  if (b.buffer[SAVE_HEADER_SIZE] != SAVE_BODY_MARK) {
    out.verdict = SaveVerdict::BadMark;
    return out;
  }
  b.position = SAVE_HEADER_SIZE + 1;
  if (!ReadUnscrambledHeader(b, out)) {
    out.verdict = SaveVerdict::Damaged;
    return out;
  }
  if (out.title != SaveHeaderTitle()) {
    out.verdict = SaveVerdict::AnotherGame;
    return out;
  }
  if (out.version > SAVE_DATA_VERSION) {
    out.verdict = SaveVerdict::Newer;
    return out;
  }
  out.bodyStart = b.position;
  const bool sectionsRead = scratch.ReadSave(b);
  if (!sectionsRead || b.overrun || b.position < size - SAVE_TRAILING_LIMIT) {
    out.verdict = SaveVerdict::Damaged;
    return out;
  }
  uint8_t endMark;
  if (!b.ReadByte(endMark)) {
    out.verdict = SaveVerdict::TooShort;
    return out;
  }
  if (endMark != SAVE_BODY_MARK) {
    out.verdict = SaveVerdict::BadMark;
    return out;
  }
  if (scrambled && SumBytes8(b.buffer.data(), SAVE_HEADER_SIZE, static_cast<size_t>(b.position)) !=
                       image[SAVE_CHECKSUM_OFFSET]) {
    out.verdict = SaveVerdict::Tampered;
    return out;
  }
  out.verdict = SaveVerdict::Good;
  return out;
}

namespace {

void ReportDamaged(const std::string& path, SaveVerdict verdict) {
  const bool wrongMark = verdict == SaveVerdict::BadMark;
  ShowErrorOverlay(1, TranslateText("セーブデータが破損しています、.brokenファイルに置き換えました"),
                   wrongMark ? std::string() : path, std::string());
}

void ReportForeign(const std::string& fileName, const JudgedSave& judged) {
  const std::optional<std::string> moved = MoveSaveFileAside(fileName, ".anotherGame");
  const std::string newName = moved ? *moved : fileName;
  const std::string deleteLine = FormatMessageText(TranslateText("ファイル 「%s」 を削除して下さい"), {newName});
  if (judged.verdict == SaveVerdict::AnotherGame) {
    ShowErrorOverlay(1, TranslateText("【セーブエラー】"),
                     FormatMessageText(TranslateText("異なるゲーム「%s」のセーブデータをロードしようとしました。"
                                                     "セーブファイル名を変更します"),
                                       {judged.title}),
                     deleteLine);
  } else {
    // This line reads the same in every message language.
    ShowErrorOverlay(1, TranslateText("【セーブエラー】"),
                     "新しい実行ファイルで生成されたセーブデータをロードしようとしました。\n"
                     "読み込めないためセーブファイル名を変更します。",
                     deleteLine);
  }
}

// A damaged file that could not be moved aside (a folder that cannot be
// written, every ".broken..." name taken): the report must not say it was.
void ReportDamagedKept(const std::string& path) {
  ShowErrorOverlay(1,
                   FormatMessageText(TranslateText("ファイル %s が改竄されたか、破損している可能性があります。\n"
                                                   "ロードを中止します。"),
                                     {path}),
                   std::string(), std::string());
}

// The checks' verdict on a refused file: moved aside and reported. False when
// a damaged file could not be moved and stays under its name.
bool RefuseFile(const std::string& path, const JudgedSave& judged) {
  const std::string fileName = SaveFileNameOfPath(path);
  switch (judged.verdict) {
    case SaveVerdict::Good:
    case SaveVerdict::TooShort:
      return true;
    case SaveVerdict::AnotherGame:
    case SaveVerdict::Newer:
      ReportForeign(fileName, judged);
      return true;
    case SaveVerdict::Tampered:
      if (!MoveSaveFileAside(fileName, ".broken")) {
        ReportDamagedKept(path);
        return false;
      }
      ShowErrorOverlay(1,
                       FormatMessageText(TranslateText("ファイル %s が改竄されたか、破損している可能性があります。\n"
                                                       "ファイル名を変更しました。"),
                                         {path}),
                       std::string(), std::string());
      return true;
    case SaveVerdict::BadMark:
    case SaveVerdict::Damaged:
      if (!MoveSaveFileAside(fileName, ".broken")) {
        ReportDamagedKept(path);
        return false;
      }
      ReportDamaged(path, judged.verdict);
      return true;
  }
  return true;
}

}  // namespace

bool Game_SaveStore::LoadSlotFile(int32_t slot, SaveLoadMode mode, const std::string& nameText) {
  const std::string path = FormSaveFilePath(slot, nameText);
  if (mode == SaveLoadMode::Variables) {
    if (loaded.count(path) && loaded[path]) return true;
    if (missing.count(path) && missing[path]) return false;
  }
  currentFileName = path;
  std::vector<uint8_t> image;
  if (!ReadWholeGameFile(SaveFileNameOfPath(path), image)) {
    missing[path] = true;
    return false;
  }
  missing.erase(path);

  Game_SaveSlot scratch;
  scratch.replay = SlotFor(path).replay;  // a file without a record keeps the one held
  const JudgedSave judged = JudgeSaveImage(image, scratch);
  if (judged.verdict != SaveVerdict::Good) {
    SaveDataCursor.Release();
    if (judged.verdict == SaveVerdict::TooShort) return false;
    // A file moved aside is no longer what the snapshot held.
    if (judged.verdict != SaveVerdict::AnotherGame && judged.verdict != SaveVerdict::Newer)
      snapshots[path] = Game_SaveSlot();
    loaded.erase(path);
    // One that stays where it was reads as missing from now on, as a moved
    // one does: the slot's every read would report it again.
    if (!RefuseFile(path, judged)) missing[path] = true;
    return false;
  }

  Game_SaveSlot& held = SlotFor(path);
  held = std::move(scratch);
  held.Relink();
  held.screen.saveLoadResult = 1;
  loaded[path] = true;

  switch (mode) {
    case SaveLoadMode::Variables:
      SaveDataCursor.Release();
      return true;
    case SaveLoadMode::Replay:
      SaveDataCursor.Release();
      StartReplayOf(held.replay);
      return true;
    case SaveLoadMode::Live:
      break;
  }
  // The running game is replaced from the bytes already judged.
  QueueLiveLoad(SaveDataCursor, judged.bodyStart, slot);
  SaveDataCursor.Release();
  Clear();
  return true;
}
