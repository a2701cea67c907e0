/*
 * Turns JSON descriptions into the bytes of game data files and dumps a loaded database back as
 * JSON. A description is parsed into checked structs, serialized through the byte writer and, for
 * the main data, wrapped in an envelope; bad input throws BuildError. A database yields two files,
 * one with the values and one with names and settings, which match only by the order of types,
 * items and rows. The writer and the checking helpers also serve the common-event formats, and the
 * default entries are JSON in the same input form.
 */
#include "db_writer.h"

#include <array>

#include "gamedata/basic_data.h"
#include "gamedata/database.h"
#include "gamedata/runtime_random.h"
#include "gamedata/text_codec.h"

using nlohmann::json;

namespace gamebuild {

// Stores a 32-bit length that counts the closing zero, then the bytes and the zero: "ab" gives 3,
// 61 62 00, and an empty text gives 1, 00.
void ByteWriter::String(const std::string& text) {
  std::string stored = text;
  if (!utf8) {
    stored = ConvertUtf8ToCodePage(codePage, text);
    // Converting back shows whether something was lost: a character that the code page lacks does
    // not return as itself, so the build stops instead of storing a changed text.
    if (ConvertCodePageToUtf8(codePage, stored) != text)
      throw BuildError("text \"" + text + "\" cannot be written in code page " + std::to_string(codePage));
  }
  I32(static_cast<int64_t>(stored.size()) + 1);
  bytes.insert(bytes.end(), stored.begin(), stored.end());
  bytes.push_back(0);
}

// Callers narrow the result to the field's type, so the limits they pass have to fit that type. A
// number such as 3.0 is a float in JSON and is refused.
int64_t CheckedInt(const json& v, int64_t lo, int64_t hi, const std::string& what) {
  if (!v.is_number_integer()) throw BuildError(what + ": expected an integer");
  const int64_t x = v.get<int64_t>();
  if (x < lo || x > hi) throw BuildError(what + ": " + std::to_string(x) + " is outside the allowed range");
  return x;
}

std::string CheckedText(const json& v, const std::string& what) {
  if (!v.is_string()) throw BuildError(what + ": expected a text");
  return v.get<std::string>();
}

namespace {

// Text names the byte in hexadecimal, a number gives it directly: "C1" and 193 are the same.
uint8_t VersionByte(const json& v, const std::string& what) {
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    if (s == "C0") return 0xC0;
    if (s == "C1") return 0xC1;
    if (s == "C2") return 0xC2;
    throw BuildError(what + ": \"" + s + "\" is not C0, C1 or C2");
  }
  return static_cast<uint8_t>(CheckedInt(v, 0, 255, what));
}

// Adds the result of the comparison, 1 for each number item. It must agree with the count of
// numbers in every row, which BuildDatabaseFiles tests.
int32_t NumberCount(const DbTypeDescription& t) {
  int32_t n = 0;
  for (const auto& i : t.items) n += i.kind == 1;
  return n;
}
int32_t StringCount(const DbTypeDescription& t) {
  int32_t n = 0;
  for (const auto& i : t.items) n += i.kind == 2;
  return n;
}

// Reads one type. The items must be complete before the rows, because a row takes its shape and
// defaults from them and its values are assigned by item kind.
DbTypeDescription ParseType(const json& d, const std::string& where) {
  CheckKeys(d, {"name", "memo", "naming_mode", "layout", "marker", "items", "rows", "row_count", "settings"}, where);
  DbTypeDescription t;
  t.name = d.contains("name") ? CheckedText(d["name"], where + ".name") : std::string();
  t.memo = d.contains("memo") ? CheckedText(d["memo"], where + ".memo") : std::string();
  t.namingMode =
      static_cast<int32_t>(CheckedInt(d.value("naming_mode", json(0)), INT32_MIN, INT32_MAX, where + ".naming_mode"));
  const std::string layout = d.value("layout", std::string("marker_mode"));
  if (layout == "count") t.layout = DbTypeLayout::Count;
  else if (layout == "marker") t.layout = DbTypeLayout::Marker;
  else if (layout == "marker_mode") t.layout = DbTypeLayout::MarkerMode;
  else throw BuildError(where + ".layout: \"" + layout + "\" is not count, marker or marker_mode");
  // The marker sits where the count layout has its item count, and -1 there announces the marker
  // layout. Only -2 and below can therefore announce the layout with a naming mode.
  t.marker = static_cast<int32_t>(CheckedInt(d.value("marker", json(-2)), INT32_MIN, -2, where + ".marker"));
  // The writer has no field for the mode in this layout, so a mode other than 0 would vanish
  // unnoticed.
  if (t.layout == DbTypeLayout::Count && t.namingMode != 0)
    throw BuildError(where + ": the count layout stores no naming mode");
  if (t.layout == DbTypeLayout::Marker && t.namingMode != 0)
    throw BuildError(where + ": the marker layout stores no naming mode");
  if (d.contains("settings")) {
    const json& s = d["settings"];
    if (!s.is_array() || s.size() > 100) throw BuildError(where + ".settings: expected up to 100 bytes");
    // A given list replaces the default settings and is not merged with them.
    t.settings.clear();
    for (const auto& b : s) t.settings.push_back(static_cast<uint8_t>(CheckedInt(b, 0, 255, where + ".settings")));
  }
  const json items = d.value("items", json::array());
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string w = where + ".items[" + std::to_string(i) + "]";
    const json& it = items[i];
    CheckKeys(it, {"name", "kind", "default", "text", "options", "option_values"}, w);
    DbItemDescription item;
    item.name = it.contains("name") ? CheckedText(it["name"], w + ".name") : std::string();
    const std::string kind = it.value("kind", std::string("number"));
    if (kind == "number") item.kind = 1;
    else if (kind == "string") item.kind = 2;
    else throw BuildError(w + ".kind: \"" + kind + "\" is not number or string");
    item.defaultValue =
        static_cast<int32_t>(CheckedInt(it.value("default", json(0)), INT32_MIN, INT32_MAX, w + ".default"));
    item.text = it.contains("text") ? CheckedText(it["text"], w + ".text") : std::string();
    for (const auto& o : it.value("options", json::array())) item.optionTexts.push_back(CheckedText(o, w + ".options"));
    for (const auto& o : it.value("option_values", json::array()))
      item.optionValues.push_back(static_cast<int32_t>(CheckedInt(o, INT32_MIN, INT32_MAX, w + ".option_values")));
    t.items.push_back(std::move(item));
  }
  // Number items are coded from 1000 and string items from 2000. The check covers both kinds
  // together, so the last possible number code is 1000 + 998 = 1998, clear of the string codes.
  if (t.items.size() > 999) throw BuildError(where + ": a type has at most 999 items of a kind");
  const json rows = d.value("rows", json::array());
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::string w = where + ".rows[" + std::to_string(r) + "]";
    const json& row = rows[r];
    CheckKeys(row, {"name", "values"}, w);
    // Starting from a default row lets a short value list leave the remaining items at their
    // defaults.
    DbRowDescription spec = DefaultRow(t, row.contains("name") ? CheckedText(row["name"], w + ".name") : std::string());
    const json values = row.value("values", json::array());
    if (values.size() > t.items.size()) throw BuildError(w + ".values: more values than items");
    // Values arrive in item order but are kept by kind, with one running index for each. Items
    // number, string, number with the values 5, "a", 7 give the numbers 5, 7 and the strings "a".
    int32_t n = 0, s = 0;
    for (size_t i = 0; i < t.items.size(); ++i) {
      const bool number = t.items[i].kind == 1;
      if (i < values.size()) {
        if (number)
          spec.numbers[n] = static_cast<int32_t>(CheckedInt(values[i], INT32_MIN, INT32_MAX, w + ".values"));
        else
          spec.strings[s] = CheckedText(values[i], w + ".values");
      }
      // Moves on even when no value was given, so that the index stays in step with the items.
      number ? ++n : ++s;
    }
    t.rows.push_back(std::move(spec));
  }
  if (d.contains("row_count")) {
    const int64_t count = CheckedInt(d["row_count"], 0, 1000000, where + ".row_count");
    // The count may only extend the rows given: two rows and a count of 5 add three default rows
    // without a name.
    if (count < static_cast<int64_t>(t.rows.size())) throw BuildError(where + ".row_count: fewer than the rows given");
    while (static_cast<int64_t>(t.rows.size()) < count) t.rows.push_back(DefaultRow(t));
  }
  return t;
}

}  // namespace

