// Cells, names and row edits of a database. Access errors are never fatal:
// they are reported with the location of the running script, set the miss
// flag and give a neutral value.
#include <algorithm>
#include <cstdio>

#include "gamedata/database.h"
#include "messages/messages.h"
#include "gamedata/error_report.h"

// All three are constructed with the variable kind, the default of the struct; ResetDatabases
// gives the system and user databases theirs.
Data_Database SystemDatabase;
Data_Database UserDatabase;
Data_Database VariableDatabase;
int32_t DatabaseFormatByte = DB_FORMAT_C1;
int8_t SavedDatabaseKeyByte = 0;
int32_t DatabaseMissCount = 0;
std::vector<VariableDatabaseTypeLayout> VariableDatabaseLayout;

namespace {

const char* kErrorText = "<<ERROR>>";

}  // namespace

const char* Data_Database::KindName() const {
  switch (kind) {
    case DB_KIND_USER:
      return TranslateText("ユーザDB");
    case DB_KIND_VARIABLE:
      return TranslateText("可変DB");
    case DB_KIND_SYSTEM:
      return TranslateText("システムDB");
    default:
      return "Error DB";
  }
}

// Counts items by code range, not by the highest slot: codes 1000, 2000, 1001 give two numbers and
// one string. An item with code 0 counts in neither list.
int32_t Data_DatabaseType::NumberCount() const {
  int32_t n = 0;
  for (int32_t c : itemCodes) n += (c >= 1000 && c <= 1999);
  return n;
}

int32_t Data_DatabaseType::StringCount() const {
  int32_t n = 0;
  for (int32_t c : itemCodes) n += (c >= 2000 && c <= 2999);
  return n;
}

int32_t Data_Database::GetRecordCount(int32_t t) const {
  if (!TypeIndexOk(t)) return -1;
  return static_cast<int32_t>(types[t].rows.size());
}

int32_t Data_Database::GetItemCount(int32_t t) const {
  if (!TypeIndexOk(t)) return 0;
  return static_cast<int32_t>(types[t].itemCodes.size());
}

// The thousands of the code are the kind: 1003 gives 1 (number), 2000 gives 2 (string), and an
// item without a kind gives 0. Unknown types and items give -1, which matches no kind.
int32_t Data_Database::GetItemKind(int32_t t, int32_t i) const {
  if (!TypeIndexOk(t) || i < 0 || i >= static_cast<int32_t>(types[t].itemCodes.size())) return -1;
  return types[t].itemCodes[i] / 1000;
}

// Finds the cell without any report. The pointer leads into the row itself, so writing through it
// changes the database, and it must not be kept across a row edit.
int32_t* Data_Database::GetNumberCell(int32_t t, int32_t r, int32_t i) {
  if (!TypeIndexOk(t) || r < 0 || i < 0) return nullptr;
  Data_DatabaseType& type = types[t];
  if (r >= static_cast<int32_t>(type.rows.size()) || i >= static_cast<int32_t>(type.itemCodes.size())) return nullptr;
  int32_t code = type.itemCodes[i];
  if (code / 1000 != 1) return nullptr;
  auto& numbers = type.rows[r].numbers;
  size_t slot = static_cast<size_t>(code % 1000);
  // A row can hold fewer cells than its type has number items, so the slot is checked against the
  // row as well.
  return slot < numbers.size() ? &numbers[slot] : nullptr;
}

// 0: the cell exists; 1: reported (neutral 0 / "<<ERROR>>"); 2: row out of range
// (default value path, reported only outside the variable database).
int Data_Database::CheckAccess(int32_t t, int32_t r, int32_t i, bool silentRow) {
  // Tested before the type number, since an empty variable database would otherwise report every
  // access as an unknown type.
  if (kind == DB_KIND_VARIABLE && types.empty()) {
    ReportAtLocation(
        TranslateText("【DBアクセスエラー】 対象のセーブデータ内に可変DBが存在しません！"),
        TranslateText("※Tips:「セーブデータへの書き込み」機能で無から作成したセーブデータには可変DBが保存されません"));
    DatabaseMissCount = 1;
    return 1;
  }
  if (!TypeIndexOk(t)) {
    ReportAtLocation(
        FormatReportLine(TranslateText("【%s】エラー：存在しないタイプ番号 %d を読みに行っています"), KindName(), t));
    DatabaseMissCount = 1;
    return 1;
  }
  const Data_DatabaseType& type = types[t];
  if (r < 0 || r >= static_cast<int32_t>(type.rows.size())) {
    // Reads pass silentRow as true and writes pass false, so a missing row of the variable
    // database is reported only when something is written to it.
    if (!(silentRow && kind == DB_KIND_VARIABLE)) {
      ReportAtLocation(FormatReportLine(
          TranslateText("【%s】エラー：タイプ %d に存在しないデータ番号 %d を読みに行っています"), KindName(), t, r));
      DatabaseMissCount = 1;
    }
    // Returned before the item number is checked, so a caller that gets 2 must still check i
    // itself.
    return 2;
  }
  if (i < 0 || i >= static_cast<int32_t>(type.itemCodes.size())) {
    ReportAtLocation(TranslateText("エラー：存在しない内容番号を読みに行っています"),
                     FormatReportLine(TranslateText("【%s】タイプ %d データ番号%d 項目%d(Max%d種)"), KindName(), t, r,
                                      i, static_cast<int32_t>(type.itemCodes.size())));
    DatabaseMissCount = 1;
    return 1;
  }
  return 0;
}

