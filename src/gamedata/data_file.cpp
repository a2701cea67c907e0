#include "gamedata/data_file.h"
#include "gamedata/game_folder_access.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "gamedata/basic_data.h"
#include "gamedata/data_reports.h"
#include "gamedata/game_files.h"
#include "gamedata/scramble.h"
#include "gamedata/text_codec.h"
#include "messages/messages.h"
#include "gamedata/error_report.h"

DataFileCursor DataCursor;

namespace {

const DataFileLayout kGameInfoLayout = {10, {0, 8, 6}, -1, 9, {1, 4, 5, 7, 8}, {'V', 'E', 'S', 'K', 'M'}, 5, true};
const DataFileLayout kTileSetLayout = {10, {0, 3, 9}, 2, 6, {1, 4, 5, 7, 8}, {'V', 'E', 'S', 'K', 'M'}, 5, true};
const DataFileLayout kCommonEventLayout = {10, {0, 3, 9}, 2, 6, {1, 4, 5, 7, 8}, {'V', 'E', 'S', 'K', 'C'}, 5, true};
const DataFileLayout kMapLayout = {20, {0, 3, 9}, 2, 16, {10, 11, 12, 13, 14}, {'V', 'E', 'S', 'K', 'M'}, 5, false};
const DataFileLayout kSaveLayout = {20, {0, 3, 9}, 2, 6, {}, {}, 0, false};

// Tries at most this many names for a damaged file ("x" appended each time).
constexpr int kMaxBrokenNameTries = 16;

struct OpenedFile {
  DataFileKind kind = DataFileKind::GameInfo;
  uint8_t seeds[3] = {};
  uint8_t check = 0;
  std::string path;  // as the caller gave it (for the message and the rename)
  // The sum of the whole body, taken while it was unscrambled (the buffer is
  // not changed after opening): the check then reads only the bytes after
  // the reader's position again, not the whole body.
  bool bodySummed = false;
  uint8_t bodySum = 0;
};
OpenedFile g_opened;

// The buffer of the last data file closed. The next file is read into it, so
// that loading a game does not allocate and zero a buffer per file only to
// read over it: 0.13 ms in place of 0.19 ms for the largest map's file
// (bench_map_load). Larger buffers are freed.
std::vector<uint8_t> g_spareBuffer;
constexpr size_t kSpareBufferLimit = size_t(64) << 20;

// Moves the damaged file aside, shows the message and ends the program. False
// (when the exit has been replaced).
bool ReportDamagedDataFile(const std::string& fileName) {
  MoveDamagedFileAside(fileName);
  ShowErrorOverlay(1,
                   FormatMessageText(TranslateText("ファイル %s が改竄されたか、破損している可能性があります。\n"
                                                   "ファイル名を変更しました。"),
                                     {fileName}),
                   "", "");
  ExitForDamagedData(1);
  return false;
}

}  // namespace

const DataFileLayout& LayoutOfDataFile(DataFileKind kind) {
  switch (kind) {
    case DataFileKind::GameInfo: return kGameInfoLayout;
    case DataFileKind::TileSet: return kTileSetLayout;
    case DataFileKind::Database: return kTileSetLayout;
    case DataFileKind::CommonEvent: return kCommonEventLayout;
    case DataFileKind::Map: return kMapLayout;
    case DataFileKind::Save: return kSaveLayout;
  }
  return kSaveLayout;
}

DataFileForm FormOfDataFileHeader(DataFileKind kind, const uint8_t* header) {
  const DataFileLayout& layout = LayoutOfDataFile(kind);
  if (layout.plainTagCount > 0) {
    bool plain = true;
    for (int i = 0; i < layout.plainTagCount; ++i)
      if (header[layout.plainTagPos[i]] != static_cast<uint8_t>(layout.plainTag[i])) plain = false;
    if (plain) return DataFileForm::Plain;
  }
  if (layout.keyProtectable && header[1] == 'P' && header[5] == 'T' && header[7] == 'K')
    return DataFileForm::KeyProtected;
  return DataFileForm::Scrambled;
}

std::string MoveDamagedFileAside(const std::string& path) {
  return MoveGameFolderEntryAside(path, ".broken", kMaxBrokenNameTries).value_or(std::string());
}

