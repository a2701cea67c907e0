// The variable database's save section: every type with its items and rows,
// read back and widened to the game's current definitions (a game updated
// since the save may have more types or more items per type).
#include <algorithm>

#include "gamedata/basic_data.h"
#include "gamedata/database.h"
#include "gamedata/record_reader.h"
#include "gamedata/save_data_buffer.h"
#include "gamedata/text_codec.h"

namespace {

constexpr uint8_t kSectionMarker = 0x6F;
// Saves with a loaded version below this have their row texts passed through the token upgrade.
constexpr int16_t kVersionCurrentTokens = 125;
// The smallest stored type: item count and row count.
constexpr int64_t kSmallestTypeBytes = 8;

std::string ConvertSavedText(const std::string& text) {
  return ConvertLocaleToUtf8KeepingTokens(CurrentLocaleName(), text);
}

// Writes exactly `numbers` integers and `strings` texts, whatever the row holds: missing numbers
// become 0, missing texts empty, and surplus cells are left out. No count is stored per row, so
// each row must fill the width of its type.
void WriteRow(SaveDataBuffer& b, const Data_DatabaseRecord& row, int32_t numbers, int32_t strings) {
  const size_t stored = std::min(row.numbers.size(), static_cast<size_t>(numbers));
  b.WriteInt32s(row.numbers.data(), stored);
  for (int32_t k = static_cast<int32_t>(stored); k < numbers; ++k) b.WriteInt32(0);
  for (int32_t k = 0; k < strings; ++k) {
    const std::string_view text =
        static_cast<size_t>(k) < row.strings.size() ? row.strings.Get(static_cast<size_t>(k)) : std::string_view();
    // The stored length includes the closing NUL: "abc" is written as 4, three bytes and a 0, an
    // empty text as 1 and a 0.
    b.WriteInt32(static_cast<int32_t>(text.size()) + 1);
    b.WriteBytes(text.data(), static_cast<int32_t>(text.size()));
    b.WriteByte(0);
  }
}

// Without an installed hook the texts stay as they were read.
void UpgradeOldTokens(Data_DatabaseType& type) {
  if (!InstalledSaveTextHooks.upgradeOldTextTokens) return;
  for (auto& row : type.rows)
    for (size_t k = 0; k < row.strings.size(); ++k)
      row.strings.Set(k, InstalledSaveTextHooks.upgradeOldTextTokens(std::string(row.strings.Get(k))));
}

}  // namespace

void Data_Database::WriteSave(SaveDataBuffer& b) {
  b.WriteByte(kSectionMarker);
  b.WriteInt32(GetTypeCount());
  for (Data_DatabaseType& type : types) {
    // Set in the type itself as well as written, so saving changes the database in memory.
    type.layoutMarker = -2;
    b.WriteInt32(type.layoutMarker);
    b.WriteInt32(type.namingMode);
    b.WriteInt32(static_cast<int32_t>(type.itemCodes.size()));
    for (int32_t code : type.itemCodes) b.WriteInt32(code);
    const int32_t rowCount = static_cast<int32_t>(type.rows.size());
    b.WriteInt32(rowCount);
    const int32_t numbers = type.NumberCount(), strings = type.StringCount();
    for (int32_t r = 0; r < rowCount; ++r) WriteRow(b, type.rows[static_cast<size_t>(r)], numbers, strings);
  }
}

// Replaces the database's types with those of the save. The old types are gone once the count is
// accepted, so a later failure does not bring them back.
bool Data_Database::ReadSave(SaveDataBuffer& b) {
  int32_t typeCount;
  if (!b.Skip(1) || !b.ReadInt32(typeCount)) return false;
  // Checked before `types` is sized, so a damaged count cannot ask for a huge allocation. Dividing
  // avoids an overflowing product: 80 remaining bytes allow at most 10 types.
  if (typeCount < 0 || typeCount > b.Remaining() / kSmallestTypeBytes) {
    b.overrun = 1;
    return false;
  }
  // A second reader over the same bytes, starting at the buffer's position. The two positions are
  // separate, so b's must be set from r's once the types are read.
  RecordReader r(b.buffer.data(), static_cast<size_t>(b.size), static_cast<size_t>(b.position), b.utf8 != 0);
  r.convert = ConvertSavedText;
  types.assign(static_cast<size_t>(typeCount), Data_DatabaseType());
  int32_t cellFreeRows = DB_CELL_FREE_ROW_LIMIT;
  for (Data_DatabaseType& type : types) {
    if (!type.Read(r, cellFreeRows)) {
      // Nothing after a damaged type can be located, so the buffer is left at its end with the
      // overrun flag set.
      b.position = b.size;
      b.overrun = 1;
      return false;
    }
    if (b.loadedVersion < kVersionCurrentTokens) UpgradeOldTokens(type);
  }
  b.position = static_cast<int32_t>(r.pos);
  WidenToCurrentDefinitions();
  return true;
}

// Only widens: a type saved with 3 items whose layout lists 5 is rebuilt with 5, while one saved
// with 7 keeps them.
void Data_Database::WidenToCurrentDefinitions() {
  // The definitions are the game's own, as the title point read them.
  if (this != &VariableDatabase) definitions = VariableDatabase.definitions;
  // A save without types stays empty instead of being filled from the definitions.
  if (types.empty()) return;
  const int32_t current = static_cast<int32_t>(definitions.size());
  if (current > GetTypeCount()) EnsureTypeCount(current);
  // The layout list may be shorter than the definitions, so t is kept within both.
  const int32_t laidOut = std::min(current, static_cast<int32_t>(VariableDatabaseLayout.size()));
  for (int32_t t = 0; t < laidOut; ++t) {
    const VariableDatabaseTypeLayout& layout = VariableDatabaseLayout[static_cast<size_t>(t)];
    const int32_t items = static_cast<int32_t>(layout.itemKinds.size());
    if (items > GetItemCount(t)) RebuildTypeItems(t, layout.itemKinds, items, layout.itemDefaults);
  }
}
