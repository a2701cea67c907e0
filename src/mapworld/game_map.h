// The current map: its number, its copy of the map file's tiles and of its
// tileset's flags and tags, scroll, shake, zoom, events and the common-event
// runners (which survive map changes), with the cell tests that movement asks.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gamedata/event_command.h"
#include "gamedata/map_file.h"
#include "gamedata/tileset.h"
#include "interpreter/character_ref.h"
#include "interpreter/common_event_runner.h"
#include "mapworld/event_row_index.h"
#include "mapworld/game_event.h"

constexpr int MAP_TILE_IMAGE_COUNT = 32;
// Tile ids: below this an ordinary tile, k × 100,000 + pieces an autotile k.
constexpr int32_t MAP_AUTOTILE_BASE = 100000;
constexpr int32_t MAP_EMPTY_TILE = 100000;
// The flag index of ordinary tile t is t + this.
constexpr int32_t MAP_TILE_FLAG_OFFSET = 32;
constexpr int32_t MAP_FRAME_COUNTER_PERIOD = 2400000;

// Tile flag bits.
constexpr int32_t TILE_BLOCK_DOWN = 0x1;   // with TILE_QUARTERS: the lower-right quarter is solid
constexpr int32_t TILE_BLOCK_LEFT = 0x2;   // ... the lower-left quarter
constexpr int32_t TILE_BLOCK_RIGHT = 0x4;  // ... the upper-right quarter
constexpr int32_t TILE_BLOCK_UP = 0x8;     // ... the upper-left quarter
constexpr int32_t TILE_WALL = 0xF;
constexpr int32_t TILE_ABOVE_CHARACTERS = 0x10;
constexpr int32_t TILE_QUARTERS = 0x20;
constexpr int32_t TILE_BUSH = 0x40;
constexpr int32_t TILE_COUNTER = 0x80;
constexpr int32_t TILE_TEST_BELOW = 0x200;

class Game_Map {
 public:
  // ---- the map file's part ----
  std::string mapName;
  int32_t tilesetNumber = 0;
  int32_t width = 0;   // W, in tiles
  int32_t height = 0;  // H, in tiles
  // Tile ids per layer (0 bottom, 2 top), column by column: [x * height + y].
  std::array<std::vector<int32_t>, MAP_LAYER_COUNT> layers;

  // The copy of the map's tileset (a fresh one for a number outside the list).
  Data_TileSet tileset;

  // ---- fields, in record order ----
  int32_t mapId = -1;          // -1 before the first transfer
  int32_t displayX = 0;        // scroll position in quarter pixels
  int32_t displayY = 0;
  int32_t scrollDirectionX = 0, scrollDirectionY = 0;
  int32_t scrollRemainingX = 0, scrollRemainingY = 0;
  int32_t scrollSpeedX = 0, scrollSpeedY = 0;
  std::array<std::string, MAP_TILE_IMAGE_COUNT> tileImages;
  uint8_t refreshRequest = 0;  // re-evaluate every event page at the next update
  std::vector<uint8_t> tagBytes;      // terrain tags by flag index
  std::vector<int32_t> flagWords;     // tile flags by flag index
  std::vector<int32_t> setupFlagWords;
  std::vector<Game_Event> events;     // in map-file order
  // The parallel common events; built once, kept over map changes.
  std::vector<Game_CommonEventRunner> runners;
  int32_t frameCounter = 0;
  uint8_t loopX = 0, loopY = 0;
  int32_t shakeOffsetX = 0, shakeOffsetY = 0;
  // The screen shake per axis: [0] horizontal, [1] vertical.
  std::array<int32_t, 2> shakeAmplitude{}, shakeSpeed{}, shakeRemaining{}, shakeDirection{};
  // 64 bits: the largest amplitude and speed step by 2^36 a frame.
  std::array<int64_t, 2> shakePhase{};
  std::vector<int32_t> reservedList;
  int32_t zoomTargetX = 0, zoomStartX = 0, zoomTargetY = 0, zoomStartY = 0;
  int32_t zoomTarget = 100, zoomStart = 100;
  int32_t zoomDuration = 0, zoomRemaining = 0;
  int32_t zoomX = 0, zoomY = 0, zoom = 100;
  std::map<std::string, int32_t> eventNames;
  // The first tile row the tile map drew last (written by the tile map); the
  // lower wrap bound of characters drawn beyond the map's edge.
  int32_t firstDrawnTileRow = 0;
  // Set during the map update right after a reset or a load: the page
  // refresh keeps the appearance the save brought.
  bool updatingAfterReset = false;