bool ScrambleDataFile(uint8_t* buffer, size_t start, size_t end, int seedCount, const uint8_t* seeds, int mode,
                      uint8_t* checkByte, const std::string& fileName) {
  if (AllSeedsZero(seedCount, seeds)) return true;
  if (end < start) end = start;
  if (mode < 0 && checkByte) *checkByte = SumBytes8(buffer, start, end);
  ScrambleBytes(buffer, start, end, seedCount, seeds);
  if (mode <= 0 || !checkByte) return true;
  if (SumBytes8(buffer, start, end) == *checkByte) return true;
  return ReportDamagedDataFile(fileName);
}

// ---- cursor ---------------------------------------------------------------------------------

uint8_t DataFileCursor::ReadByte() {
  if (Remaining() < 1) {
    overrun = true;
    position = static_cast<int>(buffer.size());
    return 0;
  }
  return buffer[position++];
}

int16_t DataFileCursor::ReadInt16() {
  if (Remaining() < 2) {
    overrun = true;
    position = static_cast<int>(buffer.size());
    return 0;
  }
  uint16_t v = static_cast<uint16_t>(buffer[position] | (buffer[position + 1] << 8));
  position += 2;
  return static_cast<int16_t>(v);
}

int32_t DataFileCursor::ReadInt32() {
  if (Remaining() < 4) {
    overrun = true;
    position = static_cast<int>(buffer.size());
    return 0;
  }
  uint32_t v = static_cast<uint32_t>(buffer[position]) | (static_cast<uint32_t>(buffer[position + 1]) << 8) |
               (static_cast<uint32_t>(buffer[position + 2]) << 16) | (static_cast<uint32_t>(buffer[position + 3]) << 24);
  position += 4;
  return static_cast<int32_t>(v);
}

std::string DataFileCursor::ReadStringBytes() {
  int32_t n = ReadInt32();
  if (overrun) return std::string();
  if (n < 0 || static_cast<size_t>(n) > Remaining()) {
    overrun = true;
    position = static_cast<int>(buffer.size());
    return std::string();
  }
  const char* p = reinterpret_cast<const char*>(buffer.data() + position);
  position += n;
  // The stored length counts the NUL; the text ends at the first NUL.
  size_t len = 0;
  while (len < static_cast<size_t>(n) && p[len] != 0) ++len;
  return std::string(p, len);
}

std::string DataFileCursor::ReadString() {
  std::string bytes = ReadStringBytes();
  if (utf8 || bytes.empty()) return bytes;
  return ConvertLocaleToUtf8(CurrentLocaleName(), bytes);
}

int32_t DataFileCursor::ReadCount(size_t minItemBytes) {
  int32_t n = ReadInt32();
  if (overrun) return 0;
  if (n < 0 || (minItemBytes > 0 && static_cast<size_t>(n) > Remaining() / minItemBytes)) {
    overrun = true;
    position = static_cast<int>(buffer.size());
    return 0;
  }
  return n;
}

void DataFileCursor::Skip(size_t n) {
  if (n > Remaining()) {
    overrun = true;
    position = static_cast<int>(buffer.size());
    return;
  }
  position += static_cast<int>(n);
}

void DataFileCursor::Reset() {
  buffer.clear();
  buffer.shrink_to_fit();
  position = 0;
  utf8 = 0;
  overrun = false;
}

// ---- envelope ---------------------------------------------------------------------------------

