// Map files: a map's name, tileset and size, three layers of tile numbers and
// the map events with their pages and start conditions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/event_command.h"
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
  int32_t graphicNumber = -1;
  MapText graphicFile;
  uint8_t direction = 2;  // numpad code
  uint8_t pattern = 1;
  uint8_t opacity = 255;
  uint8_t blendMode = 0;
  Data_PageCondition condition;
  // The page's movement settings (move type, speeds, frequency, options) and
  // its own route.
  Data_MoveRoute movement;
  int32_t commandCount = 0;  // as stored
  EventCommandList commands = EventCommandList(1);  // ends with CMD_END_OF_LIST once read
  // At least three entries: 0 event information, 1 and 2 the extra contact
  // range across and down. Kept inside the page up to eight entries: a map
  // holds thousands of pages, each of which would otherwise allocate three bytes.
  CellVector<uint8_t, 8> settings{0, 0, 0};

  Data_EventPage() = default;
  // A page about to be read (see Data_MapEvent::Read): no command list is made
  // for the reader to replace.
  struct Unread {};
  explicit Data_EventPage(Unread) : commands() {}

  // The commands and route go into `arena` when given (see Data_MapFile),
  // and with `decoding` the graphic file name waits there too.
  bool Read(RecordReader& r, ChunkArena* arena = nullptr, const StoredTextDecoding* decoding = nullptr);
};

struct Data_MapEvent {
  int32_t id = -1;
  std::string name;
  int32_t x = 0;  // in tiles
  int32_t y = 0;
  int32_t pageCount = 1;  // as stored
  std::vector<Data_EventPage> pages = std::vector<Data_EventPage>(1);

  Data_MapEvent() = default;
  // An event about to be read: without pages, Read makes them as they are
  // read, the default page only when none is stored. (Read on an event with
  // pages reads over its first one and adds the others.)
  struct Unread {};
  explicit Data_MapEvent(Unread) : pages() {}

  bool Read(RecordReader& r, ChunkArena* arena = nullptr, const StoredTextDecoding* decoding = nullptr);
};

struct Data_MapFile {
 private:
  // The commands and routes of the events read lie in this memory, which goes
  // with the events as a whole: a map's thousands of small lists are neither
  // allocated nor freed one by one. Declared first, so it outlives the events.
  ChunkArena arena_;

 public:
  Data_MapInfo info;
  // layers[l] holds width x height tile numbers column by column: tile (x, y)
  // is element x * height + y (the order of the file). MAP_NO_TILE: none.
  std::array<std::vector<int32_t>, MAP_LAYER_COUNT> layers;
  // In ascending order of id; events of equal id in file order. Copy events
  // and pages out of a map file: an event moved out still uses the memory of
  // the map file it was read into.
  std::vector<Data_MapEvent> events;

  Data_MapFile() { Reset(); }
  // A copy holds its commands in memory of its own.
  Data_MapFile(const Data_MapFile& o) : info(o.info), layers(o.layers), events(o.events) {}
  Data_MapFile(Data_MapFile&& o) noexcept
      : arena_(std::move(o.arena_)), info(std::move(o.info)), layers(std::move(o.layers)), events(std::move(o.events)) {}
  Data_MapFile& operator=(const Data_MapFile& o) {
    if (this != &o) *this = Data_MapFile(o);
    return *this;
  }
  Data_MapFile& operator=(Data_MapFile&& o) noexcept {
    if (this != &o) {
      events.clear();  // before the memory they lie in goes
      arena_ = std::move(o.arena_);
      info = std::move(o.info);
      layers = std::move(o.layers);
      events = std::move(o.events);
    }
    return *this;
  }
  ~Data_MapFile() { events.clear(); }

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

  // The memory the events read lie in (ReadMapFileBody).
  ChunkArena& EventArena() { return arena_; }
};

// The body of a map file after its 20-byte header, already unscrambled; the
// result is whether it was read whole. Shows no message.
bool ReadMapFileBody(Data_MapFile& map, RecordReader& r);