int32_t Data_Database::GetNumber(int32_t t, int32_t r, int32_t i) {
  int check = CheckAccess(t, r, i, true);
  if (check == 1) return 0;
  if (check == 2) {
    // A row that does not exist reads as the item's default.
    if (t < static_cast<int32_t>(definitions.size()) && i >= 0 &&
        i < static_cast<int32_t>(definitions[t].itemDefaults.size()))
      return definitions[t].itemDefaults[i];
    return 0;
  }
  // Only the indexes are known to be good here. A string item gives a null cell and reads as 0
  // without a report.
  int32_t* cell = GetNumberCell(t, r, i);
  return cell ? *cell : 0;
}

// The copy is filled only when a stored text is found; on every other path it keeps what it held.
std::string Data_Database::GetString(int32_t t, int32_t r, int32_t i, std::string* copy) {
  int check = CheckAccess(t, r, i, true);
  if (check == 1) return kErrorText;
  if (check == 2) {
    // GetItemKind answers -1 for a bad item number, so only a real string item of a missing row
    // reads as empty; anything else gives the error text.
    if (kind == DB_KIND_VARIABLE && GetItemKind(t, i) == 2) return std::string();
    return kErrorText;
  }
  const Data_DatabaseType& type = types[t];
  int32_t code = type.itemCodes[i];
  if (code / 1000 != 2) return kErrorText;
  const auto& strings = type.rows[r].strings;
  size_t slot = static_cast<size_t>(code % 1000);
  if (slot >= strings.size()) return kErrorText;
  std::string text(strings[slot]);
  if (copy) *copy = text;
  return text;
}

// Repeats the checks of GetString by hand, because CheckAccess would report a miss and set
// DatabaseMissCount.
bool Data_Database::StoredString(int32_t t, int32_t r, int32_t i, std::string_view& text) const {
  if (!TypeIndexOk(t) || r < 0 || i < 0) return false;
  const Data_DatabaseType& type = types[t];
  if (r >= static_cast<int32_t>(type.rows.size()) || i >= static_cast<int32_t>(type.itemCodes.size())) return false;
  const int32_t code = type.itemCodes[i];
  const size_t slot = static_cast<size_t>(code % 1000);
  if (code / 1000 != 2 || slot >= type.rows[r].strings.size()) return false;
  text = type.rows[r].strings[slot];
  return true;
}

bool Data_Database::SetNumber(int32_t t, int32_t r, int32_t i, int32_t value) {
  // Index errors are reported like reads and store nothing; only a cell of the
  // wrong kind answers false, which callers report as such.
  if (CheckAccess(t, r, i, false) != 0) return true;
  Data_DatabaseType& type = types[t];
  int32_t code = type.itemCodes[i];
  if (code / 1000 != 1) return false;
  auto& numbers = type.rows[r].numbers;
  size_t slot = static_cast<size_t>(code % 1000);
  // A row shorter than its type grows on the first write: storing slot 3 in a row of two numbers
  // makes four, with slot 2 set to 0.
  if (slot >= numbers.size()) numbers.resize(slot + 1, 0);
  numbers[slot] = value;
  return true;
}

bool Data_Database::SetString(int32_t t, int32_t r, int32_t i, const std::string& text) {
  if (CheckAccess(t, r, i, false) != 0) return true;
  Data_DatabaseType& type = types[t];
  int32_t code = type.itemCodes[i];
  if (code / 1000 != 2) return false;
  auto& strings = type.rows[r].strings;
  size_t slot = static_cast<size_t>(code % 1000);
  if (slot >= strings.size()) strings.resize(slot + 1);
  strings[slot] = text;
  return true;
}

std::string Data_Database::GetTypeName(int32_t t) const {
  if (t >= 0 && t < static_cast<int32_t>(definitions.size())) return definitions[t].typeName;
  return TranslateText("×NoData");
}

