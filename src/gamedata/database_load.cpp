// Loading the three databases from their ".dat" and ".project" files.
#include <algorithm>
#include <iterator>
#include <string>

#include "gamedata/basic_data.h"
#include "gamedata/data_file.h"
#include "gamedata/data_reports.h"
#include "gamedata/database.h"
#include "gamedata/game_files.h"
#include "gamedata/startup_values.h"
#include "gamedata/record_reader.h"
#include "gamedata/runtime_random.h"
#include "gamedata/text_codec.h"
#include "messages/messages.h"
#include "platform/kit_core.h"

namespace {

RecordReader ReaderOverCursor() {
  RecordReader r(DataCursor.buffer.data(), DataCursor.buffer.size(), static_cast<size_t>(DataCursor.position),
                 DataCursor.utf8 != 0);
  r.convert = ConvertGameText;
  r.asciiKept = LocaleKeepsAscii(CurrentLocaleName());
  return r;
}

Data_Database CopyWithoutRows(const Data_Database& db) {
  Data_Database copy;
  copy.kind = db.kind;
  std::copy(std::begin(db.links), std::end(db.links), std::begin(copy.links));
  copy.keyByte = db.keyByte;
  copy.definitions = db.definitions;
  copy.types.resize(db.types.size());
  for (size_t t = 0; t < db.types.size(); ++t) {
    copy.types[t].itemCodes = db.types[t].itemCodes;
    copy.types[t].layoutMarker = db.types[t].layoutMarker;
    copy.types[t].namingMode = db.types[t].namingMode;
  }
  return copy;
}

void MissingFile(const std::string& path) {
  ShowDataMessageBox(
      FormatMessageText(
          TranslateText("データベースファイル読み込みに失敗、強制終了します。\n\r\n\r%s\r\nのファイルがあるか確認してください"),
          {path}),
      TranslateText("読み込みエラー"), KIT_MB_OK);
  ExitForDamagedData(1);
}

void DamagedFile(const std::string& name) {
  ShowDataMessageBox(
      FormatMessageText(TranslateText("データベースファイル\n%sが\n破損しているか、バージョンが古い可能性があります。"), {name}),
      "MsgBox", KIT_MB_OK);
}

}  // namespace

void UnscrambleProjectFile(std::vector<uint8_t>& bytes, int8_t keyByte) {
  RuntimeRandom random(static_cast<uint32_t>(static_cast<int32_t>(keyByte)));
  for (auto& b : bytes) b ^= static_cast<uint8_t>(random.Next() & 0xFF);
}

bool Data_Database::Load(const std::string& name) { return LoadFrom(DataFolder, name); }

