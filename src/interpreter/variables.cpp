/*
 * Stores the game's variables and reaches all of them through one integer ID. A read or write
 * tests the ID against value ranges, splits its decimal digits into indexes, and then uses the
 * store's own vectors, a database cell or an installed hook. Number and text access are separate
 * paths, and each turns away cells of the other kind. The map for map self variables is not part
 * of the ID: it comes from a one-shot override or the current-map hook. Saving and loading go
 * through the same sections in the same order.
 */
#include "interpreter/variables.h"

#include <algorithm>
#include <cstdio>

#include "gamedata/basic_data.h"
#include "gamedata/common_event.h"
#include "gamedata/database.h"
#include "messages/messages.h"
#include "gamedata/save_data_buffer.h"
#include "gamedata/error_report.h"
#include "shellstate/game_system.h"

// Each hook is tested before it is called, so the store also works with none installed: system
// variables then read 0, system strings read empty, and writes to them are dropped.
VariableStoreHooks InstalledVariableStoreHooks;
// Built without a reset because the reset reads the databases and the common-event list, globals
// of other source files that may not be constructed yet at this point.
Game_Variables GameVariables(false);

namespace {

// Text reads give this as an ordinary value when the ID names no text, so a caller can tell a
// wrong ID from an unset string, which reads as empty.
const char* kErrorText = "<<ERROR>>";

bool InRange(int32_t id, int32_t lo, int32_t hi) { return id >= lo && id <= hi; }
// The user and variable databases are tested as one run, which needs their ranges to adjoin: an ID
// in a gap between them would reach the system database, the last choice of DatabaseFor.
bool IsDatabaseId(int32_t id) {
  return InRange(id, VARID_USER_DB_BASE, VARID_VARIABLE_DB_BASE + VARID_DB_SPAN - 1) ||
         InRange(id, VARID_SYSTEM_DB_BASE, VARID_SYSTEM_DB_BASE + VARID_DB_SPAN - 1);
}

// Type, row and item of a database cell ID.
void SplitDatabaseId(int32_t id, int32_t base, int32_t& type, int32_t& row, int32_t& item) {
  // With an offset of 3012345 from the base, the type is 3, the row 123 and the item 45. Row and
  // item are cut from the whole ID, so each base has to be a multiple of 1000000.
  type = (id - base) / 1000000;
  row = (id % 1000000) / 100;
  item = id % 100;
}

void ReportRefusedOldCommonSelf() {
  ReportAtLocation(TranslateText("読込先IDが1500000～1600000[旧ｺﾓﾝｲﾍﾞﾝﾄｾﾙﾌ変数]です、読み込めません"));
}

int32_t BehaviourVersion() { return GameInfo.BehaviourVersion(); }

int32_t CommonEventCount() { return CommonEventList.Count(); }

// The database a cell ID addresses (the variable database: the override when
// given) and the base of its range.
Data_Database* DatabaseFor(int32_t id, Data_Database* variableDatabase, int32_t& base) {
  if (InRange(id, VARID_USER_DB_BASE, VARID_USER_DB_BASE + VARID_DB_SPAN - 1)) {
    base = VARID_USER_DB_BASE;
    return &UserDatabase;
  }
  if (InRange(id, VARID_VARIABLE_DB_BASE, VARID_VARIABLE_DB_BASE + VARID_DB_SPAN - 1)) {
    base = VARID_VARIABLE_DB_BASE;
    return variableDatabase ? variableDatabase : &VariableDatabase;
  }
  // Reached by elimination, so callers check IsDatabaseId first.
  base = VARID_SYSTEM_DB_BASE;
  return &SystemDatabase;
}

// A database cell that a variable ID addresses.
struct DatabaseCell {
  Data_Database* db;
  int32_t base, type, row, item;
};

// Only decodes the ID: the type, row or item may not exist in the database. Callers that need the
// row grow it themselves.
DatabaseCell ResolveDatabaseCell(int32_t id, Data_Database* variableDatabase) {
  DatabaseCell c;
  c.db = DatabaseFor(id, variableDatabase, c.base);
  SplitDatabaseId(id, c.base, c.type, c.row, c.item);
  return c;
}

// A type that does not exist counts -1 rows, so it too reaches ResizeType,
// which reports the missing type.
bool LacksRow(const DatabaseCell& c) { return c.db->GetRecordCount(c.type) <= c.row; }

// Games of older behaviour versions grow the variable database on reads.
void GrowOnOlderRead(const DatabaseCell& c, const Data_Database* variableDatabase) {
  // An override database is left at its size. Below version 319, reading row 7 of a type with 5
  // rows asks for 8 rows; from 319 on the same read changes nothing.
  if (c.base == VARID_VARIABLE_DB_BASE && !variableDatabase && BehaviourVersion() < 319 && LacksRow(c))
    c.db->ResizeType(c.type, c.row + 1);
}

// A write creates the rows up to the one written.
void GrowForWrite(const DatabaseCell& c) {
  // The test matters: without it, a write to row 2 of a type with 10 rows would ask for a size of
  // 3.
  if (LacksRow(c)) c.db->ResizeType(c.type, c.row + 1);
}

// A write the cell's kind refused: the text for the cell's database, the
// location and the ID.
void ReportRefusedCellWrite(const DatabaseCell& c, int32_t id, const char* userText, const char* variableText,
                            const char* systemText) {
  const char* text = c.base == VARID_USER_DB_BASE       ? userText
                     : c.base == VARID_VARIABLE_DB_BASE ? variableText
                                                        : systemText;
  ShowErrorOverlay(1, TranslateText(text), ErrorLocation(), FormatLongReportLine(TranslateText("格納先 %d"), id));
}

// The normal or reserve array and the index a normal-variable ID names.
void SplitNormalId(int32_t id, int32_t& array, int32_t& index) {
  // Array 0 holds the normal variables and the higher ones the reserves. An offset of two strides
  // plus 15 gives array 2, index 15.
  const int32_t d = id - VARID_NORMAL_BASE;
  array = d / VARID_RESERVE_STRIDE;
  index = d % VARID_RESERVE_STRIDE;
}

// The cell of `table[major][minor]`, null when either is past the end.
template <typename Table>
auto CellAt(Table& table, int32_t major, int32_t minor) -> decltype(&table[0][0]) {
  // Only the upper ends are tested, so callers must pass indexes of 0 or more. The pointer given
  // back ends as soon as the table or its inner list is resized.
  if (major >= static_cast<int32_t>(table.size()) || minor >= static_cast<int32_t>(table[major].size())) return nullptr;
  return &table[major][minor];
}

// The party member or map event a character-info ID names.
CharacterRef CharacterOf(int32_t id) {
  // The last digit of the ID is the field, so it is divided away here: an offset of 123 names
  // character 12, and the caller takes field 3. The party range has to lie above the event range
  // for this test to hold.
  const bool party = id >= VARID_PARTY_INFO_BASE;
  return {party ? CharacterRef::Group::kPartyMember : CharacterRef::Group::kMapEvent,
          (id - (party ? VARID_PARTY_INFO_BASE : VARID_EVENT_INFO_BASE)) / 10};
}

}  // namespace