std::string Data_Database::GetItemName(int32_t t, int32_t i) const {
  if (t >= 0 && t < static_cast<int32_t>(definitions.size()) && i >= 0 &&
      i < static_cast<int32_t>(definitions[t].itemNames.size()))
    return definitions[t].itemNames[i];
  return TranslateText("×NoData");
}

// The type's naming mode picks the source: 0 its own names, 1 the row's first string, 2 a lower
// type, 10000 to 39999 a type of a linked database. The row must have an entry in this type's
// dataNames whatever the mode, even when the name comes from elsewhere.
std::string Data_Database::GetRecordName(int32_t t, int32_t r, int32_t depth) const {
  // Types in different databases can forward to each other in a circle; the depth, raised by one
  // at each forwarding, ends that.
  if (depth > DB_NAME_DEPTH_LIMIT) return TranslateText("×LoopError");
  if (t < 0 || r < 0 || t >= static_cast<int32_t>(definitions.size()) ||
      r >= static_cast<int32_t>(definitions[t].dataNames.size()))
    return TranslateText("×NoData");
  int32_t mode = t < static_cast<int32_t>(types.size()) ? types[t].namingMode : 0;
  if (mode == 0) return definitions[t].dataNames[r];
  if (mode == 1) {
    // The first string of the row; a name slot without a row is empty.
    if (t >= static_cast<int32_t>(types.size()) || r >= static_cast<int32_t>(types[t].rows.size())) return std::string();
    const auto& strings = types[t].rows[r].strings;
    return strings.empty() ? std::string() : std::string(strings[0]);
  }
  if (mode == 2) {
    // Walks down to the nearest lower type that does not use mode 2 itself. With types 4 and 5 in
    // mode 2 and type 3 in mode 0, type 5 takes its names from type 3. If no such type exists, the
    // target becomes -1 and is refused below.
    int32_t s = 1;
    while (t - s >= 0 && t - s < static_cast<int32_t>(types.size()) && types[t - s].namingMode == 2) ++s;
    int32_t target = t - s;
    if (target < 0 || r >= static_cast<int32_t>(definitions[target].dataNames.size())) return TranslateText("×NoData");
    return GetRecordName(target, r, depth + 1);
  }
  if (mode >= 10000 && mode <= 39999) {
    // The ten-thousands choose the link and the rest the type: 20007 gives links[1], the user
    // database, and type 7. The range test above keeps the index within 0 to 2.
    const Data_Database* db = links[mode / 10000 - 1];
    if (!db) return std::string();
    int32_t target = mode % 10000;
    // A target type with the same mode would forward to the same place again, so it is refused at
    // once instead of running to the depth limit.
    if (target >= static_cast<int32_t>(db->definitions.size()) ||
        r >= static_cast<int32_t>(db->definitions[target].dataNames.size()) ||
        (target < static_cast<int32_t>(db->types.size()) && db->types[target].namingMode == mode))
      return TranslateText("×NoData");
    return db->GetRecordName(target, r, depth + 1);
  }
  return std::string();
}

namespace {

// Gives an appended or inserted row the shape of its type and the defaults of
// its number items.
void ShapeNewRow(Data_Database& db, int32_t t, int32_t r) {
  Data_DatabaseType& type = db.types[t];
  Data_DatabaseRecord& row = type.rows[r];
  // A default-constructed row already holds one empty string, so both lists are assigned outright;
  // a type without string items then gets none.
  row.numbers.assign(static_cast<size_t>(type.NumberCount()), 0);
  row.strings.assign(static_cast<size_t>(type.StringCount()), std::string());
  const std::vector<int32_t>* defaults =
      t < static_cast<int32_t>(db.definitions.size()) ? &db.definitions[t].itemDefaults : nullptr;
  for (int32_t i = 0; i < static_cast<int32_t>(type.itemCodes.size()); ++i) {
    int32_t code = type.itemCodes[i];
    if (code / 1000 != 1) continue;
    size_t slot = static_cast<size_t>(code % 1000);
    if (slot >= row.numbers.size()) row.numbers.resize(slot + 1, 0);
    // Defaults are listed by item, not by slot. With codes 2000, 1000 and defaults 0, 7, number
    // slot 0 gets 7.
    row.numbers[slot] = defaults && i < static_cast<int32_t>(defaults->size()) ? (*defaults)[i] : 0;
  }
}

}  // namespace

