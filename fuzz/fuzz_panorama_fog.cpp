// Panorama and fog fuzz target: the file-name text with its speed and
// divisor lines, image numbers, speeds, divisors, map scroll, shake, zoom,
// window scale and blend settings through loading, scrolling and drawing.
// Any input loads, reports or shows nothing, never a crash, a position
// outside the image or a handle left behind.
//
// Input: 12 int32 (number, speed x, speed y, divisor, scroll x, scroll y,
// shake x, shake y, zoom, zoom centre x, fog blend, fog opacity), 1 byte of
// switches (window scale, software rendering, which layer), then the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "gamedata/error_report.h"
#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"
#include "mapworld/game_map.h"
#include "mapworld/panorama_fog.h"
#include "platform/kit.h"
#include "presentation/game_screen.h"
#include "presentation/graphic_cache.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_system.h"

namespace {

void IgnoreReport(int, std::string, std::string, std::string) {}

void WriteImage(const std::filesystem::path& path, int w, int h, uint32_t alpha) {
  KitSurface s = MakeSurface(w, h, true);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.Row(y)[x] = (alpha << 24) | static_cast<uint32_t>(x * 7 + y * 131);
  std::string why;
  WriteSurfacePng(s, path.string(), 1, &why);
}

void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  SelectKitBackend(KitBackend::Headless);
  InitKit();
  static const std::filesystem::path game =
      std::filesystem::temp_directory_path() / ("vesk_fuzz_panorama_fog_" + std::to_string(::getpid()));
  std::filesystem::create_directories(game / "Data");
  WriteImage(game / "Data" / "p", 80, 60, 255);
  WriteImage(game / "Data" / "f", 80, 60, 128);
  WriteImage(game / "Data" / "s", 3, 2, 255);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(game, ignored);
  });
  SetGameFolder(game.string());
  BasePath = game.string() + "/Data/";
  ErrorReportHooks hooks;
  hooks.show = IgnoreReport;
  SetErrorReportHooks(hooks);
}

int32_t ReadInt(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class Layer>
void Exercise(Layer& layer, uint8_t& changed) {
  changed = 1;
  layer.Draw();
  for (int i = 0; i < 3; ++i) layer.UpdateScroll();
  layer.Draw();
  if (layer.graphicId >= 0 && layer.width > 0 && layer.height > 0) {
    if (layer.positionX < 0 || layer.positionX > 8 * layer.width) __builtin_trap();
    if (layer.positionY < 0 || layer.positionY > 8 * layer.height) __builtin_trap();
  }
  layer.LoadImage();
  layer.Draw();
  layer.Reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHeader = 12 * 4 + 1;
  if (size < kHeader) return 0;
  SetUpOnce();
  const int imagesBefore = CountLiveImages();
  int32_t v[12];
  for (int i = 0; i < 12; ++i) v[i] = ReadInt(data + 4 * i);
  const uint8_t switches = data[48];
  const std::string text(reinterpret_cast<const char*>(data + kHeader), size - kHeader);

  WindowScale = 1 + (switches & 1);
  ScreenPixelWidth = 64 * WindowScale;
  ScreenPixelHeight = 48 * WindowScale;
  KitResizeBackScreen(ScreenPixelWidth, ScreenPixelHeight);
  GameIniSettings.SoftModeFlag = (switches >> 1) & 1;
  FramesPerTick = 1 + ((switches >> 2) & 3);
  GameMap.displayX = v[4];
  GameMap.displayY = v[5];
  GameMap.shakeOffsetX = v[6];
  GameMap.shakeOffsetY = v[7];
  GameMap.zoom = v[8];
  GameMap.zoomX = v[9];
  GameMap.zoomY = v[9] ^ v[8];

  if (switches & 16) {
    GameScreen.fogNumber = v[0] % 4 == 0 ? -2 : v[0];
    GameScreen.fogSpeedX = v[1];
    GameScreen.fogSpeedY = v[2];
    GameScreen.fogMode = v[3];
    GameScreen.fogBlend = v[10];
    GameScreen.fogOpacity = v[11];
    GameScreen.fogFile = text;
    Game_Fog fog;
    fog.Reset();
    Exercise(fog, GameSystem.fogChanged);
  } else {
    GameScreen.panoramaNumber = v[0] % 4 == 0 ? -2 : v[0];
    GameScreen.panoramaSpeedX = v[1];
    GameScreen.panoramaSpeedY = v[2];
    GameScreen.panoramaMode = v[3];
    GameScreen.panoramaFile = text;
    Game_Panorama panorama;
    panorama.Reset();
    Exercise(panorama, GameSystem.panoramaChanged);
  }
  ClearGraphicCache();
  if (CountLiveImages() != imagesBefore) __builtin_trap();
  return 0;
}