namespace {

// A new file opened: nothing of the one before is kept.
void BeginDataFile(DataFileKind kind, const std::string& path) {
  DataCursor.Reset();
  g_opened = OpenedFile();
  g_opened.kind = kind;
  g_opened.path = path;
}

// The header's seeds, check byte and text form, from the cursor's buffer
// (which holds at least the header); the cursor then stands after it.
void TakeDataFileHeader(const DataFileLayout& layout) {
  const uint8_t* data = DataCursor.buffer.data();
  for (int i = 0; i < 3; ++i) g_opened.seeds[i] = data[layout.seedPos[i]];
  if (layout.checkPos >= 0) g_opened.check = data[layout.checkPos];
  DataCursor.utf8 = data[layout.utf8Pos] == 'U' ? 1 : 0;
  DataCursor.position = layout.headerSize;
}

// Unscrambles the body of a whole file read when its header shows a
// scrambled form with a seed that is not 0, keeping the body's sum for the
// check; files too short for a header are left as they are.
void UnscrambleBody(DataFileKind kind, std::vector<uint8_t>& bytes) {
  const DataFileLayout& layout = LayoutOfDataFile(kind);
  const size_t header = static_cast<size_t>(layout.headerSize);
  if (bytes.size() < header) return;
  uint8_t* data = bytes.data();
  const uint8_t seeds[3] = {data[layout.seedPos[0]], data[layout.seedPos[1]], data[layout.seedPos[2]]};
  if (FormOfDataFileHeader(kind, data) == DataFileForm::Plain || AllSeedsZero(3, seeds)) return;
  g_opened.bodySum = ScrambleBytesSummed(data, header, bytes.size(), 3, seeds);
  g_opened.bodySummed = true;
}

}  // namespace

DataFileLoad OpenDataFile(DataFileKind kind, const std::string& path) {
  BeginDataFile(kind, path);
  std::vector<uint8_t> bytes;
  bytes.swap(g_spareBuffer);
  // The cursor's positions are ints: larger files cannot be data files.
  const GameFileRead read = ReadWholeGameFileOutcome(path, bytes, 0x7FFFFFF0);
  if (read != GameFileRead::Ok) {
    // The buffer's memory still serves the next file.
    ReturnDataFileBuffer(std::move(bytes));
    return read == GameFileRead::Missing ? DataFileLoad::Missing : DataFileLoad::Damaged;
  }
  UnscrambleBody(kind, bytes);
  DataCursor.buffer = std::move(bytes);

  const DataFileLayout& layout = LayoutOfDataFile(kind);
  if (DataCursor.Size() < static_cast<size_t>(layout.headerSize)) {
    DataCursor.overrun = true;
    return DataFileLoad::Damaged;
  }
  TakeDataFileHeader(layout);
  if (FormOfDataFileHeader(kind, DataCursor.buffer.data()) == DataFileForm::KeyProtected) {
    DataCursor.Skip(5);
    int32_t length = DataCursor.ReadInt32();
    if (length < 0) DataCursor.overrun = true;
    if (!DataCursor.overrun) DataCursor.Skip(static_cast<size_t>(length));
    if (DataCursor.overrun) return DataFileLoad::Damaged;
  }
  return DataFileLoad::Ok;
}

bool VerifyDataFile() {
  const DataFileLayout& layout = LayoutOfDataFile(g_opened.kind);
  if (layout.checkPos < 0 || AllSeedsZero(3, g_opened.seeds)) return true;
  const size_t start = static_cast<size_t>(layout.headerSize);
  const size_t size = DataCursor.Size();
  // The body up to the reader's position (none when it stands before the body).
  const size_t end = std::clamp(static_cast<size_t>(std::max(DataCursor.position, 0)), start, std::max(start, size));
  uint8_t check = g_opened.check;
  if (!g_opened.bodySummed || start > size)
    return ScrambleDataFile(DataCursor.buffer.data(), start, end, 0, nullptr, 3, &check, g_opened.path);
  // The whole body's sum less the bytes the reader did not reach.
  const uint8_t read = static_cast<uint8_t>(g_opened.bodySum - SumBytes8(DataCursor.buffer.data(), end, size));
  return read == check || ReportDamagedDataFile(g_opened.path);
}

void CloseDataFile() {
  if (DataCursor.buffer.capacity() <= kSpareBufferLimit) g_spareBuffer.swap(DataCursor.buffer);
  DataCursor.Reset();
}

void ReturnDataFileBuffer(std::vector<uint8_t>&& buffer) {
  if (buffer.capacity() <= kSpareBufferLimit && buffer.capacity() > g_spareBuffer.capacity()) g_spareBuffer.swap(buffer);
  std::vector<uint8_t>().swap(buffer);
}

std::string ConvertGameText(const std::string& text) { return ConvertLocaleToUtf8(CurrentLocaleName(), text); }
