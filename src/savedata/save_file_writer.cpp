// Turning one snapshot into a save file: the body measured, then written,
// scrambled with three seeds behind a header of noise, and put in place of
// the old file by the atomic writer.
#include <ctime>
#include <optional>

#include "gamedata/basic_data.h"
#include "gamedata/error_report.h"
#include "gamedata/file_helpers.h"
#include "gamedata/game_files.h"
#include "gamedata/game_folder_access.h"
#include "gamedata/game_paths.h"
#include "gamedata/runtime_random.h"
#include "gamedata/save_data_buffer.h"
#include "gamedata/scramble.h"
#include "gamedata/startup_values.h"
#include "messages/messages.h"
#include "platform/atomic_file.h"
#include "savedata/save_file_format.h"
#include "savedata/save_store.h"

namespace {

// The header's title is int16-counted: the stored copy is cut, never the title.
constexpr size_t kTitleLimit = 32766;

void WriteBody(SaveDataBuffer& b, Game_SaveSlot& slot, bool withReplayRecord) {
  if (!b.measureOnly) b.buffer[SAVE_HEADER_SIZE] = SAVE_BODY_MARK;
  b.position = SAVE_HEADER_SIZE + 1;
  WriteSaveFileHeader(b);
  slot.WriteSave(b, withReplayRecord);
  b.WriteByte(SAVE_BODY_MARK);
}

}  // namespace

std::string SaveHeaderTitle() { return CutTextAtBoundary(GameInfo.String(GISTR_Title), kTitleLimit); }

void WriteSaveFileHeader(SaveDataBuffer& b) {
  b.WriteString16(SaveHeaderTitle());
  b.WriteInt16(SAVE_DATA_VERSION);
  b.loadedVersion = SAVE_DATA_VERSION;
}

std::vector<uint8_t> BuildSaveFileImage(Game_SaveSlot& slot, uint32_t timeSeed, bool withReplayRecord) {
  SaveDataBuffer& b = SaveDataCursor;
  b.BeginMeasure();
  WriteBody(b, slot, withReplayRecord);
  const int32_t fileSize = b.position;
  b.BeginWrite(fileSize + 100);
  WriteBody(b, slot, withReplayRecord);
  std::vector<uint8_t> image(b.buffer.begin(), b.buffer.begin() + fileSize);
  b.Release();

  RuntimeRandom rng(timeSeed);
  uint8_t seeds[3];
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (uint8_t& s : seeds) s = static_cast<uint8_t>((rng.Next() & 0xFF) >> 4);
    if (seeds[0] | seeds[1] | seeds[2]) break;
  }
  uint8_t checksum = 0;
  if (!AllSeedsZero(3, seeds)) {
    checksum = SumBytes8(image.data(), SAVE_HEADER_SIZE, image.size());
    ScrambleBytes(image.data(), SAVE_HEADER_SIZE, image.size(), 3, seeds);
  }
  for (int i = 0; i < SAVE_HEADER_SIZE; ++i) image[i] = static_cast<uint8_t>((rng.Next() >> 8) & 0xFF);
  image[SAVE_SEED1_OFFSET] = seeds[0];
  image[SAVE_SEED2_OFFSET] = seeds[1];
  image[SAVE_SEED3_OFFSET] = seeds[2];
  image[SAVE_CHECKSUM_OFFSET] = checksum;
  image[SAVE_ZERO_OFFSET] = 0;
  image[SAVE_UTF8_OFFSET] = SAVE_UTF8_MARK;
  return image;
}

// The file on disk that a save name writes: inside the game folder, an
// existing file of another letter case replaced rather than doubled.
std::optional<std::string> SaveFileTarget(const std::string& fileName) {
  const std::optional<std::string> relative = NormaliseRelativePath(fileName);
  if (!relative || relative->empty()) return std::nullopt;
  return relative;
}

bool Game_SaveStore::WriteSlotFile(bool messages, const std::string& path) {
  const std::vector<uint8_t> image = BuildSaveFileImage(SlotFor(path), static_cast<uint32_t>(std::time(nullptr)));
  const std::optional<std::string> target = SaveFileTarget(SaveFileNameOfPath(path));
  AtomicWriteResult result = AtomicWriteResult::CannotWrite;
  if (target) {
    result = WriteGameFolderFile(*target, image.data(), image.size(), static_cast<int64_t>(image.size()), true);
  }
  if (result == AtomicWriteResult::Written) {
    loaded[path] = true;
    missing.erase(path);
    MarkFileWritten(path);
    return true;
  }
  if (!messages) return false;
  if (result == AtomicWriteResult::NoSpace) {
    ShowErrorOverlay(1, TranslateText("セーブ処理エラー：ハードディスク容量が足りませんでした"),
                     TranslateText("不要なデータを削除して、ファイル容量を増やしてください"), ErrorLocation());
  } else {
    ShowErrorOverlay(0, TranslateText("エラー：セーブデータが保存できませんでした、ファイルのアクセス権限を確認してください"),
                     path, ErrorLocation());
  }
  return false;
}
