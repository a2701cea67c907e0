// Builder format of the tileset file ("BasicData/TileSetData.dat"): any of
// its four format levels, with the separator and closing bytes open to
// damage for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gamebuild.h"

namespace gamebuild {

struct TileSetDescription {
  std::string name;
  std::vector<std::string> fileNames;  // up to the level's stored count; the rest are written empty
  std::vector<int32_t> tags;           // 0..255 each
  std::vector<int32_t> flags;          // one byte each at level 1
  uint8_t separator = 0xFF;
};

struct TileSetFileDescription {
  int level = 4;
  uint8_t versionByte = 0xD2;  // follows the level unless given
  uint8_t closingByte = 0xCF;
  EnvelopeDescription envelope;
  std::vector<TileSetDescription> tileSets;
};

// A "files" entry of format "tileset".
TileSetFileDescription ParseTileSetFile(const nlohmann::json& description);
std::vector<uint8_t> BuildTileSetFile(const TileSetFileDescription& spec);

// What the runtime's reader takes from a tileset file, with the messages it showed.
nlohmann::json DumpTileSetFile(const std::string& path);

}  // namespace gamebuild
