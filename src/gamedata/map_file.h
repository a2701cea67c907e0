// Map files: a map's name, tileset and size, three layers of tile numbers and
// the map events with their pages and start conditions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/event_command.h"
#include "gamedata/map_file_store.h"
#include "gamedata/map_file_text.h"
#include "gamedata/stable_list.h"

struct RecordReader;

constexpr int32_t MAP_LAYER_COUNT = 3;
constexpr int32_t MAP_NO_TILE = 100000;
// A map holds at most this many tiles a layer (4096 x 4096); a larger size is
// a damaged file.
constexpr int64_t MAP_TILE_LIMIT = 16777216;
constexpr int32_t MAP_DEFAULT_WIDTH = 20;
constexpr int32_t MAP_DEFAULT_HEIGHT = 15;
// Stored in place of the tile block when the map has no stored tiles.
constexpr int32_t MAP_NO_TILE_BLOCK = -1;
constexpr int32_t PAGE_CONDITION_COUNT = 4;

struct Data_MapInfo {
  std::string name = DefaultName();
  int32_t tilesetNumber = 0;
  int32_t width = MAP_DEFAULT_WIDTH;   // in tiles
  int32_t height = MAP_DEFAULT_HEIGHT;
  int32_t eventCount = 0;  // as stored

  static std::string DefaultName();
  bool Read(RecordReader& r);
};

// The start trigger of an event page and up to four comparisons of two
// variable IDs, tested in order until the first one not in use.
struct Data_PageCondition {
  uint8_t trigger = 0;
  // Bit 0: in use; bits 4 to 7: the comparison (0 >, 1 >=, 2 =, 3 <=, 4 <,
  // 5 !=, 6 the AND of both equals the stored right value, 7-15 never).
  uint8_t flags[PAGE_CONDITION_COUNT] = {0x20, 0x20, 0x20, 0x20};
  int32_t left[PAGE_CONDITION_COUNT] = {};   // variable IDs
  int32_t right[PAGE_CONDITION_COUNT] = {};  // variable IDs (below 1,000,000 literal numbers)

  bool Read(RecordReader& r);
  // The page test for the event `eventId`. This-event IDs are rebased to the
  // event first; `readNumber` reads a numeric variable by ID (the variable
  // store lies above game data).
  bool IsMet(int32_t eventId, int32_t (*readNumber)(int32_t id)) const;
};

struct Data_EventPage {
 private:
  // The file its waiting texts, route and commands lie in (none when read
  // without one). Declared first, so that it goes last.
  MapFileStoreRef file_;

 public:
  int32_t graphicNumber = -1;
  MapText graphicFile;
  uint8_t direction = 2;  // numpad code
  uint8_t pattern = 1;
  uint8_t opacity = 255;
  uint8_t blendMode = 0;
  Data_PageCondition condition;
  // The page's movement settings (move type, speeds, frequency, options) and
  // its own route.
  PageMoveRoute movement;
  int32_t commandCount = 0;  // as stored
  PageCommandList commands = PageCommandList(1);  // ends with CMD_END_OF_LIST once read
  // At least three entries: 0 event information, 1 and 2 the extra contact
  // range across and down. Kept inside the page up to eight entries: a map
  // holds thousands of pages, each of which would otherwise allocate three bytes.
  CellVector<uint8_t, 8> settings{0, 0, 0};

  Data_EventPage() = default;
  // A page about to be read (see Data_MapEvent::Read): no command list is made
  // for the reader to replace.
  struct Unread {};
  explicit Data_EventPage(Unread) : commands() {}

  // With `file` (the store of the bytes r reads), the commands and the
  // route's commands wait there as stored and the graphic file name waits
  // too; without, everything is read now.
  bool Read(RecordReader& r, const MapFileStoreRef& file = MapFileStoreRef());
};

struct Data_MapEvent {
 private:
  // The file its waiting name lies in (see Data_EventPage), and in whose
  // memory the pages it read lie.
  MapFileStoreRef file_;

 public:
  int32_t id = -1;
  MapText name;
  int32_t x = 0;  // in tiles
  int32_t y = 0;
  int32_t pageCount = 1;  // as stored
  // Read from a file, the pages lie in the file's memory (a map holds
  // thousands of events, each of which would otherwise allocate its pages
  // apart); copies and moves hold theirs in memory of their own.
  CellVector<Data_EventPage> pages = CellVector<Data_EventPage>(1);

  Data_MapEvent() = default;
  // An event about to be read: without pages, Read makes them as they are
  // read, the default page only when none is stored. (Read on an event with
  // pages reads over its first one and adds the others.)
  struct Unread {};
  explicit Data_MapEvent(Unread) : pages() {}
  Data_MapEvent(const Data_MapEvent&) = default;
  Data_MapEvent(Data_MapEvent&&) noexcept = default;
  Data_MapEvent& operator=(const Data_MapEvent& o) {
    if (this != &o) *this = Data_MapEvent(o);
    return *this;
  }
  // The pages held go before the file whose memory they may lie in.
  Data_MapEvent& operator=(Data_MapEvent&& o) noexcept;

  bool Read(RecordReader& r, const MapFileStoreRef& file = MapFileStoreRef());
};

struct Data_MapFile {
  Data_MapInfo info;
  // layers[l] holds width x height tile numbers column by column: tile (x, y)
  // is element x * height + y (the order of the file). MAP_NO_TILE: none.
  std::array<std::vector<int32_t>, MAP_LAYER_COUNT> layers;
  // In ascending order of id; events of equal id in file order. Events and
  // pages copied or moved out keep what they need of the file after the map
  // is freed or read over.
  std::vector<Data_MapEvent> events;

  Data_MapFile() { Reset(); }

  // Default info, layers sized to it, no events.
  void Reset();
  // Three layers of width x height tiles of the info, every tile MAP_NO_TILE.
  void ResetLayers();

  int32_t Tile(int layer, int32_t x, int32_t y) const { return layers[layer][TileIndex(x, y)]; }
  void SetTile(int layer, int32_t x, int32_t y, int32_t tile) { layers[layer][TileIndex(x, y)] = tile; }
  size_t TileIndex(int32_t x, int32_t y) const {
    return static_cast<size_t>(x) * static_cast<size_t>(info.height) + static_cast<size_t>(y);
  }

  // Reads BasePath + name. False after its message box: a missing file or an
  // empty name leaves the record unchanged; a damaged file leaves the info
  // read so far with layers sized to it (the defaults when the size itself
  // was bad) and the events read before the damage.
  bool Load(const std::string& name);

  // The index of the first event with this id, -1 when none: what a search
  // from index 0 finds, found by halving over the ordered list.
  int32_t FindEventIndex(int32_t id) const;

  // The file the events were last read from (see ReadMapFileBody).
  MapFileStoreRef& StoredFile() { return file_; }

 private:
  MapFileStoreRef file_;
};

// The body of a map file after its 20-byte header, already unscrambled; the
// result is whether it was read whole. Shows no message. The events keep
// their commands as stored, in a copy of r's bytes, which r reads from then on.
bool ReadMapFileBody(Data_MapFile& map, RecordReader& r);