// Number items start at their default value and string items empty. An item's `text` belongs to
// its description and does not fill the row.
DbRowDescription DefaultRow(const DbTypeDescription& type, const std::string& name) {
  DbRowDescription row;
  row.name = name;
  for (const auto& item : type.items) {
    if (item.kind == 1) row.numbers.push_back(item.defaultValue);
    else row.strings.emplace_back();
  }
  return row;
}

DatabaseDescription ParseDatabase(const json& d) {
  CheckKeys(d, {"path", "format", "version", "trailing", "envelope", "types"}, "database");
  DatabaseDescription spec;
  // When a key is absent, the default of the description struct stays in force.
  if (d.contains("version")) spec.version = VersionByte(d["version"], "database.version");
  if (d.contains("trailing")) spec.trailing = VersionByte(d["trailing"], "database.trailing");
  spec.envelope = ParseEnvelope(d.value("envelope", json()), DataFileKind::Database);
  const json types = d.value("types", json::array());
  // The position in the list becomes part of the error text, as in "types[3].items[0].kind".
  for (size_t t = 0; t < types.size(); ++t) spec.types.push_back(ParseType(types[t], "types[" + std::to_string(t) + "]"));
  return spec;
}

// The byte is read as signed, so 0x2A is 42 and 0xFE is -2. Any other envelope form gives 0, and
// so does empty protection data; the build therefore fills in its copy before asking.
int8_t DatabaseKeyByte(const DatabaseDescription& spec) {
  if (spec.envelope.form != DataFileForm::KeyProtected || spec.envelope.protectionData.empty()) return 0;
  return static_cast<int8_t>(spec.envelope.protectionData[0]);
}