// Clears an existing row and puts the number defaults back. A row past the end is left alone
// without a report, unlike a negative one.
void Data_Database::InitRecord(int32_t t, int32_t r) {
  bool ok = true;
  if (!TypeIndexOk(t)) {
    ReportAtLocation(FormatReportLine(TranslateText("DB初期化:初期化しようとしたタイプ番号%dがありません"), t));
    ok = false;
  }
  if (r < 0) {
    ReportAtLocation(FormatReportLine(TranslateText("DB初期化:初期化しようとしたデータ番号 %d はマイナスです"), r));
    ok = false;
  }
  // The flag has to be tested first, because types[t] does not exist for a bad type number.
  if (!ok || r >= static_cast<int32_t>(types[t].rows.size())) return;
  Data_DatabaseRecord& row = types[t].rows[r];
  // Everything is cleared before the defaults go in, so number items beyond the end of the
  // defaults list end up as 0.
  std::fill(row.numbers.begin(), row.numbers.end(), 0);
  row.strings.assign(row.strings.size(), std::string());
  if (t < static_cast<int32_t>(definitions.size())) {
    const auto& defaults = definitions[t].itemDefaults;
    for (int32_t i = 0; i < static_cast<int32_t>(defaults.size()) && i < GetItemCount(t); ++i)
      if (GetItemKind(t, i) == 1) SetNumber(t, r, i, defaults[i]);
  }
}

bool Data_Database::InsertRecords(int32_t t, int32_t p, int32_t n) {
  if (!TypeIndexOk(t) || p < 0 || n < 0) return false;
  // Counted after the growth to the position, so a script's far position cannot make millions of rows first.
  const int64_t count = static_cast<int64_t>(types[t].rows.size());
  // The sum is made in 64 bits, so a huge position plus a count cannot wrap round below the limit.
  // With 5 rows, inserting 2 at position 8 counts as 10: rows 5 to 7 fill the gap, then the two
  // new ones follow.
  if (std::max<int64_t>(count, p) + n > DB_ROW_LIMIT) return false;
  if (count <= p) ResizeType(t, p);
  types[t].rows.insert_default(static_cast<size_t>(p), static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) ShapeNewRow(*this, t, p + k);
  return true;
}

bool Data_Database::RemoveRecords(int32_t t, int32_t p, int32_t n) {
  // Zero rows to remove is accepted, provided the position is an existing row. With 10 rows,
  // removing 5 from position 8 takes the last two.
  if (!TypeIndexOk(t) || p < 0 || n < 0) return false;
  const int32_t count = static_cast<int32_t>(types[t].rows.size());
  if (p >= count) return false;
  // A range running past the last row removes up to the last row.
  int32_t removed = std::min(n, count - p);
  types[t].rows.erase(static_cast<size_t>(p), static_cast<size_t>(removed));
  return true;
}

// The source must exist before any growth, so a row that the growth itself would create cannot be
// copied. Only the cells are copied, not the row's entry in dataNames.
bool Data_Database::CopyRecord(int32_t t, int32_t d, int32_t s) {
  if (!TypeIndexOk(t) || d < 0 || d > DB_ROW_LIMIT - 1 || s < 0 ||
      s >= static_cast<int32_t>(types[t].rows.size()))
    return false;
  // Growth comes before the row references are taken, and gives the rows between the old end and
  // the destination their defaults.
  if (static_cast<int32_t>(types[t].rows.size()) <= d) ResizeType(t, d + 1);
  if (d != s) types[t].rows[d] = types[t].rows[s];
  return true;
}

// Sets the number of rows and brings every row to the type's shape. It does not apply DB_ROW_LIMIT
// itself; InsertRecords and CopyRecord check that before calling.
void Data_Database::ResizeType(int32_t t, int32_t n) {
  if (!TypeIndexOk(t)) {
    ReportAtLocation(
        FormatReportLine(TranslateText("このDBにタイプ%dは存在しません、対象DBを間違えていないかご確認下さい"), t));
    return;
  }
  if (n < 0) n = 0;
  Data_DatabaseType& type = types[t];
  Data_DatabaseTypeDef* def = t < static_cast<int32_t>(definitions.size()) ? &definitions[t] : nullptr;
  const int32_t old = static_cast<int32_t>(type.rows.size());
  if (old < n) {
    type.rows.resize(static_cast<size_t>(n));
    if (def) def->dataNames.resize(def->dataNames.size() + static_cast<size_t>(n - old));
  } else {
    type.rows.resize(static_cast<size_t>(n));
    if (def) def->dataNames.resize(static_cast<size_t>(n));
  }
  const size_t numbers = static_cast<size_t>(type.NumberCount());
  const size_t strings = static_cast<size_t>(type.StringCount());
  // Rows that stay keep their values; cells they lack become 0 or empty, not the item's default,
  // and surplus cells are cut. Going from 3 rows to 5, rows 0 to 2 are fitted here and rows 3 and
  // 4 get defaults below. This also happens when the row count does not change.
  for (int32_t r = 0; r < std::min(old, n); ++r) {
    type.rows[r].numbers.resize(numbers, 0);
    type.rows[r].strings.resize(strings);
  }
  for (int32_t r = old; r < n; ++r) ShapeNewRow(*this, t, r);
}

