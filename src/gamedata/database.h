// The three databases (system, user, variable): types of items and rows, their
// definitions, access by number and by name, and the row edits scripts make.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gamedata/cell_vector.h"
#include "gamedata/stable_list.h"

struct RecordReader;
struct SaveDataBuffer;

// Database kinds.
constexpr int32_t DB_KIND_USER = 0;
constexpr int32_t DB_KIND_VARIABLE = 1;
constexpr int32_t DB_KIND_SYSTEM = 2;

// Row edits never make a type longer than this.
constexpr int32_t DB_ROW_LIMIT = 10000;
// Rows of a type without number or string items store no bytes, so the file's
// size does not bound them: all the types of one data file or save section
// together hold at most this many, as many as every type a cell ID can address
// (100) filled to the row limit.
constexpr int32_t DB_CELL_FREE_ROW_LIMIT = 100 * DB_ROW_LIMIT;
// Row-name forwarding deeper than this answers the loop placeholder.
constexpr int32_t DB_NAME_DEPTH_LIMIT = 50;

// Version bytes of database data files.
constexpr uint8_t DB_FORMAT_C0 = 0xC0;
constexpr uint8_t DB_FORMAT_C1 = 0xC1;
constexpr uint8_t DB_FORMAT_C2 = 0xC2;

struct Data_DatabaseRecord {
  // The cells of a row read from a file lie in the chunks of its type's row list.
  CellVector<int32_t> numbers;
  TextCells strings{std::string()};

  Data_DatabaseRecord() = default;
  // A row with empty lists, for readers that fill every field at once.
  struct Unfilled {};
  explicit Data_DatabaseRecord(Unfilled) : strings() {}

  // One row from a data file or a save section: the numbers, then the strings.
  bool Read(RecordReader& r, int32_t numberCount, int32_t stringCount);
};

struct Data_DatabaseType {
  std::vector<int32_t> itemCodes{2000};  // 1000 + k: number slot k; 2000 + k: string slot k
  StableList<Data_DatabaseRecord> rows{1};
  int32_t layoutMarker = -2;
  int32_t namingMode = 0;

  int32_t NumberCount() const;
  int32_t StringCount() const;
  // Type data as data files and the save section store it. The types of one
  // file share `cellFreeRows`, the rows without cells they may still hold
  // (DB_CELL_FREE_ROW_LIMIT at the first); this type's rows of that kind are
  // taken from it. Without it the type is read as the only one of its file.
  bool Read(RecordReader& r, int32_t& cellFreeRows);
  bool Read(RecordReader& r) {
    int32_t cellFreeRows = DB_CELL_FREE_ROW_LIMIT;
    return Read(r, cellFreeRows);
  }
};

struct Data_DatabaseTypeDef {
  std::string typeName;
  std::string memo;
  std::vector<std::string> dataNames{std::string()};
  std::vector<std::string> itemNames{std::string()};
  std::vector<uint8_t> settings = std::vector<uint8_t>(100, 0);
  std::vector<std::string> itemStrings{std::string()};
  std::vector<std::vector<std::string>> optionTexts{std::vector<std::string>()};
  std::vector<std::vector<int32_t>> optionValues{std::vector<int32_t>()};
  std::vector<int32_t> itemDefaults{0};

  // One definition of a ".project" file; the extended part only when `extended`.
  bool Read(RecordReader& r, bool extended);
};

struct Data_Database {
  int32_t kind = DB_KIND_VARIABLE;
  // System, user and variable database; null until the name index is built.
  Data_Database* links[3] = {nullptr, nullptr, nullptr};
  std::vector<Data_DatabaseType> types;
  std::vector<Data_DatabaseTypeDef> definitions;
  int8_t keyByte = 0;

  // --- counts and kinds ---
  int32_t GetTypeCount() const { return static_cast<int32_t>(types.size()); }
  int32_t GetRecordCount(int32_t t) const;
  int32_t GetItemCount(int32_t t) const;
  int32_t GetItemKind(int32_t t, int32_t i) const;

  // --- cells ---
  int32_t* GetNumberCell(int32_t t, int32_t r, int32_t i);
  int32_t GetNumber(int32_t t, int32_t r, int32_t i);
  std::string GetString(int32_t t, int32_t r, int32_t i, std::string* copy = nullptr);
  bool SetNumber(int32_t t, int32_t r, int32_t i, int32_t value);
  bool SetString(int32_t t, int32_t r, int32_t i, const std::string& text);
  // The text of a string cell that exists, where its row keeps it: for
  // measuring a long text before it is copied. No report; false for a cell
  // that GetString would report, make up or find holding a number. Valid
  // until the next write to this database.
  bool StoredString(int32_t t, int32_t r, int32_t i, std::string_view& text) const;

  // --- names ---
  std::string GetTypeName(int32_t t) const;
  std::string GetRecordName(int32_t t, int32_t r, int32_t depth = 0) const;
  std::string GetItemName(int32_t t, int32_t i) const;

  // --- row edits ---
  void InitRecord(int32_t t, int32_t r);
  bool InsertRecords(int32_t t, int32_t position, int32_t count);
  bool RemoveRecords(int32_t t, int32_t position, int32_t count);
  bool CopyRecord(int32_t t, int32_t destination, int32_t source);
  void ResizeType(int32_t t, int32_t n);
  void RebuildTypeItems(int32_t t, const std::vector<int32_t>& kinds, int32_t n, const std::vector<int32_t>& defaults);
  void EnsureTypeCount(int32_t n);

