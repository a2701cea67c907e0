// Builder formats of the databases, common events and command lists: a type
// is described once (items with name, kind and default; rows with names) and
// both database files are derived from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gamebuild.h"

namespace gamebuild {

// An integer within lo..hi, and a text; errors name `what`.
int64_t CheckedInt(const nlohmann::json& v, int64_t lo, int64_t hi, const std::string& what);
std::string CheckedText(const nlohmann::json& v, const std::string& what);

// Little-endian byte writer of the database and common-event formats.
struct ByteWriter {
  std::vector<uint8_t> bytes;
  bool utf8 = true;
  int codePage = 932;  // strings of files that are not UTF-8
  void U8(uint8_t v) { bytes.push_back(v); }
  void I32(int64_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
  }
  // int32 length counting the NUL, the bytes (encoded for the file), the NUL.
  void String(const std::string& utf8Text);
};

// ---- databases ----

struct DbItemDescription {
  std::string name;
  int kind = 1;  // 1 number, 2 string
  int32_t defaultValue = 0;
  std::string text;  // the item string kept by the definition
  std::vector<std::string> optionTexts;
  std::vector<int32_t> optionValues;
};

struct DbRowDescription {
  std::string name;
  std::vector<int32_t> numbers;      // by number slot
  std::vector<std::string> strings;  // by string slot
};

enum class DbTypeLayout { Count, Marker, MarkerMode };

struct DbTypeDescription {
  std::string name;
  std::string memo;
  int32_t namingMode = 0;
  DbTypeLayout layout = DbTypeLayout::MarkerMode;
  int32_t marker = -2;  // with MarkerMode: -2 or less
  std::vector<DbItemDescription> items;
  std::vector<DbRowDescription> rows;
  std::vector<uint8_t> settings = std::vector<uint8_t>(100, 0);
};

struct DatabaseDescription {
  uint8_t version = 0xC2;  // 0xC0 writes definitions without their extended part
  uint8_t trailing = 0;    // 0: the version byte
  EnvelopeDescription envelope;   // of the ".dat"; key-protected also scrambles the ".project"
  std::vector<DbTypeDescription> types;
};

struct DatabaseFiles {
  std::vector<uint8_t> dat;
  std::vector<uint8_t> project;
};

// A row with every item at its default (numbers) or empty (strings).
DbRowDescription DefaultRow(const DbTypeDescription& type, const std::string& name = std::string());

DatabaseDescription ParseDatabase(const nlohmann::json& description);
DatabaseFiles BuildDatabaseFiles(const DatabaseDescription& spec);
// The key byte a key-protected database uses (first byte of the key block).
int8_t DatabaseKeyByte(const DatabaseDescription& spec);

// Everything the runtime reads from a database pair, as JSON; `basePath`
// without extension.
nlohmann::json DumpDatabase(const std::string& basePath);

// ---- commands and common events ----

struct MoveCommandDescription {
  uint8_t code = 0;
  std::vector<int32_t> args;
  std::string text;
};

struct MoveRouteDescription {
  uint8_t moveType = 0, animationSpeed = 3, moveSpeed = 3, frequency = 3, options = 3, flags = 2;
  std::vector<MoveCommandDescription> commands;
};

struct CommandDescription {
  std::vector<int32_t> args{0};  // args[0] is the code
  uint8_t indent = 0;
  std::vector<std::string> strings;
  std::optional<MoveRouteDescription> route;
};

struct CommonEventDescription {
  std::string name;
  uint8_t trigger = 0x20;
  int32_t conditionVariable = 2000000;
  int32_t conditionValue = 0;
  std::vector<CommandDescription> commands;  // the end-of-list command is appended
  bool terminate = true;              // false: store the list as given
  std::vector<uint8_t> byteList{0};
  std::string byteListText;
  int sections = 5;  // 1 to 5: how many sections the record stores
  int32_t returnCell = -1;
};

struct CommonEventFileDescription {
  uint8_t version = 0x90;
  uint8_t trailing = 0x90;
  EnvelopeDescription envelope;
  std::vector<CommonEventDescription> events;
};

// Commands as readable JSON: [code, [args], {"indent": n, "strings": [...], "route": {...}}].
CommandDescription ParseCommand(const nlohmann::json& command);
nlohmann::json CommandToJson(int32_t code, const std::vector<int32_t>& argsAfterCode, int indent,
                             const std::vector<std::string>& strings, const nlohmann::json& route);
CommonEventDescription ParseCommonEvent(const nlohmann::json& event);
CommonEventFileDescription ParseCommonEventFile(const nlohmann::json& description);

// A command list, a common-event record, "CommonEvent.dat" and ".common" files.
// A move route: its six setting bytes, the command count and the commands.
void WriteMoveRoute(ByteWriter& w, const MoveRouteDescription& route);
void WriteCommandList(ByteWriter& w, const std::vector<CommandDescription>& commands, bool terminate);
void WriteCommonEventRecord(ByteWriter& w, const CommonEventDescription& event, int32_t id);
std::vector<uint8_t> BuildCommonEventDat(const CommonEventFileDescription& spec);
std::vector<uint8_t> BuildCommonFile(const std::vector<CommonEventDescription>& events, bool utf8, int codePage = 932);

nlohmann::json DumpCommonEventDat(const std::string& path);
nlohmann::json DumpCommonFile(const std::string& path);

// ---- descriptions as "files" entries ----

// Builds a "files" entry of format "database" (two files: path + ".dat" and
// path + ".project"), "common_event" or "common_file". Returns the files as
// (relative path, bytes); an entry of another format gives nothing.
std::vector<std::pair<std::string, std::vector<uint8_t>>> BuildDataFilesEntry(const nlohmann::json& file);

// The entries a playable game needs from these formats: the system database
// (the types start-up and the title point read: sound lists, the start
// position in type 7, the variable sizes in types 14 to 23), an empty user and
// variable database and one common event.
std::vector<nlohmann::json> DefaultDataFileEntries();

}  // namespace gamebuild