Game_Variables::Game_Variables(bool reset) {
  if (reset) Reset();
}

// Sizes come from the loaded system database and common-event list, so those must be loaded first.
// Map self variables and strings start with no cells and grow when they are written.
void Game_Variables::Reset() {
  mapOverride = -1;
  mapSelf.clear();
  arrays.clear();
  strings.clear();
  commonSelfNumbers.clear();
  commonSelfStrings.clear();
  const size_t commons = static_cast<size_t>(CommonEventCount());
  commonSelfNumbers.assign(commons, std::vector<int32_t>(COMMON_SELF_CELLS, 0));
  commonSelfStrings.assign(commons, std::vector<std::string>(COMMON_SELF_STRINGS));
  arrays.resize(VARIABLE_ARRAY_COUNT);
  // System types 14 to 23 size the normal and the nine reserve arrays.
  if (SystemDatabase.GetTypeCount() > 15) {
    for (int32_t i = 0; i < VARIABLE_ARRAY_COUNT; ++i) {
      int32_t rows = SystemDatabase.GetRecordCount(14 + i);
      // A missing type counts -1 rows, which would turn into a huge size in the cast. Such an
      // array stays empty: its cells read 0 and writes to it are reported.
      if (rows > 0) arrays[i].assign(static_cast<size_t>(rows), 0);
    }
  }
}

// Gives the map for one access and drops the override. With an override of 5, the first call gives
// 5 and the next one asks the hook; a negative override means none is set.
int32_t Game_Variables::TakeMap() {
  int32_t map = mapOverride;
  mapOverride = -1;
  if (map < 0) map = InstalledVariableStoreHooks.currentMapId ? InstalledVariableStoreHooks.currentMapId() : 0;
  return map;
}

int32_t Game_Variables::ReadSystemVariable(int32_t index) {
  return InstalledVariableStoreHooks.readSystemVariable ? InstalledVariableStoreHooks.readSystemVariable(*this, index) : 0;
}
void Game_Variables::WriteSystemVariable(int32_t index, int32_t value) {
  if (InstalledVariableStoreHooks.writeSystemVariable) InstalledVariableStoreHooks.writeSystemVariable(*this, index, value);
}
std::string Game_Variables::ReadSystemString(int32_t index) {
  return InstalledVariableStoreHooks.readSystemString ? InstalledVariableStoreHooks.readSystemString(*this, index) : std::string();
}
void Game_Variables::WriteSystemString(int32_t index, const std::string& text) {
  if (InstalledVariableStoreHooks.writeSystemString) InstalledVariableStoreHooks.writeSystemString(*this, index, text);
}

