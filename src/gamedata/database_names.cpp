// The name index of the three databases: type, row and item names to numbers.
#include "gamedata/database.h"

// Indexed by the same k as IndexedDatabase: 0 variable, 1 system, 2 user. In each entry, `rows`
// and `items` hold one name map per type, and their sizes bound the t that the finders accept.
DatabaseNameIndexEntry DatabaseNameIndex[3];

namespace {

Data_Database* IndexedDatabase(int32_t k) {
  switch (k) {
    case 0:
      return &VariableDatabase;
    case 1:
      return &SystemDatabase;
    case 2:
      return &UserDatabase;
    default:
      return nullptr;
  }
}

}  // namespace

// Rebuilds all three entries from scratch, so numbers shifted or marked removed since the last
// build are replaced. The links are set in another order (system, user, variable) than the index's
// k.
void BuildDatabaseNameIndex() {
  for (Data_Database* db : {&SystemDatabase, &UserDatabase, &VariableDatabase}) {
    db->links[0] = &SystemDatabase;
    db->links[1] = &UserDatabase;
    db->links[2] = &VariableDatabase;
  }
  for (int32_t k = 0; k < 3; ++k) {
    const Data_Database& db = *IndexedDatabase(k);
    DatabaseNameIndexEntry& index = DatabaseNameIndex[k];
    const int32_t typeCount = db.GetTypeCount();
    index.types.clear();
    index.rows.assign(static_cast<size_t>(typeCount), {});
    index.items.assign(static_cast<size_t>(typeCount), {});
    // Filled upwards without overwriting, so a name that occurs twice keeps
    // its lowest number.
    for (int32_t t = 0; t < typeCount; ++t) {
      index.types.emplace(db.GetTypeName(t), t);
      auto& rows = index.rows[t];
      const int32_t rowCount = db.GetRecordCount(t);
      rows.reserve(static_cast<size_t>(rowCount));
      for (int32_t r = 0; r < rowCount; ++r) rows.emplace(db.GetRecordName(t, r, 0), r);
      auto& items = index.items[t];
      for (int32_t i = 0; i < db.GetItemCount(t); ++i) items.emplace(db.GetItemName(t, i), i);
    }
  }
}

// Renumbers rows after d rows were inserted at p (d > 0) or -d rows removed from p on (d < 0).
// With p = 3 and d = -2, rows 3 and 4 become -1 and row 5 becomes 3. No name is added or erased.
void ShiftRecordNameIndex(int32_t k, int32_t t, int32_t p, int32_t d) {
  if (k < 0 || k > 2 || d == 0) return;
  auto& perType = DatabaseNameIndex[k].rows;
  if (t < 0 || t >= static_cast<int32_t>(perType.size())) return;
  for (auto& entry : perType[t]) {
    int32_t& v = entry.second;
    // A removed row's name stays in the map with -1, which the finder returns just as it does for
    // an unknown name.
    if (v < 0) continue;
    if (d > 0) {
      if (v >= p) v += d;
    } else {
      const int64_t removedEnd = static_cast<int64_t>(p) - d;
      if (v >= p && v < removedEnd) v = -1;
      else if (v >= removedEnd) v += d;
    }
  }
}

int32_t FindDatabaseTypeByName(int32_t k, const std::string& name) {
  if (k < 0 || k > 2) return -1;
  auto it = DatabaseNameIndex[k].types.find(name);
  return it == DatabaseNameIndex[k].types.end() ? -1 : it->second;
}

// The type is checked against the index, not the database, so before the first build each lookup
// gives -1.
int32_t FindDatabaseRecordByName(int32_t k, int32_t t, const std::string& name) {
  if (k < 0 || k > 2 || t < 0 || t >= static_cast<int32_t>(DatabaseNameIndex[k].rows.size())) return -1;
  const auto& m = DatabaseNameIndex[k].rows[t];
  auto it = m.find(name);
  return it == m.end() ? -1 : it->second;
}

int32_t FindDatabaseItemByName(int32_t k, int32_t t, const std::string& name) {
  if (k < 0 || k > 2 || t < 0 || t >= static_cast<int32_t>(DatabaseNameIndex[k].items.size())) return -1;
  const auto& m = DatabaseNameIndex[k].items[t];
  auto it = m.find(name);
  return it == m.end() ? -1 : it->second;
}