bool Data_Database::LoadFrom(const std::string& folder, const std::string& name, Data_Database* replaced) {
  const std::string datPath = folder + name + ".dat";
  DataFileLoad opened = OpenDataFile(DataFileKind::Database, datPath);
  if (opened == DataFileLoad::Missing) {
    CloseDataFile();
    MissingFile(datPath);
    return false;
  }
  if (opened != DataFileLoad::Ok) {
    CloseDataFile();
    DamagedFile(name);
    return false;
  }
  // The key block of the protected form: its first byte keys the ".project".
  const bool keyProtected =
      FormOfDataFileHeader(DataFileKind::Database, DataCursor.buffer.data()) == DataFileForm::KeyProtected;
  int8_t key = 0;
  if (keyProtected) {
    const size_t blockStart = 10 + DATA_FILE_PROTECTION_BLOCK_SIZE;
    if (blockStart < DataCursor.buffer.size() && static_cast<size_t>(DataCursor.position) > blockStart)
      key = static_cast<int8_t>(DataCursor.buffer[blockStart]);
  }

  DatabaseFormatByte = DB_FORMAT_C0;
  RecordReader r = ReaderOverCursor();
  // A damaged body is read into a copy so that a failed load leaves the
  // database as it was. Reading replaces every row of the types it keeps, so
  // the rows are not copied.
  Data_Database loaded = CopyWithoutRows(*this);
  uint8_t format = DB_FORMAT_C0;
  const int result = loaded.ReadDataBody(r, format, replaced);
  DatabaseFormatByte = format;
  if (result != 0) {
    // Every body that cannot be used is reported, an unknown version byte too:
    // a file of zeros (a broken copy) has one, and the game would otherwise
    // play on with an empty database and no word why.
    CloseDataFile();
    DamagedFile(name);
    // A wrong trailing byte keeps the types read; the definitions are not read.
    if (result == 2) types = std::move(loaded.types);
    return false;
  }
  DataCursor.position = static_cast<int>(r.pos);
  // A failed checksum has been reported on its own path (the file moved
  // aside, its message, the exit).
  if (!VerifyDataFile()) {
    CloseDataFile();
    return false;
  }
  CloseDataFile();

  const std::string projectPath = folder + name + ".project";
  std::vector<uint8_t> project;
  if (GetGameFileSize(projectPath) < 0 || !ReadWholeGameFile(projectPath, project)) {
    MissingFile(projectPath);
    return false;
  }
  if (keyProtected) UnscrambleProjectFile(project, key);
  RecordReader pr(project.data(), project.size(), 0, r.utf8);
  pr.convert = ConvertGameText;
  pr.asciiKept = r.asciiKept;
  if (!loaded.ReadDefinitions(pr, DatabaseFormatByte != DB_FORMAT_C0, replaced)) {
    DamagedFile(name);
    return false;
  }
  if (keyProtected) loaded.keyByte = key;
  *this = std::move(loaded);
  return true;
}

bool LoadDatabases(bool stopAfterUser) { return LoadDatabasesFrom(DataFolder, stopAfterUser); }

namespace {

// Starts `db` afresh as a database of `kind`; what it held is returned, to be
// freed while the new one is read (see Data_Database::LoadFrom).
Data_Database Renew(Data_Database& db, int32_t kind) {
  Data_Database old = std::move(db);
  db = Data_Database{};
  db.kind = kind;
  return old;
}

}  // namespace

bool LoadDatabasesFrom(const std::string& folder, bool stopAfterUser) {
  Data_Database oldSystem = Renew(SystemDatabase, DB_KIND_SYSTEM);
  Data_Database oldUser = Renew(UserDatabase, DB_KIND_USER);
  bool ok = SystemDatabase.LoadFrom(folder, "BasicData/SysDataBase", &oldSystem);
  oldSystem = Data_Database{};
  ok = UserDatabase.LoadFrom(folder, "BasicData/DataBase", &oldUser) && ok;
  oldUser = Data_Database{};
  SavedDatabaseKeyByte = UserDatabase.keyByte;
  // The three sound lists keep ten spare rows for sounds played by file name.
  // A system database without one of them gets ResizeType's missing-type report.
  for (int32_t t = 1; t <= 3; ++t) SystemDatabase.ResizeType(t, SystemDatabase.GetRecordCount(t) + 10);
  if (stopAfterUser) return ok;

  Data_Database oldVariable = Renew(VariableDatabase, DB_KIND_VARIABLE);
  ok = VariableDatabase.LoadFrom(folder, "BasicData/CDataBase", &oldVariable) && ok;
  oldVariable = Data_Database{};
  VariableDatabaseLayout.clear();
  VariableDatabaseLayout.resize(VariableDatabase.types.size());
  for (int32_t t = 0; t < VariableDatabase.GetTypeCount(); ++t) {
    VariableDatabaseTypeLayout& layout = VariableDatabaseLayout[t];
    layout.rowCount = VariableDatabase.GetRecordCount(t);
    for (int32_t code : VariableDatabase.types[t].itemCodes) layout.itemKinds.push_back(code / 1000);
    const int32_t items = VariableDatabase.GetItemCount(t);
    for (int32_t i = 0; i < items; ++i)
      layout.itemDefaults.push_back(t < static_cast<int32_t>(VariableDatabase.definitions.size()) &&
                                            i < static_cast<int32_t>(VariableDatabase.definitions[t].itemDefaults.size())
                                        ? VariableDatabase.definitions[t].itemDefaults[i]
                                        : 0);
  }
  return ok;
}
