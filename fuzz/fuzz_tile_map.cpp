// Tile map fuzz target: map cells, tile flags, chip size, window scale, zoom,
// scroll, shake, looping and drawing settings through the three passes and
// the tile queries. Any input draws or skips cells, never a crash, a read
// outside the next-layer table or a handle left behind.
//
// Input: 8 setting bytes (chip size, scale, width, height, loop, mode,
// zoom expansion, smooth zoom), 8 int32 (zoom, zoom centre x and y, scroll x
// and y, shake x and y, frame counter), then int32 flag words (the first 8)
// and tile ids, layer by layer, as far as the input goes. Negative ids end
// the program by design (after their report), so they are taken as positive.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "fuzz_tiles.h"
#include "gamedata/startup_values.h"
#include "mapworld/current_map_layers.h"
#include "mapworld/game_map.h"
#include "mapworld/tile_map.h"
#include "platform/kit.h"
#include "presentation/game_screen.h"
#include "presentation/graphic_cache.h"
#include "shellstate/game_system.h"

namespace {

constexpr int kChipSizes[3] = {16, 32, 48};

// Per chip size: a base image, a two-frame autotile, one narrower than a tile and a short one.
void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  const std::string& data = StartFuzzGame("vesk_fuzz_tile_map");
  for (const int t : kChipSizes) {
    const std::string dir = data + std::to_string(t) + "/";
    std::filesystem::create_directories(dir);
    WriteFuzzPng(dir + "base.png", 8 * t, 2 * t);
    WriteFuzzPng(dir + "auto.png", 2 * t, 5 * t);
    WriteFuzzPng(dir + "narrow.png", t / 2, 5 * t);
    WriteFuzzPng(dir + "short.png", t, t);
  }
}

// The graphic cache keeps the tile images of one chip size from run to run,
// and is cleared when a run takes another (the fuzzer mutates one input
// several times in a row, mostly keeping its chip size). Decoding them anew
// took two fifths of a run: kept, the target runs 1120 inputs per CPU second
// under ASan instead of 570. Every other image a run makes must be gone at
// its end.
void KeepTileImagesOf(int chipSize) {
  static int cachedFor = 0;
  if (chipSize == cachedFor) return;
  ClearGraphicCache();
  cachedFor = chipSize;
}

int CachedImageCount() {
  size_t n = 0;
  for (const std::vector<int32_t>& handles : GraphicCache.handleLists) n += handles.size();
  return static_cast<int>(n);
}

void SetUpMap(const uint8_t* s, FuzzReader& in, int32_t* scrollX, int32_t* scrollY) {
  const int t = kChipSizes[s[0] % 3];
  ChipSize = t;
  WindowScale = 1 + s[1] % 2;
  ScreenPixelWidth = 160 * WindowScale;
  ScreenPixelHeight = 120 * WindowScale;
  SizeFuzzBackScreen(ScreenPixelWidth, ScreenPixelHeight);
  GameMap = Game_Map();
  GameMap.width = s[2] % 16;
  GameMap.height = s[3] % 16;
  GameMap.loopX = s[4] & 1;
  GameMap.loopY = (s[4] >> 1) & 1;
  GameScreen.tileDrawMode = (s[5] % 3 == 2) ? 2 : 0;
  GameScreen.zoomExpansion = s[6] & 1;
  GameScreen.smoothZoom = s[7] & 1;
  GameMap.zoom = in.Int();
  // From 1 % to 50 % a looping map repeats its cells over a window of up to
  // 150 x 150 cells, drawn in a few pixels each: 20-100 ms a run, the
  // fuzzer's time spent on one loop. Maps that do not loop keep every zoom
  // (their window is the same, only their own cells are drawn), and so does
  // a zoom of 0 or less, which draws nothing.
  if ((GameMap.loopX || GameMap.loopY) && GameMap.zoom > 0 && GameMap.zoom < 50) GameMap.zoom = 50;
  GameMap.zoomX = in.Int();
  GameMap.zoomY = in.Int();
  *scrollX = in.Int();
  *scrollY = in.Int();
  GameMap.shakeOffsetX = in.Int();
  GameMap.shakeOffsetY = in.Int();
  GameMap.frameCounter = in.Int();
  const std::string folder = std::to_string(t) + "/";
  GameMap.tileImages[0] = folder + "base.png";
  GameMap.tileImages[1] = folder + "auto.png";
  GameMap.tileImages[2] = folder + "narrow.png";
  GameMap.tileImages[3] = folder + "short.png";
  GameMap.tileImages[31] = folder + "auto.png";
  GameMap.flagWords.assign(MAP_TILE_FLAG_OFFSET + 16, 0);
  for (int i = 0; i < 8; ++i) GameMap.flagWords[static_cast<size_t>(i * 5) % GameMap.flagWords.size()] = in.Int();
  GameMap.ResizeLayers(GameMap.width, GameMap.height, MAP_EMPTY_TILE);
  for (int l = 0; l < MAP_LAYER_COUNT; ++l)
    for (int x = 0; x < GameMap.width; ++x)
      for (int y = 0; y < GameMap.height && in.left; ++y) {
        const int32_t id = in.Int();
        GameMap.SetTile(l, x, y, id == INT32_MIN ? 0 : (id < 0 ? -id : id));
      }
  GameSystem.mapView.tileWindow[TILEWINDOW_FIRST_COLUMN] = TILEMAP_WINDOW_UNSET;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  FuzzFullLengthInputs(argc, argv, 4096);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kSettings = 8;
  if (size < kSettings) return 0;
  SetUpOnce();
  KeepTileImagesOf(kChipSizes[data[0] % 3]);
  const int imagesBefore = CountLiveImages() - CachedImageCount();
  FuzzReader in{data + kSettings, size - kSettings};
  int32_t scrollX = 0, scrollY = 0;
  SetUpMap(data, in, &scrollX, &scrollY);

  Game_TileMap& tiles = FreshFuzzTileMap();
  tiles.Construct();
  tiles.scrollX = scrollX;
  tiles.scrollY = scrollY;
  tiles.DrawLayerPass(0, 0);
  for (int r = -2; r < GameMap.height + 2; ++r) tiles.DrawLayerPass(1, r);
  tiles.DrawLayerPass(2, 0);
  if (!TableWithin(tiles.nextLayer, -1, 2)) __builtin_trap();
  if (tiles.nextLayer.size() != size_t{TILEMAP_TABLE_SIDE} * TILEMAP_TABLE_SIDE) __builtin_trap();
  for (int selector = -1; selector <= 6; ++selector)
    Game_TileMap::QueryTileInfo(selector, data[0] % 33, data[1] - 128, data[2] - 128, data[3] % 4 - 1, data[4] & 1);

  tiles.Destroy();
  CurrentMapLayers.tileMap = nullptr;
  if (CountLiveImages() - CachedImageCount() != imagesBefore) __builtin_trap();
  return 0;
}