int32_t Game_Variables::GetNumber(int32_t id, Data_Database* variableDatabase) {
  // The one-shot map override is consumed by every call.
  const int32_t map = TakeMap();
  if (InRange(id, VARID_OLD_COMMON_SELF, VARID_OLD_COMMON_SELF_END)) {
    ReportRefusedOldCommonSelf();
    return 0;
  }
  // A small ID is a plain number that stands for itself, so 42 reads as 42 and negative values
  // pass through too. This lets callers hand over constants and variables alike.
  if (id < VARID_MAP_SELF_BASE) return id;
  if (id <= VARID_MAP_SELF_END) {
    // An ID ending in 00123 names event 12, cell 3. Maps, events and cells that were not written
    // yet have no storage and read 0.
    const int32_t event = (id % 100000) / 10, cell = id % 10;
    if (map < 0 || map >= static_cast<int32_t>(mapSelf.size())) return 0;
    const int32_t* value = CellAt(mapSelf[map], event, cell);
    return value ? *value : 0;
  }
  if (InRange(id, VARID_COMMON_SELF_BASE, VARID_COMMON_SELF_END)) {
    const int32_t common = (id % 1000000) / 100, cell = id % 100;
    // The string cells sit inside the number range of a common event, so their slots in the number
    // table are passed over and read 0 without a report.
    if (cell >= COMMON_SELF_FIRST_STRING && cell < COMMON_SELF_FIRST_STRING + COMMON_SELF_STRINGS) return 0;
    const int32_t* value = CellAt(commonSelfNumbers, common, cell);
    return value ? *value : 0;
  }
  if (InRange(id, VARID_NORMAL_BASE, VARID_NORMAL_END)) {
    int32_t array, index;
    SplitNormalId(id, array, index);
    // A cell past the array's end reads 0 silently; only a write there tells the game's maker that
    // the array is too small.
    const int32_t* value = CellAt(arrays, array, index);
    return value ? *value : 0;
  }
  if (InRange(id, VARID_STRING_BASE, VARID_STRING_END)) {
    ReportAtLocation(FormatLongReportLine(TranslateText("「変数」呼び出し時の呼び出しIDが不適切です => ID %d"), id));
    return -1;
  }
  if (InRange(id, VARID_RANDOM_BASE, VARID_RANDOM_END)) {
    // The remainder by n + 1 includes the upper end: for the sixth ID after the base, n is 6 and a
    // raw value of 20 gives 20 % 7 = 6. The unsigned type keeps large raw values from giving a
    // negative result.
    const uint32_t n = static_cast<uint32_t>(id - VARID_RANDOM_BASE);
    const uint32_t value = InstalledVariableStoreHooks.random ? InstalledVariableStoreHooks.random(0, 0) : 0;
    return static_cast<int32_t>(value % (n + 1));
  }
  if (InRange(id, VARID_SYSTEM_BASE, VARID_SYSTEM_END)) return ReadSystemVariable(id - VARID_SYSTEM_BASE);
  if (InRange(id, VARID_EVENT_INFO_BASE, VARID_PARTY_INFO_END)) {
    const CharacterRef who = CharacterOf(id);
    const int32_t field = id % 10;
    int32_t value = 0;
    // Field 9 is the graphic's name, which is text. Field 0 is asked in its place just to learn
    // whether the character exists.
    const bool exists = InstalledVariableStoreHooks.readCharacterField &&
                        InstalledVariableStoreHooks.readCharacterField(who, field == 9 ? 0 : field, value);
    // A missing character differs by group: -1 for a party member, 0 for a map event.
    if (!exists) return who.group == CharacterRef::Group::kPartyMember ? -1 : 0;
    return field == 9 ? 0 : value;
  }
  if (IsDatabaseId(id)) {
    const DatabaseCell c = ResolveDatabaseCell(id, variableDatabase);
    // Growth comes before the read, so that on older versions the read finds the new row.
    GrowOnOlderRead(c, variableDatabase);
    return c.db->GetNumber(c.type, c.row, c.item);
  }
  return 0;
}

