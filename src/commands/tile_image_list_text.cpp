// The map-setting text of the extended operation: fills or clears the tile
// image list of the screen record and asks the tile map to load it again.
#include "commands/tile_image_list_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "gamedata/error_report.h"
#include "presentation/game_screen.h"
#include "shellstate/game_system.h"

namespace {

// No tile reaches a slot above this: ordinary tile 99,999 uses slot 100,032,
// and autotile slots stay far below. A larger index would only grow the lists.
constexpr int64_t kLastReachableSlot = 100032;

// Decimal as the C library's atoi reads it (leading blanks, a sign, digits up
// to the first other character; no number gives 0), saturated to int32.
int32_t ReadDecimal(const std::string& field) {
  const long long v = std::strtoll(field.c_str(), nullptr, 10);
  return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// Cuts the next field off the front of `rest` up to `separator`, which is
// dropped with it. Without the separator the field is the whole rest, and
// the rest either stays (`keepWhenMissing`) or becomes empty.
std::string CutField(std::string& rest, std::string_view separator, bool keepWhenMissing) {
  const size_t at = rest.find(separator);
  if (at == std::string::npos) {
    std::string field = rest;
    if (!keepWhenMissing) rest.clear();
    return field;
  }
  std::string field = rest.substr(0, at);
  rest.erase(0, at + separator.size());
  return field;
}

void ClearList() {
  GameScreen.tileLayerSettings = Game_TileLayerSettings();
  GameScreen.tileLayerExtras.frameDurations.clear();
}

// Lengthens every list of the slot settings to `size` entries (names empty, numbers 0).
void GrowLists(size_t size) {
  Game_TileLayerSettings& s = GameScreen.tileLayerSettings;
  if (s.files.size() < size) s.files.resize(size);
  std::vector<int32_t>& durations = GameScreen.tileLayerExtras.frameDurations;
  for (std::vector<int32_t>* list : {&s.xOffsets, &s.yOffsets, &s.frameCounts, &durations})
    if (list->size() < size) list->resize(size, 0);
}

}  // namespace

void ApplyTileImageListText(const std::string& text) {
  if (text == "RESET") {
    ClearList();
    return;
  }
  const size_t arrow = text.find("=>");
  if (arrow == std::string::npos) {
    ReportAtLocation("[MapSetting Error] Not found \"=>\"");
    return;
  }
  const std::string file = text.substr(0, arrow);
  std::string rest = text.substr(arrow + 2);
  const int32_t index = ReadDecimal(CutField(rest, ",", true));
  const int32_t x = ReadDecimal(CutField(rest, ",", true));
  const int32_t y = ReadDecimal(CutField(rest, "/", false));
  const int32_t frames = ReadDecimal(CutField(rest, ",", false));
  const int32_t duration = ReadDecimal(CutField(rest, ",", false));

  const int64_t slot = int64_t{index} + 1;
  if (slot <= 1 || slot > kLastReachableSlot) return;
  const size_t s = static_cast<size_t>(slot);
  GrowLists(s + 1);
  Game_TileLayerSettings& list = GameScreen.tileLayerSettings;
  list.files[s] = file;
  list.xOffsets[s] = x;
  list.yOffsets[s] = y;
  list.frameCounts[s] = std::max(frames, 1);
  GameScreen.tileLayerExtras.frameDurations[s] = std::max(duration, 1);
  GameSystem.mapView.tilesetRefresh = true;
}
