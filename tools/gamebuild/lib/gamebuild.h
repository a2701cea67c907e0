// The game-data builder: turns a JSON description into game data files, byte
// for byte the same for the same description. It shares the envelope's
// primitives (random sequence, scrambler, checksum) and the code-page codecs
// with the runtime, never the runtime's readers; `DumpFile` reads files back
// through the runtime's own readers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gamedata/data_file.h"

namespace gamebuild {

struct BuildError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Bytes written as hexadecimal text (blanks between digits allowed); a
// stray character or an odd digit count is a BuildError naming `what`.
std::vector<uint8_t> HexBytes(const std::string& hex, const std::string& what);

// `object` must be an object holding none but the `allowed` keys.
void CheckKeys(const nlohmann::json& object, std::initializer_list<const char*> allowed, const std::string& where);

// How a data file is wrapped.
struct EnvelopeDescription {
  DataFileForm form = DataFileForm::Scrambled;
  uint8_t seeds[3] = {0, 0, 0};
  bool utf8 = true;
  uint8_t protectionLead[5] = {0, 0, 0, 0, 0};  // key-protected form only
  std::vector<uint8_t> protectionData;          // the block's L bytes
};

// Reads the "envelope" object of a file description (missing = defaults).
EnvelopeDescription ParseEnvelope(const nlohmann::json& envelope, DataFileKind kind);

// Header + body in the given form, with the checksum where the kind has one.
std::vector<uint8_t> WrapEnvelope(DataFileKind kind, const std::vector<uint8_t>& body, const EnvelopeDescription& spec);

// One named value of "Game.dat".
struct GameDatField {
  const char* name;
  enum Kind { Byte, Short, String } kind;
  int index;
  int defaultValue;            // bytes and shorts
  const char* defaultText;     // strings
};
const std::vector<GameDatField>& GameDatFields();

// A whole file from its description (the object of one "files" entry).
std::vector<uint8_t> BuildFile(const nlohmann::json& file);
std::vector<uint8_t> BuildGameDat(const nlohmann::json& file);

// Writes every file of a description below outDir (created when missing).
void BuildGame(const nlohmann::json& description, const std::string& outDir);

// What the runtime reads from a file, as JSON. `kind` is empty to choose by
// file name ("Game.dat"), or an envelope kind name ("game_dat", "tileset",
// "database", "common_event", "map", "save") to show a raw envelope.
nlohmann::json DumpFile(const std::string& path, const std::string& kind);

// Kind names used in descriptions.
DataFileKind ParseKind(const std::string& name);

}  // namespace gamebuild