void Game_Variables::SetNumber(int32_t id, int32_t value, Data_Database* variableDatabase) {
  // Taken even when the ID is no map self variable; otherwise the override would stay and apply to
  // some later access.
  const int32_t map = TakeMap();
  if (InRange(id, VARID_MAP_SELF_BASE, VARID_MAP_SELF_END)) {
    const int32_t event = (id % 100000) / 10, cell = id % 10;
    // The map number becomes a vector length below, so the limit bounds how much one write can
    // allocate.
    if (map < 0 || map >= MAP_SELF_MAP_LIMIT) return;
    // Each level grows just far enough. In an empty store, a write to map 4, event 12, cell 3
    // makes 5 maps, 13 events on that map and 4 cells in that event.
    if (static_cast<int32_t>(mapSelf.size()) <= map) mapSelf.resize(static_cast<size_t>(map) + 1);
    auto& events = mapSelf[map];
    if (static_cast<int32_t>(events.size()) <= event) events.resize(static_cast<size_t>(event) + 1);
    auto& cells = events[event];
    if (static_cast<int32_t>(cells.size()) <= cell) cells.resize(static_cast<size_t>(cell) + 1, 0);
    cells[cell] = value;
    return;
  }
  if (InRange(id, VARID_COMMON_SELF_BASE, VARID_COMMON_SELF_END)) {
    const int32_t common = (id % 1000000) / 100, cell = id % 100;
    if (cell >= COMMON_SELF_FIRST_STRING && cell < COMMON_SELF_FIRST_STRING + COMMON_SELF_STRINGS) {
      ShowErrorOverlay(1, TranslateText("整数をコモンセルフの文字列域に代入しようとしました"), ErrorLocation(),
                       std::to_string(id));
      return;
    }
    // A common event outside the table is skipped silently. The number table does not grow here,
    // while the string table does in SetString.
    if (int32_t* cellValue = CellAt(commonSelfNumbers, common, cell)) *cellValue = value;
    return;
  }
  if (InRange(id, VARID_NORMAL_BASE, VARID_NORMAL_END)) {
    int32_t array, index;
    SplitNormalId(id, array, index);
    if (int32_t* cellValue = CellAt(arrays, array, index)) {
      *cellValue = value;
      return;
    }
    // The arrays never grow here: their sizes are the game's settings.
    const std::string message =
        array == 0
            ? FormatLongReportLine(
                  TranslateText(
                      "エラー：以下の変数の保存領域が確保されていません、通常変数のサイズを%d個に増やしてください"),
                  index + 1)
            : FormatLongReportLine(
                  TranslateText(
                      "エラー：以下の変数の保存領域が確保されていません、予備変数%dのサイズを%d個に増やしてください"),
                  array, index + 1);
    ShowErrorOverlay(1, ErrorLocation(), message, std::to_string(id));
    return;
  }
  if (InRange(id, VARID_SYSTEM_BASE, VARID_SYSTEM_END)) {
    // The keyboard-input result is the program's own answer to its text entry
    // (1 while it is open holds back every key input): scripts only read it.
    if (id - VARID_SYSTEM_BASE != SYSVAR_KEYBOARD_INPUT_RESULT) WriteSystemVariable(id - VARID_SYSTEM_BASE, value);
    return;
  }
  if (InRange(id, VARID_EVENT_INFO_BASE, VARID_PARTY_INFO_END)) {
    const CharacterRef who = CharacterOf(id);
    const int32_t field = id % 10;
    // Field 9 holds text and is set through SetString; a number for it is dropped without a
    // report.
    if (field <= 8 && InstalledVariableStoreHooks.writeCharacterField)
      InstalledVariableStoreHooks.writeCharacterField(who, field, value);
    return;
  }
  if (IsDatabaseId(id)) {
    const DatabaseCell c = ResolveDatabaseCell(id, variableDatabase);
    // Rows are added before the cell's kind is tested, so a write refused for its kind still
    // leaves the type grown.
    GrowForWrite(c);
    if (!c.db->SetNumber(c.type, c.row, c.item, value))
      ReportRefusedCellWrite(c, id, "ユーザDBの「変数」を格納すべき場所に「文字列変数」を代入しようとしました",
                             "可変DBの「変数」を格納すべき場所に「文字列変数」を代入しようとしました",
                             "システムDBの「変数」を格納すべき場所に「文字列変数」を代入しようとしました");
    return;
  }
  // Only IDs beyond the variable database are reported. Lower ones that no branch above took,
  // plain numbers among them, are dropped silently.
  if (id >= VARID_VARIABLE_DB_BASE + VARID_DB_SPAN && !IsDatabaseId(id)) {
    ReportAtLocation(
        FormatLongReportLine(TranslateText("格納先 %d 代入値 %d  変数処理:エラー、代入できません"), id, value));
  }
}

// The text counterpart of GetNumber. No text lives in map self variables, so the map override is
// not taken here and those IDs end at the error text.
std::string Game_Variables::GetString(int32_t id, Data_Database* variableDatabase) {
  if (InRange(id, VARID_OLD_COMMON_SELF, VARID_OLD_COMMON_SELF_END)) {
    ReportRefusedOldCommonSelf();
    return kErrorText;
  }
  if (id < VARID_MAP_SELF_BASE) return kErrorText;
  if (InRange(id, VARID_COMMON_SELF_BASE, VARID_COMMON_SELF_END)) {
    const int32_t common = (id % 1000000) / 100, cell = id % 100;
    // The number cells of a common event give the error text, while a string cell without storage
    // gives an empty string.
    if (cell < COMMON_SELF_FIRST_STRING || cell >= COMMON_SELF_FIRST_STRING + COMMON_SELF_STRINGS) return kErrorText;
    const int32_t slot = cell - COMMON_SELF_FIRST_STRING;
    const std::string* value = CellAt(commonSelfStrings, common, slot);
    return value ? *value : std::string();
  }
  if (InRange(id, VARID_STRING_BASE, VARID_STRING_END)) {
    const size_t index = static_cast<size_t>(id - VARID_STRING_BASE);
    return index < strings.size() ? strings[index] : std::string();
  }
  // The last five digits are the index of the system string.
  if (InRange(id, VARID_SYSTEM_STRING_BASE, VARID_SYSTEM_STRING_END)) return ReadSystemString(id % 100000);
  if (IsDatabaseId(id)) {
    const DatabaseCell c = ResolveDatabaseCell(id, variableDatabase);
    GrowOnOlderRead(c, variableDatabase);
    return c.db->GetString(c.type, c.row, c.item);
  }
  // Field 9 is a character's only text. The other fields, and a character the hook does not find,
  // give the error text.
  if (InRange(id, VARID_EVENT_INFO_BASE, VARID_PARTY_INFO_END) && id % 10 == 9) {
    const CharacterRef who = CharacterOf(id);
    std::string name;
    if (InstalledVariableStoreHooks.readCharacterGraphic && InstalledVariableStoreHooks.readCharacterGraphic(who, name))
      return name;
    return kErrorText;
  }
  return kErrorText;
}