// Builds both files in parallel passes over the types. The input is copied because a missing key
// block may have to be filled in, and both the envelope and the cipher of the second file must
// then see the same key byte.
DatabaseFiles BuildDatabaseFiles(const DatabaseDescription& input) {
  DatabaseDescription spec = input;
  // A key-protected database needs a key byte: the first byte of its key block.
  if (spec.envelope.form == DataFileForm::KeyProtected && spec.envelope.protectionData.empty())
    spec.envelope.protectionData = {0x2A};
  const int codePage = 932;

  ByteWriter dat;
  dat.utf8 = spec.envelope.utf8;
  dat.codePage = codePage;
  dat.U8(spec.version);
  dat.I32(static_cast<int64_t>(spec.types.size()));
  for (const DbTypeDescription& t : spec.types) {
    const int32_t n = static_cast<int32_t>(t.items.size());
    // The first word tells the layouts apart: the item count itself, which is not negative, then
    // -1, or a marker of -2 or below. For three items the first two layouts begin with 3 and with
    // -1, 3.
    switch (t.layout) {
      case DbTypeLayout::Count:
        dat.I32(n);
        break;
      case DbTypeLayout::Marker:
        dat.I32(-1);
        dat.I32(n);
        break;
      case DbTypeLayout::MarkerMode:
        dat.I32(t.marker);
        dat.I32(t.namingMode);
        dat.I32(n);
        break;
    }
    int32_t numberSlot = 0, stringSlot = 0;
    // Each kind counts its own slots: items number, string, number become 1000, 2000, 1001.
    for (const auto& item : t.items) dat.I32(item.kind == 1 ? 1000 + numberSlot++ : 2000 + stringSlot++);
    dat.I32(static_cast<int64_t>(t.rows.size()));
    const size_t numbers = static_cast<size_t>(NumberCount(t)), strings = static_cast<size_t>(StringCount(t));
    for (const DbRowDescription& row : t.rows) {
      // Rows are stored without counts of their own, so a row of the wrong size would shift
      // everything after it.
      if (row.numbers.size() != numbers || row.strings.size() != strings)
        throw BuildError("type \"" + t.name + "\": a row does not match the items");
      // The numbers of a row come first, then its strings, whatever the order of the items.
      for (int32_t v : row.numbers) dat.I32(v);
      for (const auto& s : row.strings) dat.String(s);
    }
  }
  // A trailing byte of 0 means that the version byte is repeated.
  dat.U8(spec.trailing ? spec.trailing : spec.version);

  ByteWriter project;
  project.utf8 = spec.envelope.utf8;
  project.codePage = codePage;
  project.I32(static_cast<int64_t>(spec.types.size()));
  for (const DbTypeDescription& t : spec.types) {
    project.String(t.name);
    project.I32(static_cast<int64_t>(t.items.size()));
    for (const auto& item : t.items) project.String(item.name);
    // The row and item counts repeat those of the first file and must be equal to them.
    project.I32(static_cast<int64_t>(t.rows.size()));
    for (const auto& row : t.rows) project.String(row.name);
    project.String(t.memo);
    // In version C0 a type ends with its memo; the lists below are left out.
    if (spec.version == 0xC0) continue;
    project.I32(static_cast<int64_t>(t.settings.size()));
    for (uint8_t b : t.settings) project.U8(b);
    // Each of the following groups is introduced by the item count again, even where its entries
    // are empty lists.
    project.I32(static_cast<int64_t>(t.items.size()));
    for (const auto& item : t.items) project.String(item.text);
    project.I32(static_cast<int64_t>(t.items.size()));
    for (const auto& item : t.items) {
      project.I32(static_cast<int64_t>(item.optionTexts.size()));
      for (const auto& o : item.optionTexts) project.String(o);
    }
    project.I32(static_cast<int64_t>(t.items.size()));
    for (const auto& item : t.items) {
      project.I32(static_cast<int64_t>(item.optionValues.size()));
      for (int32_t v : item.optionValues) project.I32(v);
    }
    project.I32(static_cast<int64_t>(t.items.size()));
    for (const auto& item : t.items) project.I32(item.defaultValue);
  }

  DatabaseFiles files;
  files.dat = WrapEnvelope(DataFileKind::Database, dat.bytes, spec.envelope);
  files.project = std::move(project.bytes);
  // The envelope covers only the first file, so the second is enciphered here, once its bytes are
  // complete.
  if (spec.envelope.form == DataFileForm::KeyProtected) {
    // The signed key byte is extended to 32 bits before it becomes the seed: 0xFE seeds with
    // 0xFFFFFFFE, not with 0x000000FE.
    RuntimeRandom random(static_cast<uint32_t>(static_cast<int32_t>(DatabaseKeyByte(spec))));
    // One random number is drawn for each byte in file order, so the result depends on the
    // position.
    for (auto& b : files.project) b ^= static_cast<uint8_t>(random.Next() & 0xFF);
  }
  return files;
}

