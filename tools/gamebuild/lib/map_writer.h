// Builder format of map files: header and envelope, the map's name, tileset
// and size, three tile layers (or the stored "no tiles" block) and the map
// events with their pages. The structs serve large generated maps without JSON.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db_writer.h"
#include "gamebuild.h"

namespace gamebuild {

struct MapConditionDescription {
  uint8_t flags = 0x20;  // bit 0 in use, bits 4-7 the comparison
  int32_t left = 0;
  int32_t right = 0;
};

struct MapPageDescription {
  int32_t graphic = -1;
  std::string graphicFile;
  uint8_t direction = 2, pattern = 1, opacity = 255, blend = 0;
  uint8_t trigger = 0;
  std::vector<MapConditionDescription> conditions;  // up to four; the rest not in use
  MoveRouteDescription route;
  std::vector<CommandDescription> commands;  // the end-of-list command is appended
  bool terminate = true;              // false: store the list as given
  std::vector<uint8_t> settings{0, 0, 0};
  // Stored counts in place of the true ones (damaged-file tests).
  std::optional<int32_t> commandCount, settingsCount;
};

struct MapEventDescription {
  int32_t id = 0;
  std::string name;
  int32_t x = 0, y = 0;
  std::vector<MapPageDescription> pages{MapPageDescription()};
  std::vector<uint8_t> unusedBytes;  // the byte list the runtime skips
  std::optional<int32_t> pageCount, unusedCount;
};

struct MapDescription {
  uint8_t version = 'f';
  EnvelopeDescription envelope;
  std::string name;
  int32_t tileset = 0;
  int32_t width = 20, height = 15;
  // Column by column (tile (x, y) at x * height + y); absent: the -1 block.
  std::optional<std::array<std::vector<int32_t>, 3>> layers;
  std::vector<MapEventDescription> events;  // written in this order
  std::optional<int32_t> eventCount;
};

MapDescription ParseMap(const nlohmann::json& description);
std::vector<uint8_t> BuildMapFile(const MapDescription& spec);
// A "files" entry of format "map".
std::vector<uint8_t> BuildMapFile(const nlohmann::json& description);
// What the runtime reads from a map file, as a description of the same map
// (with "loaded" and "checksum"); never moves a damaged file aside.
nlohmann::json DumpMapFile(const std::string& path);

}  // namespace gamebuild