// Finds text in the store's own lists without copying it. Null means the ID is of another kind; an
// unset string gives a shared empty one instead. The pointer holds only until the lists are
// changed, for example by SetString, Reset or ReadSave.
const std::string* Game_Variables::StoredString(int32_t id) {
  static const std::string kUnsetText;
  if (InRange(id, VARID_COMMON_SELF_BASE, VARID_COMMON_SELF_END)) {
    const int32_t common = (id % 1000000) / 100, cell = id % 100;
    if (cell < COMMON_SELF_FIRST_STRING || cell >= COMMON_SELF_FIRST_STRING + COMMON_SELF_STRINGS) return nullptr;
    const std::string* value = CellAt(commonSelfStrings, common, cell - COMMON_SELF_FIRST_STRING);
    return value ? value : &kUnsetText;
  }
  if (InRange(id, VARID_STRING_BASE, VARID_STRING_END)) {
    const size_t index = static_cast<size_t>(id - VARID_STRING_BASE);
    return index < strings.size() ? &strings[index] : &kUnsetText;
  }
  return nullptr;
}

// Offers a view of the text where it lies, and false when there is none to show, so that the
// caller must read another way. The view ends when its owner changes the text.
bool Game_Variables::StoredText(int32_t id, std::string_view& text) {
  if (const std::string* kept = StoredString(id)) {
    text = *kept;
    return true;
  }
  if (InRange(id, VARID_SYSTEM_STRING_BASE, VARID_SYSTEM_STRING_END)) {
    const auto stored = InstalledVariableStoreHooks.storedSystemString;
    // Without the hook the answer is false and the caller's view stays as it was.
    const std::string* kept = stored ? stored(*this, id % 100000) : nullptr;
    if (kept) text = *kept;
    return kept != nullptr;
  }
  if (!IsDatabaseId(id)) return false;
  // No override can be given here, so a variable-database ID means the global one, and older
  // versions do not grow it as GetString does.
  const DatabaseCell c = ResolveDatabaseCell(id, nullptr);
  return c.db->StoredString(c.type, c.row, c.item, text);
}