// Loads a database and lists what it holds. A failed load does not stop the dump but shows as
// "loaded": false.
json DumpDatabase(const std::string& basePath) {
  Data_Database db;
  const bool ok = db.LoadFrom("", basePath);
  json out;
  out["format"] = "database";
  out["loaded"] = ok;
  out["version"] = DatabaseFormatByte;
  out["key_byte"] = db.keyByte;
  json types = json::array();
  for (int32_t t = 0; t < db.GetTypeCount(); ++t) {
    json type;
    type["name"] = db.GetTypeName(t);
    type["naming_mode"] = db.types[t].namingMode;
    type["layout_marker"] = db.types[t].layoutMarker;
    json items = json::array();
    for (int32_t i = 0; i < db.GetItemCount(t); ++i) {
      json item;
      item["name"] = db.GetItemName(t, i);
      const int kind = db.GetItemKind(t, i);
      // A kind that is neither number nor string shows its raw item code, which keeps unusual
      // files visible in the dump.
      item["kind"] = kind == 1 ? "number" : kind == 2 ? "string" : "code " + std::to_string(db.types[t].itemCodes[i]);
      // There may be fewer definitions than types, and then the defaults count as 0. The
      // conditional yields a temporary vector, which the const reference keeps alive for the loop
      // body.
      const auto& defaults = t < static_cast<int32_t>(db.definitions.size()) ? db.definitions[t].itemDefaults
                                                                             : std::vector<int32_t>();
      item["default"] = i < static_cast<int32_t>(defaults.size()) ? defaults[i] : 0;
      items.push_back(item);
    }
    type["items"] = items;
    json rows = json::array();
    for (int32_t r = 0; r < db.GetRecordCount(t); ++r) {
      json row;
      row["name"] = db.GetRecordName(t, r, 0);
      json values = json::array();
      // Every item adds one value, null for an unknown kind, so that values and items stay aligned
      // by position.
      for (int32_t i = 0; i < db.GetItemCount(t); ++i) {
        const int kind = db.GetItemKind(t, i);
        if (kind == 1) values.push_back(db.GetNumber(t, r, i));
        else if (kind == 2) values.push_back(db.GetString(t, r, i));
        else values.push_back(nullptr);
      }
      row["values"] = values;
      rows.push_back(row);
    }
    type["rows"] = rows;
    types.push_back(type);
  }
  out["types"] = types;
  return out;
}

