#include "gamedata/tileset.h"

#include <cstring>
#include <utility>

#include "gamedata/basic_data.h"
#include "gamedata/data_file.h"
#include "gamedata/data_reports.h"
#include "gamedata/record_reader.h"
#include "gamedata/startup_values.h"
#include "gamedata/text_codec.h"
#include "messages/messages.h"
#include "platform/kit_core.h"

Data_TileSetList TileSetList;
int TileSetFormatLevel = TILESET_NEWEST_LEVEL;

namespace {

// Older levels kept fewer slots: levels 1 and 2 lack tiles 8 to 15 of the
// newest layout, levels 1 to 3 lack 16 to 31.
constexpr size_t kLevel2GapAt = 8, kLevel2GapSize = 8;
constexpr size_t kLevel3GapAt = 16, kLevel3GapSize = 16;

// File names a level stores (the rest are empty).
int StoredFileNameCount(int level) { return level >= 4 ? 32 : level == 3 ? 16 : 8; }

// The least bytes a record of this level can take: its strings' lengths, the
// separator and the two list counts.
size_t MinRecordBytes(int level) { return 4 * (1 + static_cast<size_t>(StoredFileNameCount(level))) + 1 + 4 + 4; }

// Inserts `count` zeros at `at`; a list shorter than `at` is first padded
// with zeros up to it, so the inserted entries land at the same indices.
template <class T>
void InsertZerosAt(std::vector<T>& list, size_t at, size_t count) {
  if (list.size() < at) list.resize(at, T(0));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), count, T(0));
}

bool ReadTags(RecordReader& r, std::vector<uint8_t>& tags) {
  int32_t n;
  if (!r.Count(n, 1)) return false;
  tags.resize(static_cast<size_t>(n));
  if (n > 0) std::memcpy(tags.data(), r.data + r.pos, static_cast<size_t>(n));
  return r.Skip(static_cast<size_t>(n));
}

// Level 1 stores one byte a flag; later levels an int32.
bool ReadFlags(RecordReader& r, std::vector<int32_t>& flags, int level) {
  int32_t n;
  if (!r.Count(n, level == 1 ? 1 : 4)) return false;
  flags.resize(static_cast<size_t>(n));
  if (level != 1) return r.I32s(flags.data(), static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) flags[static_cast<size_t>(i)] = r.data[r.pos + static_cast<size_t>(i)];
  return r.Skip(static_cast<size_t>(n));
}

void ShowReadErrorMessage() {
  ShowDataMessageBox(TranslateText("タイルセットデータの読み込みに失敗しました"), TranslateText("ファイル読み込みエラー"),
                     KIT_MB_OKCANCEL);
}

}  // namespace

// ---- records ----------------------------------------------------------------------------------

Data_TileSet::Data_TileSet() : tags(TILESET_FILE_NAME_COUNT), flags(TILESET_FILE_NAME_COUNT, 0) {
  for (size_t i = 0; i < tags.size(); ++i) tags[i] = static_cast<uint8_t>(i);
}

void Data_TileSet::CopyFrom(const Data_TileSet& other) {
  name = other.name;
  fileNames = other.fileNames;
  tags = other.tags;
  flags = other.flags;
}

void Data_TileSet::MoveFrom(Data_TileSet& other) {
  name = std::move(other.name);
  fileNames = std::move(other.fileNames);
  tags = std::move(other.tags);
  flags = std::move(other.flags);
}

Data_TileSet Data_TileSet::CopyConstruct(const Data_TileSet& other) {
  Data_TileSet copy;
  copy.CopyFrom(other);
  return copy;
}

bool Data_TileSet::Read(RecordReader& r, bool& badSeparator) {
  const int level = TileSetFormatLevel;
  if (!r.String(name)) return false;
  const int stored = StoredFileNameCount(level);
  for (int i = 0; i < TILESET_FILE_NAME_COUNT; ++i) {
    if (i >= stored) {
      fileNames[static_cast<size_t>(i)].clear();
    } else if (!r.String(fileNames[static_cast<size_t>(i)])) {
      return false;
    }
  }
  uint8_t separator;
  if (!r.U8(separator)) return false;
  if (separator != TILESET_SEPARATOR_BYTE) badSeparator = true;
  if (!ReadTags(r, tags) || !ReadFlags(r, flags, level)) return false;
  WidenFromLevel(level);
  return true;
}

