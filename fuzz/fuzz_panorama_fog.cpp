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
#include <string>

#include "fuzz_files.h"
#include "gamedata/startup_values.h"
#include "mapworld/game_map.h"
#include "mapworld/panorama_fog.h"
#include "platform/kit.h"
#include "presentation/game_screen.h"
#include "presentation/graphic_cache.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_system.h"

namespace {

void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  const std::string& data = StartFuzzGame("vesk_fuzz_panorama_fog");
  WriteFuzzPng(data + "p", 80, 60, 255);
  WriteFuzzPng(data + "f", 80, 60, 128);
  WriteFuzzPng(data + "s", 3, 2, 255);
}

template <class Layer>
void Exercise(Layer& layer, bool& changed) {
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
  for (int i = 0; i < 12; ++i) v[i] = FuzzInt(data + 4 * i);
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
    Exercise(fog, GameSystem.mapView.fogChanged);
  } else {
    GameScreen.panoramaNumber = v[0] % 4 == 0 ? -2 : v[0];
    GameScreen.panoramaSpeedX = v[1];
    GameScreen.panoramaSpeedY = v[2];
    GameScreen.panoramaMode = v[3];
    GameScreen.panoramaFile = text;
    Game_Panorama panorama;
    panorama.Reset();
    Exercise(panorama, GameSystem.mapView.panoramaChanged);
  }
  ClearGraphicCache();
  if (CountLiveImages() != imagesBefore) __builtin_trap();
  return 0;
}