void Game_Variables::SetString(int32_t id, const std::string& text, Data_Database* variableDatabase) {
  // Text writes have no use for a map, but the override is still dropped so that it cannot reach a
  // later number access.
  mapOverride = -1;
  if (InRange(id, VARID_OLD_COMMON_SELF, VARID_OLD_COMMON_SELF_END)) {
    ReportAtLocation(TranslateText("格納先IDが1500000～1600000[旧ｺﾓﾝｲﾍﾞﾝﾄｾﾙﾌ変数指定]です､格納できません"));
    return;
  }
  if (InRange(id, VARID_COMMON_SELF_BASE, VARID_COMMON_SELF_END)) {
    const int32_t common = (id % 1000000) / 100, cell = id % 100;
    if (cell < COMMON_SELF_FIRST_STRING || cell >= COMMON_SELF_FIRST_STRING + COMMON_SELF_STRINGS) {
      ShowErrorOverlay(1, TranslateText("文字列をコモンセルフの整数域に代入しようとしました"), ErrorLocation(),
                       FormatLongReportLine(TranslateText("格納先 %d"), id));
      return;
    }
    const int32_t slot = cell - COMMON_SELF_FIRST_STRING;
    // Grows for a common event beyond the table, and the same is done for its slot below, so a
    // text write to a valid string cell is kept.
    if (static_cast<int32_t>(commonSelfStrings.size()) <= common) commonSelfStrings.resize(static_cast<size_t>(common) + 1);
    auto& list = commonSelfStrings[common];
    if (static_cast<int32_t>(list.size()) <= slot) list.resize(static_cast<size_t>(slot) + 1);
    list[slot] = text;
    return;
  }
  if (InRange(id, VARID_STRING_BASE, VARID_STRING_END)) {
    const size_t index = static_cast<size_t>(id - VARID_STRING_BASE);
    // The gap is filled with empty strings: writing index 9 while 4 exist makes 10. Growing may
    // move the strings, which ends pointers taken from StoredString.
    if (strings.size() <= index) strings.resize(index + 1);
    strings[index] = text;
    return;
  }
  if (InRange(id, VARID_SYSTEM_STRING_BASE, VARID_SYSTEM_STRING_END)) {
    WriteSystemString(id % 100000, text);
    return;
  }
  if (IsDatabaseId(id)) {
    const DatabaseCell c = ResolveDatabaseCell(id, variableDatabase);
    GrowForWrite(c);
    if (!c.db->SetString(c.type, c.row, c.item, text))
      ReportRefusedCellWrite(c, id, "ユーザDBの「変数」を格納すべき場所に「文字列」を代入しようとしました",
                             "可変DBの「変数」を格納すべき場所に「文字列」を代入しようとしました",
                             "システムDBの「変数」を格納すべき場所に「文字列」を代入しようとしました");
    return;
  }
  if (InRange(id, VARID_EVENT_INFO_BASE, VARID_PARTY_INFO_END)) {
    // Text for a field other than 9 is dropped without a report.
    if (id % 10 == 9) {
      if (InstalledVariableStoreHooks.writeCharacterGraphic)
        InstalledVariableStoreHooks.writeCharacterGraphic(CharacterOf(id), text);
      // The sprites load their images anew, whatever they loaded before.
      GameSystem.mapView.spriteReload = true;
    }
    return;
  }
  // What remains holds no text: plain numbers, map self variables and normal variables end here
  // and are reported.
  ReportAtLocation(FormatLongReportLine(
      TranslateText("格納先 %d 代入値「%s」  文字列操作：「文字列」を格納すべき場所に「変数」を代入しようとしました"),
      id, text.c_str()));
}

// Tells from the ID whether a variable holds a number. The checks pick out the text ranges, and
// whatever is left, plain numbers included, counts as a number.
bool IsNumberVariable(int32_t id) {
  if (InRange(id, VARID_THIS_COMMON_SELF + COMMON_SELF_FIRST_STRING, VARID_THIS_COMMON_SELF + 9)) return false;
  if (InRange(id, VARID_STRING_BASE, VARID_STRING_END)) return false;
  // An ID ending in 07 is a string cell of its common event, one ending in 12 a number.
  if (InRange(id, VARID_COMMON_SELF_BASE, VARID_COMMON_SELF_END) && id % 100 >= 5 && id % 100 <= 9) return false;
  if (InRange(id, VARID_EVENT_INFO_BASE, VARID_THIS_EVENT_INFO + 9999) && id % 10 == 9) return false;
  if (InRange(id, VARID_SYSTEM_STRING_BASE, VARID_SYSTEM_STRING_END)) return false;
  if (IsDatabaseId(id)) {
    const DatabaseCell c = ResolveDatabaseCell(id, nullptr);
    // A database ID does not show its kind, so the item's definition decides: kind 1 is a number
    // and other kinds are not.
    return c.db->GetItemKind(c.type, c.item) == 1;
  }
  return true;
}

// Gives direct access to a stored integer, past the checks and hooks of GetNumber and SetNumber.
// Null means the ID has no such cell and must go the usual way. Nothing is grown or reported, and
// the pointer must not be kept over a reset, a load or a resize.
int32_t* Game_Variables::GetCellPointer(int32_t id, int32_t commonEvent) {
  if (InRange(id, VARID_NORMAL_BASE, VARID_NORMAL_END)) {
    int32_t array, index;
    SplitNormalId(id, array, index);
    return CellAt(arrays, array, index);
  }
  // A cell of -1 marks that neither form of common self ID matched. The short form names no common
  // event itself, so the caller's `commonEvent` fills it in.
  int32_t common = -1, cell = -1;
  if (InRange(id, VARID_THIS_COMMON_SELF, VARID_THIS_COMMON_SELF + 99)) {
    common = commonEvent;
    cell = id - VARID_THIS_COMMON_SELF;
  } else if (InRange(id, VARID_COMMON_SELF_BASE, VARID_COMMON_SELF_END)) {
    common = (id % 1000000) / 100;
    cell = id % 100;
  }
  if (cell >= 0) {
    // CellAt tests only upper ends, so a negative `commonEvent` has to be stopped here.
    if (common < 0 || (cell >= COMMON_SELF_FIRST_STRING && cell < COMMON_SELF_FIRST_STRING + COMMON_SELF_STRINGS))
      return nullptr;
    return CellAt(commonSelfNumbers, common, cell);
  }
  if (IsDatabaseId(id)) {
    const DatabaseCell c = ResolveDatabaseCell(id, nullptr);
    return c.db->GetNumberCell(c.type, c.row, c.item);
  }
  return nullptr;
}

