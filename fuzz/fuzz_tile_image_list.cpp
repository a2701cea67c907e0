// Tile image list fuzz target: map-setting texts as scripts write them, then
// the list loaded and drawn over a small map in tile drawing mode 1. Any
// text fills, refuses or reports; any list and map state draws or skips
// cells, never a crash, a read outside the per-cell tables or an image
// left behind.
//
// Input: 8 setting bytes (scale, width, height, loop, frame-counter byte,
// zoom byte, stale flag, chip size), 6 int32 (zoom centre x and y, scroll x
// and y, shake x and y), then tile ids as int32 (one per cell of layer 0,
// then layers 1 and 2) up to a 0xFF byte; the rest is map-setting texts,
// one a line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "commands/tile_image_list_text.h"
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

// Images the texts can name: a tile, a tall one, a strip of frames and a tiny one.
void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  const std::string& dir = StartFuzzGame("vesk_fuzz_tile_image_list");
  WriteFuzzPng(dir + "a.png", 16, 16);
  WriteFuzzPng(dir + "b.png", 16, 48);
  WriteFuzzPng(dir + "c.png", 32, 128);
  WriteFuzzPng(dir + "d.png", 1, 1);
}

void SetUpMap(const uint8_t* s, FuzzReader& in, int32_t* scrollX, int32_t* scrollY) {
  WindowScale = 1 + s[0] % 2;
  ChipSize = s[7] % 2 ? 16 : 32;
  // A screen of a few cells: drawing is most of a run and grows with the
  // screen's pixels, while the cells drawn outside it and the scrolls cover
  // the same code (at 160 x 120 a run took four times as long, for the same
  // coverage of a campaign's corpus).
  ScreenPixelWidth = 40 * WindowScale;
  ScreenPixelHeight = 30 * WindowScale;
  SizeFuzzBackScreen(ScreenPixelWidth, ScreenPixelHeight);
  GameMap = Game_Map();
  GameMap.width = s[1] % 12;
  GameMap.height = s[2] % 12;
  GameMap.loopX = s[3] & 1;
  GameMap.loopY = (s[3] >> 1) & 1;
  GameMap.frameCounter = s[4] * 9973;
  GameMap.zoom = s[5] == 0 ? 100 : s[5] * 3 - 200;
  // Below 50 % a looping map repeats its cells over a window of up to
  // 150 x 150 cells, each drawn in a few pixels or less: 20-100 ms a run, the
  // fuzzer's time spent on one loop. Maps that do not loop keep every zoom
  // (their window is the same, only their own cells are drawn).
  if ((GameMap.loopX || GameMap.loopY) && GameMap.zoom < 50) GameMap.zoom = 50;
  GameSystem.mapView.visibleCellsStale = s[6] & 1;
  GameScreen.tileDrawMode = 1;
  GameMap.zoomX = in.Int();
  GameMap.zoomY = in.Int();
  *scrollX = in.Int();
  *scrollY = in.Int();
  GameMap.shakeOffsetX = in.Int();
  GameMap.shakeOffsetY = in.Int();
  GameMap.flagWords.assign(MAP_TILE_FLAG_OFFSET + 16, 0x10);
  GameMap.ResizeLayers(GameMap.width, GameMap.height, MAP_EMPTY_TILE);
  for (int l = 0; l < MAP_LAYER_COUNT; ++l)
    for (int x = 0; x < GameMap.width; ++x)
      for (int y = 0; y < GameMap.height && in.left && *in.p != 0xFF; ++y) GameMap.SetTile(l, x, y, in.Int());
  GameSystem.mapView.tileWindow[TILEWINDOW_FIRST_COLUMN] = TILEMAP_WINDOW_UNSET;
}

void ApplyTexts(FuzzReader& in) {
  const std::string rest(reinterpret_cast<const char*>(in.p), in.left);
  size_t start = 0;
  for (int n = 0; n < 64 && start <= rest.size(); ++n) {
    size_t end = rest.find('\n', start);
    if (end == std::string::npos) end = rest.size();
    ApplyTileImageListText(rest.substr(start, end - start));
    start = end + 1;
  }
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
  const int imagesBefore = CountLiveImages();
  FuzzReader in{data + kSettings, size - kSettings};
  int32_t scrollX = 0, scrollY = 0;
  SetUpMap(data, in, &scrollX, &scrollY);
  if (in.left) {
    ++in.p;
    --in.left;
  }
  ApplyTexts(in);

  Game_TileMap& tiles = FreshFuzzTileMap();
  tiles.Construct();
  for (int frame = 0; frame < 2; ++frame) {
    // The second frame scrolls on by 40 pixels; a scroll near the largest
    // int wraps (the sum itself must not overflow).
    tiles.scrollX = static_cast<int32_t>(static_cast<uint32_t>(scrollX) + static_cast<uint32_t>(frame) * 40u);
    tiles.scrollY = scrollY;
    GameSystem.mapView.tileWindow[TILEWINDOW_FIRST_COLUMN] = TILEMAP_WINDOW_UNSET;
    tiles.DrawLayerPass(0, 0);
    for (int r = -2; r < GameMap.height + 2; ++r) tiles.DrawLayerPass(1, r);
    tiles.DrawLayerPass(2, 0);
  }
  if (!TableWithin(tiles.imageListNextLayer, -1, 2) || !TableWithin(tiles.occupiedColumns, 0, TILEMAP_TABLE_SIDE))
    __builtin_trap();

  tiles.Destroy();
  CurrentMapLayers.tileMap = nullptr;
  ApplyTileImageListText("RESET");
  ClearGraphicCache();
  if (CountLiveImages() != imagesBefore) __builtin_trap();
  return 0;
}