  // --- files ---
  // Loads "<data folder><name>.dat" and ".project" (name such as "BasicData/DataBase").
  bool Load(const std::string& name);
  // The same below another folder (ending in "/", or empty for a full name).
  // A missing file ends the program after its message; a ".dat" or
  // ".project" that cannot be read (a wrong version or trailing byte, data cut
  // short) shows the damaged-file message and the result is false, the
  // database as it was (after a wrong trailing byte: holding the types read).
  // `replaced`, when given, is a database being thrown away for this one: its
  // types and definitions are freed one by one just before the new ones are
  // read, so that the new rows land in memory that is still in the cache.
  bool LoadFrom(const std::string& folder, const std::string& name, Data_Database* replaced = nullptr);
  // The body of a ".dat" file after its header and protection block: version
  // byte, types, trailing byte. Returns 0 when read, 1 for a wrong version byte
  // (nothing changed), 2 for a wrong trailing byte, 3 for damaged data.
  int ReadDataBody(RecordReader& r, uint8_t& formatByte, Data_Database* replaced = nullptr);
  // The whole of a ".project" file (already unscrambled).
  bool ReadDefinitions(RecordReader& r, bool extended, Data_Database* replaced = nullptr);

  // --- the save section (database_save.cpp) ---
  void WriteSave(SaveDataBuffer& b);
  // False when the section runs past the end (the overrun flag set).
  bool ReadSave(SaveDataBuffer& b);
  // More types and items where the game's definitions now have them.
  void WidenToCurrentDefinitions();

  // --- CSV files of a type's rows (database_csv.cpp) ---
  std::string BuildCsvText(int32_t t, int32_t first, int32_t count);
  // Through the atomic writer; false when the file could not be written.
  bool ExportCsvFile(const std::string& path, int32_t t, int32_t first, int32_t count);
  // Rows read (with `store` false only counted).
  int32_t ParseCsvText(std::string_view text, int32_t t, int32_t first, int32_t count, bool store);
  // 0, with a report, when the file is missing.
  int32_t ImportCsvFile(const std::string& path, int32_t t, int32_t first, int32_t count, bool store);
  // The file's bytes, read whole; false, after the report of a missing file, when it cannot be read.
  static bool ReadCsvFile(const std::string& path, std::vector<uint8_t>& bytes);
  // ParseCsvText over bytes read by ReadCsvFile, without a copy of them.
  int32_t ParseCsvBytes(const std::vector<uint8_t>& bytes, int32_t t, int32_t first, int32_t count, bool store);

  // A readable name of the database for messages.
  const char* KindName() const;

 private:
  bool TypeIndexOk(int32_t t) const { return t >= 0 && t < static_cast<int32_t>(types.size()); }
  // The reported part of GetNumber/GetString: 0 ok, else the neutral path taken.
  int CheckAccess(int32_t t, int32_t r, int32_t i, bool silentRow);
};

// The three global databases.
extern Data_Database SystemDatabase;
extern Data_Database UserDatabase;
extern Data_Database VariableDatabase;

// The version byte of the last ".dat" file read (0xC1 after construction).
extern int32_t DatabaseFormatByte;
// The user database's key byte, kept at load for reading the variable
// database's definitions again.
extern int8_t SavedDatabaseKeyByte;
// Set by every reported access error of GetNumber, GetString, SetNumber and
// SetString; the interpreter reports and clears it after each command.
extern int32_t DatabaseMissCount;

// The variable database's layout as the game's files give it.
struct VariableDatabaseTypeLayout {
  int32_t rowCount = 0;
  std::vector<int32_t> itemKinds;
  std::vector<int32_t> itemDefaults;
};
extern std::vector<VariableDatabaseTypeLayout> VariableDatabaseLayout;

// Names of types, rows and items to numbers. Index 0 is the variable, 1 the
// system and 2 the user database. A name that occurs twice maps to its lowest
// number; rows removed after the index was built map to -1.
struct DatabaseNameIndexEntry {
  std::unordered_map<std::string, int32_t> types;
  std::vector<std::unordered_map<std::string, int32_t>> rows;   // per type
  std::vector<std::unordered_map<std::string, int32_t>> items;  // per type
};
extern DatabaseNameIndexEntry DatabaseNameIndex[3];

// Name-index lookups: -1 when the name (or the type) is unknown.
int32_t FindDatabaseTypeByName(int32_t databaseIndex, const std::string& name);
int32_t FindDatabaseRecordByName(int32_t databaseIndex, int32_t type, const std::string& name);
int32_t FindDatabaseItemByName(int32_t databaseIndex, int32_t type, const std::string& name);

void BuildDatabaseNameIndex();
void ShiftRecordNameIndex(int32_t databaseIndex, int32_t type, int32_t position, int32_t delta);

// Loads the system and user databases and, unless `stopAfterUser`, the
// variable database with its layout. True when all read.
bool LoadDatabases(bool stopAfterUser);
// The same from another data folder (ending in "/").
bool LoadDatabasesFrom(const std::string& dataFolder, bool stopAfterUser);

// Fresh databases, index, layout and flags (tests and a new game).
void ResetDatabases();

// Undoes (or applies) the scrambling of a ".project" file that belongs to a
// key-protected ".dat": every byte XORed with the runtime random sequence
// seeded with the key byte (sign-extended).
void UnscrambleProjectFile(std::vector<uint8_t>& bytes, int8_t keyByte);
