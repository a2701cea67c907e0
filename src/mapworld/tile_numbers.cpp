#include "mapworld/tile_numbers.h"

#include <limits>

#include "gamedata/basic_data.h"

int32_t RemapTileNumber(int32_t n, int32_t direction) {
  if (GameInfo.BehaviourVersion() >= 230 && GameInfo.IsUtf8() == 1) return n;
  constexpr int32_t kShift = 16;
  if (direction == 1) {
    if (n < kShift) return n;
    // The largest numbers have nowhere to go: they stay at the top instead of wrapping.
    return n > std::numeric_limits<int32_t>::max() - kShift ? std::numeric_limits<int32_t>::max() : n + kShift;
  }
  if (direction == -1) {
    if (n >= 2 * kShift) return n - kShift;
    if (n >= kShift) return -1;
  }
  return n;
}