// Writes each list with its own count in front, since lists may differ in length. Order and count
// widths must match ReadSave exactly: seed, map self variables, arrays, strings, common self
// numbers, common self strings.
void Game_Variables::WriteSave(SaveDataBuffer& b) {
  // The first argument of the random hook picks the action: 0 draws a value, 1 gives the seed and
  // 2 sets it.
  const uint32_t seed = InstalledVariableStoreHooks.random ? InstalledVariableStoreHooks.random(1, 0) : 0;
  b.WriteInt32(static_cast<int32_t>(seed));

  b.WriteInt32(static_cast<int32_t>(mapSelf.size()));
  for (const auto& events : mapSelf) {
    b.WriteInt32(static_cast<int32_t>(events.size()));
    for (const auto& cells : events) {
      // The count is one byte; cells per event never exceed 10.
      const size_t n = std::min<size_t>(cells.size(), 255);
      b.WriteByte(static_cast<uint8_t>(n));
      for (size_t i = 0; i < n; ++i) b.WriteInt32(cells[i]);
    }
  }

  b.WriteInt32(static_cast<int32_t>(arrays.size()));
  for (const auto& array : arrays) {
    b.WriteInt32(static_cast<int32_t>(array.size()));
    b.WriteInt32s(array.data(), array.size());
  }

  // The save form limits a string; the written copy is cut, the variable
  // itself keeps its whole text.
  auto writeText = [&b](const std::string& s) {
    if (s.size() > SAVE_STRING_LIMIT) b.WriteString(CutTextAtBoundary(s, SAVE_STRING_LIMIT));
    else b.WriteString(s);
  };
  b.WriteInt32(static_cast<int32_t>(strings.size()));
  for (const auto& s : strings) writeText(s);

  b.WriteInt32(static_cast<int32_t>(commonSelfNumbers.size()));
  for (const auto& cells : commonSelfNumbers) {
    // The count byte and the loop share this limit, so the cells written agree with the count even
    // for a longer list.
    const size_t n = std::min<size_t>(cells.size(), 255);
    b.WriteByte(static_cast<uint8_t>(n));
    for (size_t i = 0; i < n; ++i) b.WriteInt32(cells[i]);
  }

  b.WriteInt32(static_cast<int32_t>(commonSelfStrings.size()));
  for (const auto& list : commonSelfStrings) {
    const size_t n = std::min<size_t>(list.size(), 255);
    b.WriteByte(static_cast<uint8_t>(n));
    for (size_t i = 0; i < n; ++i) writeText(list[i]);
  }
}