  // ---- set-up and the frame (built with the map's events) ----
  // Loads map `mapId` and builds its events; on failure the game state becomes -1.
  void Setup(int32_t mapId);
  // Starts the map's music and background sound.
  void PlayMapAudio();
  // One frame: the frame command count starts again, a requested refresh,
  // scroll, shake, zoom and every event. `afterReset`: the update that
  // completes a reset or a load.
  void Update(bool afterReset = false);
  // Every common-event runner's frame, in list order; stops when the frame is to end.
  void UpdateRunners();
  // A scroll command of (dx, dy) quarter pixels at speed 0..8 and above.
  void StartScroll(int32_t dx, int32_t dy, int32_t speed);
  // Slot 0 shakes vertically, 1 horizontally: amplitude 2^a, speed 2^b, n frames.
  void StartShake(int32_t a, int32_t b, int32_t slot, int32_t frames);
  void StopShake();
  void UpdateShake();
  void StartZoom(int32_t x, int32_t y, int32_t zoomPercent, int32_t frames);
  // The view centred on half-tile cell (x, y) as far as the map allows.
  void CenterScrollOn(int32_t x, int32_t y);
  // Every event page and common-event runner re-evaluated; clears the request.
  void RefreshEvents();
  // Reads the map file again and replaces only its tile layers.
  void ReloadTileLayers(int32_t mapId);
  bool IsScrolling() const;

  // The map event `id` of this map as the interpreter finds it, or null.
  Game_Event* FindEvent(int32_t id);
  // The character ID of a character as an interpreter's character argument names it.
  int32_t CharacterIdOf(const class Game_Character* character) const;
  // True while any map event runs a forced move route.
  bool AnyForcedRouteRunning() const;
  // Stops the forced move routes of every map event.
  void StopForcedRoutes();
  // The first event with a start request that is not being erased: takes the
  // request (unless its trigger kind is 1), turns it toward the player,
  // copies its current page's commands and gives its id; -1 when none.
  int32_t TakeStartingEvent(EventCommandList& commands);

  // ---- size, tiles and scroll ----
  int32_t GetWidth() const { return width; }
  int32_t GetHeight() const { return height; }
  // Sizes the three layers to W × H, every cell `tile`.
  void ResizeLayers(int32_t w, int32_t h, int32_t tile);
  // The tile id at tile (tx, ty) of `layer`; the empty tile outside the layer.
  int32_t TileAt(int layer, int32_t tx, int32_t ty) const;
  void SetTile(int layer, int32_t tx, int32_t ty, int32_t tile);
  // The positions in `events` of the events standing in row y = `row`, in
  // no fixed order (event_row_index.h).
  const std::vector<uint32_t>& EventsInRow(int32_t row);
  // Called by Game_Character::SetCell after it changed `c`'s row.
  void NoteRowChange(const Game_Character& c);
  // The first map event in list order with this id (movement's own lookup),
  // or null; ids may repeat (event_row_index.h).
  Game_Event* EventById(int32_t id);
  // The last map event in list order with this id, or null.
  Game_Event* LastEventById(int32_t id);
  void ScrollDown(int32_t n);
  void ScrollRight(int32_t n);
  void ScrollUp(int32_t n);
  void ScrollLeft(int32_t n);

  // ---- cell tests ----
  // The flag index of half-tile cell (x, y) on `layer`, wrapped into the map; -1 none.
  int32_t GetTileFlagIndex(int32_t x, int32_t y, int layer) const;
  bool IsValidCell(int32_t x, int32_t y, bool twoRow) const;
  // May a character at (x, y) leave (or enter) its cell toward d with steps of s?
  bool IsPassable(int32_t x, int32_t y, int32_t d, int32_t s, bool twoRow) const;
  bool IsCellWalkable(int32_t x, int32_t y) const;
  bool IsBushCell(int32_t x, int32_t y) const;
  bool IsCounterCell(int32_t x, int32_t y) const;
  int32_t GetTerrainTagAt(int32_t x, int32_t y) const;

  // The save record. Reading with `setUp` sets map `mapId` up from the game
  // files first; false on a short record (overrun flag set).
  void WriteSave(SaveDataBuffer& b) const;
  bool ReadSave(SaveDataBuffer& b, bool setUp);


 private:
  void ApplyPanorama();
  bool ReadLayers(SaveDataBuffer& b);
  void UpdateScroll();
  void UpdateZoom();
  bool ColumnPasses(int32_t c, int32_t r, int32_t x, int32_t y, int32_t d, int32_t s) const;
  // From `layer` down, the first non-empty flag index (0 when all are empty);
  // `layer` ends on the layer that gave it.
  int32_t FirstFilledIndex(int32_t x, int32_t y, int& layer) const;

  EventRowIndex eventRows_;
  // Where AnyForcedRouteRunning last found a route running (any place in the list).
  mutable size_t forcedRouteHint_ = 0;
};

extern Game_Map GameMap;

// The character an interpreter names: a map event of the current map or a
// party member of the player; null when there is none.
Game_Character* FindCharacter(CharacterRef character);

// The test-play reload: common events, system and user databases, tilesets,
// the runners and the current map read again; the scroll stays.
void ReloadCommonEvents();

// No visible, solid map event covers cell (x, y).
bool IsCellFreeOfEvents(int32_t x, int32_t y);