void Data_TileSet::WidenFromLevel(int level) {
  if (level <= 2) {
    InsertZerosAt(tags, kLevel2GapAt, kLevel2GapSize);
    InsertZerosAt(flags, kLevel2GapAt, kLevel2GapSize);
    for (int32_t& f : flags)
      if (f & (TILESET_FLAG_ABOVE | TILESET_FLAG_LEVEL)) f |= TILESET_FLAG_WIDENED;
  }
  if (level <= 3) {
    InsertZerosAt(tags, kLevel3GapAt, kLevel3GapSize);
    InsertZerosAt(flags, kLevel3GapAt, kLevel3GapSize);
  }
}

void Data_TileSetList::CopyFrom(const Data_TileSetList& other) {
  tileSets.resize(other.tileSets.size());
  for (size_t i = 0; i < tileSets.size(); ++i) tileSets[i].CopyFrom(other.tileSets[i]);
}

void Data_TileSetList::MoveFrom(Data_TileSetList& other) { tileSets = std::move(other.tileSets); }

// ---- the file ---------------------------------------------------------------------------------

TileSetBodyResult ReadTileSetBody(Data_TileSetList& list, RecordReader& r) {
  uint8_t version;
  if (!r.U8(version)) return TileSetBodyResult::Damaged;
  const int level = version - TILESET_VERSION_LEVEL_1 + 1;
  if (level < 1 || level > TILESET_NEWEST_LEVEL) return TileSetBodyResult::UnknownVersion;
  TileSetFormatLevel = level;

  // A count that cannot fit in the bytes left ends the load before the list
  // is sized from it.
  int32_t count;
  if (!r.Count(count, MinRecordBytes(level))) return TileSetBodyResult::Damaged;
  list.tileSets.resize(static_cast<size_t>(count));
  // A damaged file would otherwise raise one box per record.
  bool separatorReported = false;
  for (int32_t i = 0; i < count; ++i) {
    r.PrefetchAhead();
    // Only a whole record replaces the one at its index.
    Data_TileSet record;
    bool badSeparator = false;
    const bool read = record.Read(r, badSeparator);
    if (badSeparator && !separatorReported) {
      separatorReported = true;
      ShowDataMessageBox(TranslateText("タイルセットのロードに失敗しました、ファイル破損の可能性があります"), "",
                         KIT_MB_OK);
    }
    if (!read) return TileSetBodyResult::Damaged;
    list.tileSets[static_cast<size_t>(i)].MoveFrom(record);
  }
  uint8_t closing;
  if (!r.U8(closing) || closing != TILESET_CLOSING_BYTE) return TileSetBodyResult::Damaged;
  return TileSetBodyResult::Read;
}

bool LoadTileSetData() { return LoadTileSetDataFromPath(TileSetList, DataFolder + TILESET_FILE_NAME); }

bool LoadTileSetDataFromPath(Data_TileSetList& list, const std::string& path) {
  const DataFileLoad opened = OpenDataFile(DataFileKind::TileSet, path);
  if (opened == DataFileLoad::Missing) {
    CloseDataFile();
    return false;
  }
  TileSetBodyResult result = TileSetBodyResult::Damaged;
  RecordReader r(DataCursor.buffer.data(), DataCursor.buffer.size(), static_cast<size_t>(DataCursor.position),
                 DataCursor.utf8 != 0);
  r.convert = ConvertGameText;
  r.asciiKept = LocaleKeepsAscii(CurrentLocaleName());
  if (opened == DataFileLoad::Ok) result = ReadTileSetBody(list, r);
  if (result != TileSetBodyResult::Read) {
    // An unknown version byte is reported too: a file of zeros (a broken
    // copy) has one, and every map would otherwise be drawn bare with no word
    // why. The game plays on and the list keeps what it held.
    CloseDataFile();
    ShowReadErrorMessage();
    return false;
  }
  // The checksum covers the body up to and including the closing byte.
  DataCursor.position = static_cast<int>(r.pos);
  const bool verified = VerifyDataFile();
  CloseDataFile();
  return verified;
}

void ResetTileSetData() {
  TileSetList = Data_TileSetList();
  TileSetFormatLevel = TILESET_NEWEST_LEVEL;
}