namespace {

// A count of elements that each take at least `minBytes` must fit in what
// remains; otherwise the section is short and the overrun flag is set.
bool CountFits(SaveDataBuffer& b, int32_t count, int64_t minBytes) {
  // The product is made in 64 bits: a count of 2000000000 with 4 bytes each is 8000000000, which
  // would overflow an int32.
  return b.Fits(static_cast<int64_t>(count) * minBytes);
}

// Where a save's string counts are int16 (older files) or int32.
int64_t MinStringBytes(const SaveDataBuffer& b) { return b.loadedVersion < 111 ? 2 : 4; }

// The random source's seed, which the game's random source takes only when the
// save is loaded into the running game.
bool ReadRandomSeed(SaveDataBuffer& b, bool live) {
  int32_t seed;
  if (!b.ReadInt32(seed)) return false;
  // The seed is read from the buffer in either case, so the next section starts at the right
  // place; only a live load passes it on.
  if (live && InstalledVariableStoreHooks.random) InstalledVariableStoreHooks.random(2, static_cast<uint32_t>(seed));
  return true;
}

// A one-byte count of int32 cells, then the cells.
bool ReadCellList(SaveDataBuffer& b, std::vector<int32_t>& cells) {
  uint8_t n;
  // The count is checked against the remaining bytes before the resize, so a damaged count fails
  // the load instead of allocating for it. The other sections keep the same order.
  if (!b.ReadByte(n) || !CountFits(b, n, 4)) return false;
  cells.resize(n);
  for (auto& v : cells)
    if (!b.ReadInt32(v)) return false;
  return true;
}

// [map][event][cell]: the saved lists replace the store's.
bool ReadMapSelfVariables(SaveDataBuffer& b, std::vector<std::vector<std::vector<int32_t>>>& mapSelf) {
  int32_t mapCount;
  if (!b.ReadInt32(mapCount)) return false;
  if (mapCount < 0) return false;
  // Each map takes at least its 4-byte event count and each event at least its one-byte cell
  // count, hence 4 here and 1 below.
  if (!CountFits(b, mapCount, 4)) return false;
  mapSelf.resize(static_cast<size_t>(mapCount));
  for (auto& events : mapSelf) {
    int32_t eventCount;
    if (!b.ReadInt32(eventCount)) return false;
    if (eventCount < 0) return false;
    if (!CountFits(b, eventCount, 1)) return false;
    events.resize(static_cast<size_t>(eventCount));
    for (auto& cells : events)
      if (!ReadCellList(b, cells)) return false;
  }
  return true;
}

// [array][index]: an array keeps its length when the save holds fewer
// values, and the rest become 0.
bool ReadVariableArrays(SaveDataBuffer& b, std::vector<std::vector<int32_t>>& arrays) {
  int32_t arrayCount;
  if (!b.ReadInt32(arrayCount)) return false;
  if (arrayCount < 0 || arrayCount > 9999) return false;
  arrays.resize(static_cast<size_t>(arrayCount));
  for (auto& array : arrays) {
    int32_t n;
    if (!b.ReadInt32(n)) return false;
    if (n < 0) return false;
    if (!CountFits(b, n, 4)) return false;
    // With 60 saved values, an array of 50 grows to 60. An array of 100 keeps its length, and the
    // fill below sets 60 to 99 to 0.
    if (array.size() < static_cast<size_t>(n)) array.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
      if (!b.ReadInt32(array[i])) return false;
    std::fill(array.begin() + n, array.end(), 0);
  }
  return true;
}

// String variables: the list keeps its length when the save holds fewer, and
// the rest become empty.
bool ReadStringVariables(SaveDataBuffer& b, std::vector<std::string>& strings) {
  int32_t stringCount;
  if (!b.ReadInt32(stringCount)) return false;
  if (stringCount < 0) return false;
  if (!CountFits(b, stringCount, MinStringBytes(b))) return false;
  if (strings.size() < static_cast<size_t>(stringCount)) strings.resize(static_cast<size_t>(stringCount));
  for (int32_t i = 0; i < stringCount; ++i)
    if (!b.ReadString(strings[i], SaveTextKind::TokenText)) return false;
  // Without this, strings beyond the saved count would keep their text from before the load.
  for (size_t i = static_cast<size_t>(stringCount); i < strings.size(); ++i) strings[i].clear();
  return true;
}

// The count of common events a list of common self variables covers: at
// most 10000, each at least its one-byte cell count.
bool ReadCommonCount(SaveDataBuffer& b, int32_t& k) {
  // The number and string tables each store this count, and it is read separately for each of
  // them.
  if (!b.ReadInt32(k)) return false;
  if (k < 0 || k > 10000) return false;
  return CountFits(b, k, 1);
}

// [common][cell]: the list covers the saved common events and every one the
// game has; common events the save does not cover start fresh.
bool ReadCommonSelfNumbers(SaveDataBuffer& b, std::vector<std::vector<int32_t>>& numbers, int32_t commons) {
  int32_t k;
  if (!ReadCommonCount(b, k)) return false;
  // With 40 saved common events and 50 in the game there are 50 lists, and 40 to 49 start at 0.
  // With 60 saved and 50 in the game, all 60 are kept.
  numbers.resize(static_cast<size_t>(std::max(k, commons)));
  // Assigned, not just resized: these lists may still hold values from before the load.
  for (size_t i = static_cast<size_t>(k); i < numbers.size(); ++i) numbers[i].assign(COMMON_SELF_CELLS, 0);
  for (int32_t i = 0; i < k; ++i)
    if (!ReadCellList(b, numbers[i])) return false;
  return true;
}

// [common][cell - 5]: as the numbers, with a one-byte count of texts each.
bool ReadCommonSelfStrings(SaveDataBuffer& b, std::vector<std::vector<std::string>>& strings, int32_t commons) {
  int32_t k;
  if (!ReadCommonCount(b, k)) return false;
  strings.resize(static_cast<size_t>(std::max(k, commons)));
  for (size_t i = static_cast<size_t>(k); i < strings.size(); ++i)
    strings[i].assign(COMMON_SELF_STRINGS, std::string());
  for (int32_t i = 0; i < k; ++i) {
    uint8_t n;
    if (!b.ReadByte(n) || !CountFits(b, n, MinStringBytes(b))) return false;
    auto& list = strings[i];
    // The list takes the saved length, even if that is below COMMON_SELF_STRINGS. Slots past its
    // end read empty until SetString grows it.
    list.resize(n);
    for (auto& s : list)
      if (!b.ReadString(s, SaveTextKind::TokenText)) return false;
  }
  return true;
}

}  // namespace

bool Game_Variables::ReadSave(SaveDataBuffer& b, bool live) {
  // Evaluation runs left to right and stops at the first failure, which keeps the sections in file
  // order. The sections fill the store directly, so after false it holds a mix of old and loaded
  // values.
  if (!ReadRandomSeed(b, live) || !ReadMapSelfVariables(b, mapSelf) || !ReadVariableArrays(b, arrays) ||
      !ReadStringVariables(b, strings))
    return false;
  // The count is the running game's, so its common-event list must be loaded before the save is
  // read.
  const int32_t commons = CommonEventCount();
  return ReadCommonSelfNumbers(b, commonSelfNumbers, commons) && ReadCommonSelfStrings(b, commonSelfStrings, commons);
}

// Goes through GetNumber, so this read also uses up a pending map override.
int32_t ReadVariableNumber(int32_t id) { return GameVariables.GetNumber(id); }
