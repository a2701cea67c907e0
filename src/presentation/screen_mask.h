// The screen mask: a mask screen that pictures and tiles can be drawn through.
#pragma once

#include <cstdint>

class Game_ScreenMask {
 public:
  // Deletes every mask graphic, fills the mask with 0 and forgets its history.
  void Clear();
  // 1: the following draws go through the mask; 0 or -1: they do not.
  void SetUse(int8_t use);
};

extern Game_ScreenMask GameScreenMask;