// ---- "files" entries ----

std::vector<std::pair<std::string, std::vector<uint8_t>>> BuildDataFilesEntry(const json& file) {
  // Stays empty for a format that none of the branches below handles; no error is thrown for it.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
  const std::string format = file.value("format", std::string());
  const std::string path = file.value("path", std::string());
  if (format == "database") {
    DatabaseFiles files = BuildDatabaseFiles(ParseDatabase(file));
    // For a database the path is a base name without extension, and the two files share it.
    out.emplace_back(path + ".dat", std::move(files.dat));
    out.emplace_back(path + ".project", std::move(files.project));
  } else if (format == "common_event") {
    out.emplace_back(path, BuildCommonEventDat(ParseCommonEventFile(file)));
  } else if (format == "common_file") {
    CheckKeys(file, {"path", "format", "utf8", "code_page", "events"}, "common_file");
    std::vector<CommonEventDescription> events;
    for (const auto& e : file.value("events", json::array())) events.push_back(ParseCommonEvent(e));
    out.emplace_back(
        path, BuildCommonFile(events, file.value("utf8", true),
                              static_cast<int>(CheckedInt(file.value("code_page", json(932)), 0, 65535, "code_page"))));
  }
  return out;
}

// Describes a minimal set of data files as JSON entries. The map and tileset entries have formats
// for which BuildDataFilesEntry returns an empty list.
std::vector<json> DefaultDataFileEntries() {
  // Makes a type with a single string item and the given number of unnamed, empty rows.
  auto oneString = [](const std::string& name, const std::string& item, int rows) {
    json rowList = json::array();
    for (int r = 0; r < rows; ++r) rowList.push_back({{"name", ""}, {"values", json::array({""})}});
    return json{{"name", name}, {"items", json::array({{{"name", item}, {"kind", "string"}}})}, {"rows", rowList}};
  };
  // Makes a sound list without rows; the defaults apply once rows are added.
  auto sounds = [](const std::string& name) {
    return json{{"name", name},
                {"items", json::array({{{"name", "ファイル名"}, {"kind", "string"}},
                                       {{"name", "音量"}, {"kind", "number"}, {"default", 100}},
                                       {{"name", "テンポ"}, {"kind", "number"}, {"default", 100}},
                                       {{"name", "開始位置"}, {"kind", "number"}}})},
                {"rows", json::array()}};
  };
  // Gives only a row count, from which ParseType makes unnamed rows holding 0.
  auto variables = [](const std::string& name, int rows) {
    return json{{"name", name},
                {"items", json::array({{{"name", "値"}, {"kind", "number"}}})},
                {"row_count", rows}};
  };
  // A type's number is its position in this list, so the order must not change. The map settings
  // are type 0, the three sound lists 1 to 3, and the numbers in the generated names equal the
  // positions: the loop from 4 to 6 fills types 4 to 6.
  json types = json::array();
  // The map rows: file, music and background sound numbers (-3 by name),
  // loop mode, panorama number (-3 by text), the two sound file names and the
  // panorama text.
  types.push_back(
      {{"name", "マップ設定"},
       {"items", json::array({{{"name", "マップファイル"}, {"kind", "string"}},
                              {{"name", "BGM"}, {"kind", "number"}, {"default", -2}},
                              {{"name", "BGS"}, {"kind", "number"}, {"default", -2}},
                              {{"name", "ループ"}, {"kind", "number"}},
                              {{"name", "遠景"}, {"kind", "number"}, {"default", -2}},
                              {{"name", "BGMファイル"}, {"kind", "string"}},
                              {{"name", "BGSファイル"}, {"kind", "string"}},
                              {{"name", "遠景ファイル"}, {"kind", "string"}}})},
       {"rows", json::array({{{"name", "Map000"}, {"values", json::array({"MapData/Map000.mps"})}}})}});
  types.push_back(sounds("BGM"));
  types.push_back(sounds("BGS"));
  types.push_back(sounds("SE"));
  for (int t = 4; t <= 6; ++t) types.push_back(oneString("システム" + std::to_string(t), "内容", 1));
  // Type 7, with one row: map 0 at 0, 0, the map that the first row of type 0 points to.
  types.push_back({{"name", "登録位置"},
                   {"items", json::array({{{"name", "マップID"}, {"kind", "number"}},
                                          {{"name", "X座標"}, {"kind", "number"}},
                                          {{"name", "Y座標"}, {"kind", "number"}}})},
                   {"rows", json::array({{{"name", "開始位置"}, {"values", json::array({0, 0, 0})}}})}});
  for (int t = 8; t <= 11; ++t) types.push_back(oneString("システム" + std::to_string(t), "内容", 1));
  // The text colours that colour codes pick: red, green and blue per row.
  json colours = json::array();
  // The first element spells out its type, from which the type of the whole list is deduced; the
  // bare braces after it could not supply it.
  for (const auto& [r, g, b] : {std::array<int, 3>{255, 255, 255}, {0, 0, 0}, {255, 80, 80}, {80, 160, 255},
                                {255, 230, 80}, {120, 220, 120}, {200, 120, 255}, {160, 160, 160}})
    colours.push_back({{"name", ""}, {"values", json::array({r, g, b})}});
  types.push_back({{"name", "文字色"},
                   {"items", json::array({{{"name", "R"}, {"kind", "number"}},
                                          {{"name", "G"}, {"kind", "number"}},
                                          {{"name", "B"}, {"kind", "number"}}})},
                   {"rows", colours}});
  types.push_back(oneString("システム13", "内容", 1));
  types.push_back(variables("通常変数", 100));
  // Nine types at positions 15 to 23, after the 100 ordinary variables at 14, so the next loop
  // starts at 24.
  for (int t = 1; t <= 9; ++t) types.push_back(variables("予備変数" + std::to_string(t), 10));
  for (int t = 24; t <= 25; ++t) types.push_back(oneString("システム" + std::to_string(t), "内容", 1));

  std::vector<json> out;
  out.push_back({{"path", "Data/BasicData/SysDataBase"}, {"format", "database"}, {"types", types}});
  out.push_back({{"path", "Data/BasicData/DataBase"},
                 {"format", "database"},
                 {"types", json::array({oneString("ユーザ0", "内容", 1)})}});
  out.push_back({{"path", "Data/BasicData/CDataBase"},
                 {"format", "database"},
                 {"types", json::array({oneString("可変0", "内容", 1)})}});
  // A 20 x 15 start map without tiles and one tileset, so that an empty
  // description starts and walks.
  out.push_back({{"path", "Data/MapData/Map000.mps"}, {"format", "map"}, {"name", "Start"}});
  out.push_back({{"path", "Data/BasicData/TileSetData.dat"},
                 {"format", "tileset"},
                 {"tilesets", json::array({{{"name", "Default"}, {"flag_count", 64}, {"tag_count", 64}}})}});
  out.push_back({{"path", "Data/BasicData/CommonEvent.dat"},
                 {"format", "common_event"},
                 {"events", json::array({{{"name", "コモン0"}, {"commands", json::array()}}})}});
  return out;
}

}  // namespace gamebuild