// Gives the type n items and numbers their slots afresh, counting each kind separately: kinds 1,
// 2, 1 give codes 1000, 2000, 1001.
void Data_Database::RebuildTypeItems(int32_t t, const std::vector<int32_t>& kinds, int32_t n,
                                     const std::vector<int32_t>& defaults) {
  if (!TypeIndexOk(t) || n < 0) return;
  Data_DatabaseType& type = types[t];
  const int32_t oldCount = static_cast<int32_t>(type.itemCodes.size());
  type.itemCodes.resize(static_cast<size_t>(n), 0);
  if (t < static_cast<int32_t>(definitions.size())) {
    Data_DatabaseTypeDef& def = definitions[t];
    def.itemNames.resize(static_cast<size_t>(n));
    def.optionTexts.resize(static_cast<size_t>(n));
    def.optionValues.resize(static_cast<size_t>(n));
    def.itemStrings.resize(static_cast<size_t>(n));
    def.itemDefaults.resize(static_cast<size_t>(n), 0);
  }
  int32_t numberSlot = 0, stringSlot = 0;
  // An item with another kind, or none given, keeps the code it had; a newly added one stays at 0
  // and owns no cell.
  for (int32_t i = 0; i < n && i < static_cast<int32_t>(kinds.size()); ++i) {
    if (kinds[i] == 1) type.itemCodes[i] = 1000 + numberSlot++;
    else if (kinds[i] == 2) type.itemCodes[i] = 2000 + stringSlot++;
  }
  for (auto& row : type.rows) {
    // Only added items are written. Cells of earlier items stay in their old slots, so their
    // values fit the new codes only if those items keep their kinds. Going from codes 1000, 2000
    // to a third item of kind 1, that item gets code 1001, and slot 1 of every row takes
    // defaults[2].
    for (int32_t i = oldCount; i < n; ++i) {
      int32_t code = type.itemCodes[i];
      if (code / 1000 == 1) {
        size_t slot = static_cast<size_t>(code % 1000);
        if (row.numbers.size() <= slot) row.numbers.resize(slot + 1, 0);
        row.numbers[slot] = i < static_cast<int32_t>(defaults.size()) ? defaults[i] : 0;
      } else if (code / 1000 == 2) {
        size_t slot = static_cast<size_t>(code % 1000);
        if (row.strings.size() <= slot) row.strings.resize(slot + 1);
        // The slot may already have existed in the row, so old text is cleared.
        row.strings[slot].clear();
      }
    }
  }
}

// Makes the number of types exactly n, so it also cuts the list, and the rows of the dropped types
// go with it.
void Data_Database::EnsureTypeCount(int32_t n) {
  if (n < 0) n = 0;
  while (static_cast<int32_t>(types.size()) < n) {
    types.emplace_back();
    // The definition has to exist before ResizeType runs, which sizes its row names and looks
    // there for the defaults of new rows.
    if (definitions.size() < types.size()) definitions.resize(types.size());
    ResizeType(static_cast<int32_t>(types.size()) - 1, 1);
  }
  if (static_cast<int32_t>(types.size()) > n) {
    types.resize(static_cast<size_t>(n));
    definitions.resize(static_cast<size_t>(n));
  }
}

// Replaces the contents of the global objects, which stay where they are, so pointers to the
// databases remain good while pointers to their cells do not. The links become null again, and
// names forwarded through them read as empty until they are set.
void ResetDatabases() {
  SystemDatabase = Data_Database{};
  // Set after the assignment, because a fresh database has the variable kind.
  SystemDatabase.kind = DB_KIND_SYSTEM;
  UserDatabase = Data_Database{};
  UserDatabase.kind = DB_KIND_USER;
  VariableDatabase = Data_Database{};
  VariableDatabase.kind = DB_KIND_VARIABLE;
  DatabaseFormatByte = DB_FORMAT_C1;
  SavedDatabaseKeyByte = 0;
  DatabaseMissCount = 0;
  VariableDatabaseLayout.clear();
  // Cleared along with the data, or lookups by name would still answer with numbers of types and
  // rows that are gone.
  for (auto& index : DatabaseNameIndex) index = DatabaseNameIndexEntry{};
}
