// Loading "CommonEvent.dat" and single ".common" files.
#include <string>

#include "gamedata/basic_data.h"
#include "gamedata/common_event.h"
#include "gamedata/data_file.h"
#include "gamedata/data_reports.h"
#include "gamedata/game_files.h"
#include "gamedata/startup_values.h"
#include "gamedata/record_reader.h"
#include "gamedata/text_codec.h"
#include "messages/messages.h"
#include "platform/kit_core.h"

bool LoadCommonEventData(Data_CommonEventList& list, const std::string& fileName) {
  return LoadCommonEventDataFromPath(list, DataFolder + fileName);
}

bool LoadCommonEventDataFromPath(Data_CommonEventList& list, const std::string& path) {
  const DataFileLoad opened = OpenDataFile(DataFileKind::CommonEvent, path);
  if (opened == DataFileLoad::Missing) {
    CloseDataFile();
    ShowDataMessageBox(TranslateText("コモンイベントデータの読み込みに失敗しました"), TranslateText("読み込みエラー"), KIT_MB_OK);
    return false;
  }
  // Closes the shared cursor before the message and returns false, so a caller can leave with
  // `return damaged()`.
  auto damaged = [&path]() {
    CloseDataFile();
    ShowDataMessageBox(FormatMessageText(TranslateText("コモンイベントファイル \"%s\"が破損しています。"), {path}), "Error",
                       KIT_MB_OK);
    return false;
  };
  if (opened != DataFileLoad::Ok) return damaged();
  // The reader runs directly over the cursor's buffer, from the body on, so the cursor must stay
  // open until the reader is done.
  RecordReader r(DataCursor.buffer.data(), DataCursor.buffer.size(), static_cast<size_t>(DataCursor.position),
                 DataCursor.utf8 != 0);
  r.convert = ConvertGameText;
  r.asciiKept = LocaleKeepsAscii(CurrentLocaleName());
  // An unknown version or closing byte is reported as damage too: a file of
  // zeros (a broken copy) has one, and the game would otherwise end with no word why.
  if (ReadCommonEventBody(list, r) != 0) return damaged();
  // The check sums the body only up to the cursor's position, which the reader does not move: with
  // r.pos 480 after the 10-byte header, bytes 10 to 479 count.
  DataCursor.position = static_cast<int>(r.pos);
  // Must precede closing, which clears buffer and position; a mismatch has its own message.
  const bool verified = VerifyDataFile();
  CloseDataFile();
  return verified;
}

int32_t LoadCommonEventFile(const std::string& fileName, int32_t firstIndex, Data_CommonEventList& list) {
  std::vector<uint8_t> bytes;
  // Each -1, here or from the bytes, comes before the list is resized.
  if (GetGameFileSize(fileName) < 0 || !ReadWholeGameFile(fileName, bytes)) return -1;
  return ReadCommonEventFileBytes(bytes.data(), bytes.size(), firstIndex, list);
}
