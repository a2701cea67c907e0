#include "gamedata/basic_data.h"

#include <algorithm>
#include <cstdio>

#include "gamedata/data_file.h"
#include "gamedata/data_reports.h"
#include "gamedata/text_codec.h"
#include "messages/messages.h"
#include "platform/kit_core.h"
#include "gamedata/error_report.h"

Data_GameInfo GameInfo;
int LanguageIndex = 1;
const char* const LocaleNames[LOCALE_NAME_COUNT] = {
    "jpn_jpn.932", "jpn_jpn.932", "KOR_KOR.949", "cht_hkg.950", "chs_chn.936",
    "ENU_USA.1252", "DEU_DEU.1252", "", "", ""};

namespace {

const int8_t kDefaultBytes[GAME_INFO_BYTE_COUNT] = {
    32, 8, 8, 1, 60, 1, 0, 3, 0, 0,  // 0-9
    0, 6, 6, 0, 0, 4, 4, 1, 0, 1,    // 10-19
    0, 0, 1, 1, 1, 1, 1, 1, 1, 1,    // 20-29
    1, 1, 1, 1, 0};                  // 30-34

const int16_t kDefaultShorts[GAME_INFO_SHORT_COUNT] = {
    0, 1, 1, 2, 2, 4, 4, 8, 8, 16, 16, 32, 32, 64, 64,  // 0-14
    10000, 640, 480, 319, 0, 0, 0};                     // 15-21

const char kDamagedMessage[] = "基本情報データ Game.dat が破損しているか、この実行ファイルが古くて読み込めません";

std::string VersionText(int v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d.%02d", v / 100, v % 100);
  return buf;
}

bool ReportDamaged() {
  ShowErrorOverlay(0, TranslateText(kDamagedMessage), "", "");
  CloseDataFile();
  return false;
}

// True when `count` int16 values from `offset` lie inside the file.
bool TableFits(int32_t offset, int32_t count, size_t size) {
  return offset >= 0 && count >= 0 && static_cast<uint64_t>(offset) + 2ull * static_cast<uint64_t>(count) <= size;
}

// The message box of a Game.dat that is not there (when messages are shown);
// the file is closed either way. Here and below the program is named as the
// player starts it, vesk-game, where the Windows texts named Game.exe.
void ReportGameInfoMissing(const std::string& path, bool showMessages) {
  if (showMessages) {
    std::string text = FormatMessageText(
        TranslateText("基本情報データ %s が見つかりません。\r\n\r\n以下のどちらかの理由が考えられます。\r\n\r\n"
                      "・ファイルが存在しない。\r\n・暗号化ファイルとこの vesk-game のバージョンが異なる。"),
        {path});
    ShowDataMessageBox(text, TranslateText("読み込みエラー"), KIT_MB_OK);
  }
  CloseDataFile();
}

// Setting bytes: the list only grows, so a short list keeps the rest.
bool ReadSettingBytes(DataFileCursor& c, Data_GameInfo& info) {
  const int32_t byteCount = c.ReadCount(1);
  if (c.overrun) return false;
  if (info.bytes.size() < static_cast<size_t>(byteCount)) info.bytes.resize(byteCount);
  for (int32_t i = 0; i < byteCount; ++i) info.bytes[i] = static_cast<int8_t>(c.ReadByte());
  return true;
}

// The language the game's texts are read in, and the one its messages use.
void ApplyLanguageSetting(const Data_GameInfo& info) {
  const int language = info.Byte(GIB_Language);
  if (language < 1) {
    LanguageIndex = 1;
    MessageLanguage = info.Byte(GIB_MessageLanguage);
  } else {
    LanguageIndex = language;
    MessageLanguage = language == 1 ? info.Byte(GIB_MessageLanguage) : 1;
  }
}

// Setting strings, read in the language just set; the list only grows.
bool ReadSettingStrings(DataFileCursor& c, Data_GameInfo& info) {
  const int32_t stringCount = c.ReadCount(4);
  if (c.overrun) return false;
  if (info.strings.size() < static_cast<size_t>(stringCount)) info.strings.resize(stringCount);
  for (int32_t i = 0; i < stringCount; ++i) {
    std::string s = c.ReadString();
    if (c.overrun) return false;
    info.strings[i] = std::move(s);
  }
  return true;
}

// Where the closing mark lies and how long the scattered text is; the text is
// made that long, zero-filled, until its tables are read.
bool ReadClosingOffsetAndScatteredLength(DataFileCursor& c, Data_GameInfo& info, int32_t& closingOffset,
                                         int32_t& scatteredLength) {
  closingOffset = c.ReadInt32();
  scatteredLength = c.ReadInt32();
  if (c.overrun) return false;
  // Every character of the scattered text has two table entries in the file.
  if (scatteredLength < 0 || static_cast<uint64_t>(scatteredLength) * 4 > c.Size()) return false;
  info.strings[GISTR_Scattered] = std::string(static_cast<size_t>(scatteredLength), '\0');
  return true;
}

// Setting shorts; the list only grows.
bool ReadSettingShorts(DataFileCursor& c, Data_GameInfo& info) {
  const int32_t shortCount = c.ReadCount(2);
  if (c.overrun) return false;
  if (info.shorts.size() < static_cast<size_t>(shortCount)) info.shorts.resize(shortCount);
  for (int32_t i = 0; i < shortCount; ++i) info.shorts[i] = c.ReadInt16();
  return true;
}

// A game made with a newer editor may use what this program does not know:
// the player is told so, and the game still runs.
void WarnWhenEditorIsNewer(const Data_GameInfo& info) {
  if (info.Short(GIS_EditorVersion) <= GAME_INFO_RUNTIME_VERSION) return;
  std::string text = FormatMessageText(
      TranslateText("編集されたゲームデータのバージョンよりvesk-gameのバージョンの方が\r\n古いため、クラッシュする可能性"
                    "があります。\r\nその場合は新しいvesk-gameを使用してください。\r\n\r\nゲームデータのバージョン:%s"
                    "\r\nvesk-gameのバージョン:%s"),
      {VersionText(info.Short(GIS_EditorVersion)), VersionText(GAME_INFO_RUNTIME_VERSION)});
  ShowDataMessageBox(text, TranslateText("エラー"), KIT_MB_OK);
}

// The int16 entry `j` of the table at byte `table` of `data`.
uint16_t ScatteredEntry(const uint8_t* data, int32_t table, int32_t j) {
  const size_t at = static_cast<size_t>(table) + 2 * static_cast<size_t>(j);
  return static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
}

// The scattered text: its characters lie anywhere in the file, each at the
// sum of its entries in two tables.
bool ReadScatteredText(DataFileCursor& c, Data_GameInfo& info, int32_t scatteredLength) {
  const int32_t tableA = c.ReadInt32();
  const int32_t tableB = c.ReadInt32();
  if (c.overrun) return false;
  const size_t size = c.Size();
  if (!TableFits(tableA, scatteredLength, size) || !TableFits(tableB, scatteredLength, size)) return false;
  const uint8_t* data = c.buffer.data();
  std::string& scattered = info.strings[GISTR_Scattered];
  for (int32_t j = 0; j < scatteredLength; ++j) {
    const uint16_t offset = static_cast<uint16_t>(ScatteredEntry(data, tableA, j) + ScatteredEntry(data, tableB, j));
    if (offset >= size) return false;
    scattered[j] = static_cast<char>(data[offset]);
  }
  return true;
}

// The file ends its settings with a mark at the offset it gave.
bool ClosingMarkFound(const DataFileCursor& c, int32_t closingOffset) {
  return closingOffset >= 0 && static_cast<size_t>(closingOffset) < c.Size() &&
         (c.buffer[closingOffset] == 0xC2 || c.buffer[closingOffset] == 0xC3);
}

// Settings put into the ranges the program works in.
void NormaliseSettings(Data_GameInfo& info) {
  for (int i = 1; i <= 14; ++i)
    if (info.shorts[i] < 1) info.shorts[i] = 1;
  info.shorts[GIS_ScreenWidth] = std::clamp<int16_t>(info.shorts[GIS_ScreenWidth], 100, 1920);
  info.shorts[GIS_ScreenHeight] = std::clamp<int16_t>(info.shorts[GIS_ScreenHeight], 100, 1440);
  if (info.Byte(GIB_CustomScreenSize) == 0) {
    info.shorts[GIS_ScreenWidth] = static_cast<int16_t>(info.ChipSize() * 20);
    info.shorts[GIS_ScreenHeight] = static_cast<int16_t>(info.ChipSize() * 15);
  }
  if (info.utf8 != 1 && info.shorts[GIS_BehaviourVersion] >= 10000) info.shorts[GIS_BehaviourVersion] = 229;
}

}  // namespace

