// The screen mask: the kit's screen-sized mask layer, which scripts fill or
// draw mask images into and which selected drawing (pictures, character
// sprites, the map's tile layers) is then limited by. Every fill and draw is
// kept in a replay history, so the layer can be rebuilt after the graphics
// are restored.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The x of a history row that stands for a fill; a draw never records an x below -9998.
constexpr int32_t SCREEN_MASK_FILL_ROW = -9999;
constexpr int32_t SCREEN_MASK_MIN_X = -9998;

class Game_ScreenMask {
 public:
  int32_t created = 0;                     // 1 once the mask layer exists
  std::map<std::string, int32_t> maskImages;  // mask image of each file loaded so far; -1 failed
  std::vector<std::array<int32_t, 3>> history;  // {x, y, mode} a draw; {-9999, -1, value} a fill
  std::vector<std::string> historyFiles;       // the file of each row; empty for a fill
  int32_t replayEnabled = 1;               // 0 while a rebuild replays the history

  // Back to program load: no layer, no images, no history.
  void Reset();
  // Deletes every mask image and, once the layer exists, fills it with 0.
  void Clear();
  // Draws the mask image of `name` (in the game's data folder) at (x, y)
  // game pixels, centred on it when `centred` is 1, with transparency mode 0 or 1.
  void DrawFile(int x, int y, int mode, int centred, const std::string& name);
  // 0 lets everything through, any other value blocks everything.
  void Fill(int value);
  // 1: the following draws go through the mask; 0 or -1: they do not.
  // Nothing happens before the layer exists.
  void SetUse(int flag);
  // After a graphics restore: the layer made afresh and the history replayed.
  void Rebuild();

 private:
  void EnsureCreated();
  void RecordOperation(int kind, int32_t x, int32_t y, int32_t value, const std::string& name);
  int32_t MaskImageOf(const std::string& name);
};

extern Game_ScreenMask GameScreenMask;
