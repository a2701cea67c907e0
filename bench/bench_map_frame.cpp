// One full frame of a busy map drawn headless: a panorama, three full tile
// layers with an animated autotile, 200 event sprites (some in a bush, some
// tinted, some half transparent), a fog at 128, a darkening tone with its
// additive pass and a flash; at 640 x 480 (T = 32) and 1280 x 960 (window
// scale 2). Anchors in the same run: a memcpy of one frame beside every frame
// (x_memcpy, see beside_memcpy.h; the frame must stay within 30 of them), and
// pixman composing the same draw list (without brightness, which it has not;
// its sources are pre-scaled, so its scale-2 run does no stretching), timed
// the same way.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "beside_memcpy.h"
#include "map_scene.h"
#include "gamedata/basic_data.h"
#include "mapworld/game_map.h"
#include "mapworld/game_map_view.h"
#include "mapworld/game_player.h"
#include "platform/kit.h"
#include "presentation/game_screen.h"
#include "presentation/graphic_cache.h"
#include "shell/game_reset.h"
#include "shell/game_wiring.h"
#include "shellstate/game_system.h"

namespace {

using namespace mapbench;

constexpr int kEvents = 200;
constexpr int kBushTile = 3;
// A frame's budget in memcpys of one frame.
constexpr double kFrameTarget = 30;

std::filesystem::path GameFolder() {
  static const TempGameFolder folder("vesk_bench_map_frame");
  const std::filesystem::path& game = folder.path;
  static bool written = false;
  if (!written) {
    const auto data = game / "Data";
    WriteTileSheets(data);
    WriteImage(data, "CharaChip/hero.png", 6 * kT, 4 * kT, {{"grid", {kT, kT}}, {"inset", 4}, {"salt", 3}});
    WriteImage(data, "Panorama/sky.png", 640, 480, {{"grid", {8, 8}}, {"salt", 4}});
    WriteImage(data, "Fog/fog.png", 640, 480, {{"grid", {16, 16}}, {"salt", 5}, {"alpha", 200}});
    written = true;
  }
  return game;
}

void SetUpTiles() {
  GameMap = Game_Map();
  GameMap.mapId = 1;
  FillTileLayers();
  GameMap.tagBytes.assign(MAP_TILE_FLAG_OFFSET + 64, 0);
  GameMap.flagWords[MAP_TILE_FLAG_OFFSET + kBushTile] = 0x40;  // a bush
}

void SetUpEvents() {
  for (int i = 0; i < kEvents; ++i) {
    Game_Event e;
    e.id = i;
    e.through = 0;
    e.SetGraphic("CharaChip/hero.png");
    e.x = 2 * (i % 20);
    e.y = 2 * ((i / 20) * 3 % 15) + (i % 2);
    e.fineX = e.TargetFineX();
    e.fineY = e.TargetFineY();
    e.direction = static_cast<int16_t>(2 + 2 * (i % 4));
    e.contactRange = {255};
    if (i % 4 == 1) e.opacity = 160;
    if (i % 5 == 0) e.StartColorFlash(0xC86496, 1000000);  // red up, green and blue down
    GameMap.events.push_back(e);
  }
  GamePlayer.SetGraphic("CharaChip/hero.png");
  GamePlayer.x = GamePlayer.y = 10;
  GamePlayer.fineX = GamePlayer.TargetFineX();
  GamePlayer.fineY = GamePlayer.TargetFineY();
}

void SetUpScreen() {
  GameScreen.panoramaNumber = -2;
  GameScreen.panoramaFile = "Panorama/sky.png";
  GameSystem.panoramaChanged = 1;
  GameScreen.fogNumber = -2;
  GameScreen.fogFile = "Fog/fog.png";
  GameScreen.fogOpacity = 128;
  GameSystem.fogChanged = 1;
  GameScreen.tone[0] = -60;
  GameScreen.tone[1] = 30;
  GameScreen.tone[2] = -20;
  GameScreen.flashColor[0] = 255 + 200;
  GameScreen.flashColor[1] = 255 + 200;
  GameScreen.flashColor[2] = 255 + 255;
  GameScreen.flashCounter = 10;
  GameScreen.flashDuration = 40;
}

void SetUpProgram(int scale) {
  ResetProgramState();
  SelectKitBackend(KitBackend::Headless);
  InstallGameHooks();
  InitKit();
  UseGameScreen(GameFolder(), scale);
  GameInfo.bytes[GIB_Shadows] = 0;
  GameScreen.sysVar139 = 0;
  SetUpTiles();
  SetUpEvents();
  SetUpScreen();
}

// The frame routine's drawing of the map layer.
void DrawMapFrame(Game_MapView& view, int frame) {
  GameMap.frameCounter = frame;
  view.tileMap.scrollX = GameMap.displayX / 4;
  view.tileMap.scrollY = GameMap.displayY / 4;
  SetDrawTarget(KIT_BACK_SCREEN);
  ClearDrawScreen();
  GameScreen.ApplyTone(0, 0);
  view.Draw();
  GameScreen.ApplyTone(1, 0);
  GameScreen.ApplyTone(0, 1);
  GameScreen.DrawFlash();
}

void MapFrame(benchmark::State& st, bool tone) {
  SetUpProgram(static_cast<int>(st.range(0)));
  if (!tone) GameScreen.tone[0] = GameScreen.tone[1] = GameScreen.tone[2] = 0;
  {
    Game_MapView view;
    view.Construct();
    int frame = 0;
    BesideMemcpy(st, int64_t{ScreenPixelWidth} * ScreenPixelHeight, kFrameTarget,
                 [&] { DrawMapFrame(view, frame += 7); });
  }
  ResetProgramState();
}
void BM_MapFrame(benchmark::State& st) { MapFrame(st, true); }
// The same frame without a tone: every blit at full brightness, to show what
// the brightness forms of the blits cost.
void BM_MapFrameWithoutTone(benchmark::State& st) { MapFrame(st, false); }

// ---- pixman composing the same draw list ---------------------------------------------------------

struct PixmanImage {
  std::vector<uint32_t> bits;
  pixman_image_t* image = nullptr;
  PixmanImage(int w, int h, uint32_t seed, bool alpha) : bits(size_t(w) * h) {
    for (size_t i = 0; i < bits.size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      bits[i] = alpha ? seed : (seed | 0xFF000000u);
    }
    image = pixman_image_create_bits(alpha ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, w, h, bits.data(), w * 4);
  }
  ~PixmanImage() { pixman_image_unref(image); }
};

pixman_image_t* SolidMask(int alpha) {
  pixman_color_t c = {0, 0, 0, static_cast<uint16_t>(alpha * 257)};
  return pixman_image_create_solid_fill(&c);
}

void BM_Pixman_MapFrame(benchmark::State& st) {
  const int s = static_cast<int>(st.range(0)), w = 640 * s, h = 480 * s, t = kT * s;
  std::vector<uint32_t> screen(size_t(w) * h);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, screen.data(), w * 4);
  PixmanImage panorama(w, h, 1, false), fog(w, h, 2, true), base(8 * t, 8 * t, 3, false);
  PixmanImage water(3 * t, 5 * t, 4, true), hero(6 * t, 4 * t, 5, true);
  pixman_image_t* mask128 = SolidMask(128);
  pixman_image_t* mask160 = SolidMask(160);
  pixman_image_t* mask85 = SolidMask(85);
  pixman_color_t toneColour = {0, 30 * 257, 0, 0xFFFF}, flashColour = {200 * 257, 200 * 257, 0xFFFF, 0xFFFF};
  pixman_image_t* tone = pixman_image_create_solid_fill(&toneColour);
  pixman_image_t* flash = pixman_image_create_solid_fill(&flashColour);
  pixman_image_t* mask64 = SolidMask(64);
  const int cols = 640 / kT + 1, rows = 480 / kT + 1, q = t / 2;
  BesideMemcpy(st, int64_t{w} * h, kFrameTarget, [&] {
    pixman_image_composite32(PIXMAN_OP_SRC, panorama.image, nullptr, dst, 0, 0, 0, 0, 0, 0, w, h);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < cols; ++x) {
        pixman_image_composite32(PIXMAN_OP_OVER, base.image, nullptr, dst, ((x + y) % 8) * t, 0, 0, 0, x * t, y * t, t,
                                 t);
        for (int k = 0; k < 4; ++k)
          pixman_image_composite32(PIXMAN_OP_OVER, water.image, nullptr, dst, (k & 1) * q, (k >> 1) * q, 0, 0,
                                   x * t + (k & 1) * q, y * t + (k >> 1) * q, q, q);
      }
    for (int i = 0; i < kEvents; ++i) {
      const int x = (i % 20) * t, y = ((i / 20) * 3 % 15) * t;
      pixman_image_t* m = i % 4 == 1 ? mask160 : nullptr;
      if ((x / t + y / t + 1) % 8 == kBushTile) {
        pixman_image_composite32(PIXMAN_OP_OVER, hero.image, m, dst, 0, 0, 0, 0, x, y, t, q);
        pixman_image_composite32(PIXMAN_OP_OVER, hero.image, mask85, dst, 0, q, 0, 0, x, y + q, t, q);
      } else {
        pixman_image_composite32(PIXMAN_OP_OVER, hero.image, m, dst, 0, 0, 0, 0, x, y, t, t);
      }
      if (i % 5 == 0) pixman_image_composite32(PIXMAN_OP_ADD, hero.image, nullptr, dst, 0, 0, 0, 0, x, y, t, t);
    }
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < cols; ++x)
        if ((x + y) % 3 == 0)
          pixman_image_composite32(PIXMAN_OP_OVER, base.image, nullptr, dst, 0, t, 0, 0, x * t, y * t, t, t);
    pixman_image_composite32(PIXMAN_OP_OVER, fog.image, mask128, dst, 0, 0, 0, 0, 0, 0, w, h);
    pixman_image_composite32(PIXMAN_OP_ADD, tone, nullptr, dst, 0, 0, 0, 0, 0, 0, w, h);
    pixman_image_composite32(PIXMAN_OP_OVER, flash, mask64, dst, 0, 0, 0, 0, 0, 0, w, h);
  });
  for (pixman_image_t* i : {mask128, mask160, mask85, mask64, tone, flash, dst}) pixman_image_unref(i);
}

}  // namespace

BENCHMARK(BM_MemcpyFrame)->Arg(1)->Arg(2);
BENCHMARK(BM_MapFrame)->Arg(1)->Arg(2)->UseManualTime();
BENCHMARK(BM_MapFrameWithoutTone)->Arg(1)->Arg(2)->UseManualTime();
BENCHMARK(BM_Pixman_MapFrame)->Arg(1)->Arg(2)->UseManualTime();
