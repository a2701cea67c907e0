// One full frame of a busy map drawn headless: a panorama, three full tile
// layers with an animated autotile, 200 event sprites (some in a bush, some
// tinted, some half transparent), a fog at 128, a darkening tone with its
// additive pass and a flash; at 640 x 480 (T = 32) and 1280 x 960 (window
// scale 2). Anchors in the same run: a memcpy of one frame beside every frame
// (x_memcpy, see beside_memcpy.h; the frame must stay within 30 of them), and
// pixman composing the same draw list (without brightness, which it has not;
// its sources are pre-scaled, so its scale-2 run does no stretching), timed
// the same way.
// BM_HeavyFrame: that frame and more, as a busy scene of a game draws it: 100
// pictures over the map (50 at their own size with alpha, 40 zoomed, 10
// rotated and zoomed, all half transparent), a message window of three lines
// of rich text, and a colour filter stage (the frame through the work
// screen). "budget" is its time as a share of a whole frame's 16.6 ms; its
// "target" is half of that (a share of the budget, not a multiple of the memcpy).
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "beside_memcpy.h"
#include "map_scene.h"
#include "gamedata/basic_data.h"
#include "gamedata/database.h"
#include "mapworld/game_map.h"
#include "mapworld/game_map_view.h"
#include "mapworld/game_player.h"
#include "platform/kit.h"
#include "presentation/font_table.h"
#include "presentation/game_screen.h"
#include "presentation/graphic_cache.h"
#include "presentation/message_windows.h"
#include "presentation/picture_list.h"
#include "presentation/text_tokens.h"
#include "presentation/window_cursor.h"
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
  GameSystem.mapView.panoramaChanged = true;
  GameScreen.fogNumber = -2;
  GameScreen.fogFile = "Fog/fog.png";
  GameScreen.fogOpacity = 128;
  GameSystem.mapView.fogChanged = true;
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
  GameScreen.zoomExpansion = 0;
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

// ---- the heavy frame ---------------------------------------------------------------------------

constexpr int kHeavyPictures = 100;
constexpr double kFrameBudgetSeconds = 1.0 / 60;

// A picture image of side x side, alpha 128..255, made in memory.
int PictureImage(int side, uint32_t seed) {
  const int image = CreateRenderTarget(side, side, 1);
  KitSurface* s = FindImageSurface(image);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      seed = seed * 1103515245u + 12345u;
      s->Row(y)[x] = seed | 0x80000000u;
    }
  return image;
}

// Pictures 0..49 at their own size, 50..89 zoomed, 90..99 rotated and zoomed.
void SetUpPictures() {
  GamePictureList.Reset(false);
  for (int i = 0; i < kHeavyPictures; ++i) {
    Game_Picture p;
    p.id = i;
    const int side = 24 + (i * 37) % 160;
    p.handle = PictureImage(side, static_cast<uint32_t>(i));
    p.patterns = {p.handle};
    p.patternWidth = p.previousPatternWidth = p.patternHeight = p.previousPatternHeight = side;
    p.hidden = false;
    p.xTarget = p.xStart = (i * 97) % 640;
    p.yTarget = p.yStart = (i * 53) % 480;
    p.anchor = p.transitionAnchor = 1;
    p.opacityTarget = p.opacityStart = 200;
    const bool zoomed = i >= 50;
    p.zoomXTarget = p.zoomXStart = zoomed ? 50 + (i * 13) % 150 : 100;
    p.zoomYTarget = p.zoomYStart = zoomed ? 50 + (i * 29) % 150 : 100;
    p.angleTarget = p.angleStart = i >= 90 ? (i * 131) % 3600 : 0;
    p.framesRemaining = -1;
    p.nearestNeighbour = 1;
    GamePictureList.pictures.push_back(std::move(p));
  }
  GamePictureList.RebuildIndex();
}

// Three lines of text in three colours, shown whole at once.
void OpenMessage(Game_MessageWindow& window) {
  SystemDatabase.types.resize(13);
  SystemDatabase.types[12].itemCodes = {1000, 1001, 1002};
  SystemDatabase.types[12].rows.resize(4);
  for (size_t i = 0; i < 4; ++i) SystemDatabase.types[12].rows[i].numbers = {255, 200, static_cast<int32_t>(i * 60)};
  SelectDefaultFont();
  GameScreen.baseFontSize = 16 * WindowPixelScale();
  GameScreen.messageSpeed = 1000000;
  GameSystem.message.displayWait = 0;
  GameScreen.messageDisplayWait = 0;
  GameSystem.message.pendingText = MakeTextToken(TEXT_CODE_COLOR, 1) + "吾輩は猫である。名前はまだ無い。\n" +
                                  MakeTextToken(TEXT_CODE_COLOR, 2) + "どこで生れたかとんと見当がつかぬ。\n" +
                                  MakeTextToken(TEXT_CODE_COLOR, 3) + "何でも薄暗いじめじめした所で泣いていた。";
  window.Update();  // opens it
  window.Update();  // reveals the text
}

// The frame routine's drawing with the work screen, pictures and the message window.
void DrawHeavyFrame(Game_MapView& view, Game_MessageWindow& window, int frame) {
  GameMap.frameCounter = frame;
  view.tileMap.scrollX = GameMap.displayX / 4;
  view.tileMap.scrollY = GameMap.displayY / 4;
  SetDrawTarget(KIT_BACK_SCREEN);
  GameScreen.ApplyEffects(0);
  ClearDrawScreen();
  SetSamplingMode(0);
  GameScreen.ApplyTone(0, 0);
  view.Draw();
  GameScreen.ApplyTone(1, 0);
  GameScreen.ApplyTone(0, 1);
  SetSamplingMode(GameInfo.Byte(GIB_ImageSmoothing));
  GameScreen.ApplyEffects(1);
  DrawPictureLayer(0);
  SetDrawBrightness(255, 255, 255);
  window.Draw();
  SetSamplingMode(0);
  GameScreen.DrawFlash();
  GameScreen.ApplyEffects(2);
}

void BM_HeavyFrame(benchmark::State& st) {
  SetUpProgram(static_cast<int>(st.range(0)));
  SetUpPictures();
  GameScreen.SetEffect(1, 30, 40, 20, 0);  // a colour filter after the map layer
  {
    Game_MapView view;
    view.Construct();
    Game_MessageWindow window;
    OpenMessage(window);
    int frame = 0;
    const double seconds = BesideMemcpy(st, int64_t{ScreenPixelWidth} * ScreenPixelHeight, kFrameTarget,
                                        [&] { DrawHeavyFrame(view, window, frame += 7); });
    st.counters["budget"] = seconds / kFrameBudgetSeconds;
    st.counters["target"] = 0.5;  // of the budget, not of the memcpy
  }
  GamePictureList.Reset(false);
  ResetProgramState();
}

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
BENCHMARK(BM_HeavyFrame)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond);