void Data_GameInfo::SetDefaults() {
  bytes.assign(kDefaultBytes, kDefaultBytes + GAME_INFO_BYTE_COUNT);
  shorts.assign(kDefaultShorts, kDefaultShorts + GAME_INFO_SHORT_COUNT);
  strings.assign(GAME_INFO_STRING_COUNT, std::string());
  strings[GISTR_Title] = TranslateText("新規ゲーム名");
  strings[GISTR_Scattered] = std::string(12, '\0');
  utf8 = -1;
}

int Data_GameInfo::Byte(int index) const {
  return index >= 0 && static_cast<size_t>(index) < bytes.size() ? bytes[index] : 0;
}

int Data_GameInfo::Short(int index) const {
  return index >= 0 && static_cast<size_t>(index) < shorts.size() ? shorts[index] : 0;
}

const std::string& Data_GameInfo::String(int index) const {
  static const std::string kEmpty;
  return index >= 0 && static_cast<size_t>(index) < strings.size() ? strings[index] : kEmpty;
}

const char* CurrentLocaleName() {
  return LanguageIndex >= 0 && LanguageIndex < LOCALE_NAME_COUNT ? LocaleNames[LanguageIndex] : "";
}

void ResetGameInfo() {
  GameInfo.SetDefaults();
  LanguageIndex = 1;
}

bool LoadGameInfo(const std::string& path, bool showMessages) {
  const DataFileLoad opened = OpenDataFile(DataFileKind::GameInfo, path);
  if (opened == DataFileLoad::Missing) {
    ReportGameInfoMissing(path, showMessages);
    return false;
  }
  if (DataCursor.Size() >= 10) GameInfo.utf8 = DataCursor.utf8;
  if (opened == DataFileLoad::Damaged) return ReportDamaged();

  DataFileCursor& c = DataCursor;
  Data_GameInfo& info = GameInfo;
  if (!ReadSettingBytes(c, info)) return ReportDamaged();
  ApplyLanguageSetting(info);
  int32_t closingOffset = 0, scatteredLength = 0;
  if (!ReadSettingStrings(c, info) || !ReadClosingOffsetAndScatteredLength(c, info, closingOffset, scatteredLength) ||
      !ReadSettingShorts(c, info))
    return ReportDamaged();
  if (showMessages) WarnWhenEditorIsNewer(info);
  if (!ReadScatteredText(c, info, scatteredLength) || !ClosingMarkFound(c, closingOffset)) return ReportDamaged();
  CloseDataFile();
  NormaliseSettings(info);
  return true;
}
