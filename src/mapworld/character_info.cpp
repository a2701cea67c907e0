// The character information fields scripts read and write: cell, altitude,
// shadow number, direction and pixel offsets.
#include <algorithm>

#include "mapworld/game_character.h"
#include "mapworld/game_map.h"
#include "presentation/game_screen.h"

namespace {

// A cell whose fine position (cell × 2T) stays inside int32.
int32_t LimitCell(int64_t cell) {
  // A cell is half a tile, or 2T fine units, so at tile size 32 the limit is 2147483647 / 64 =
  // 33554431. The max keeps a tile size of 0 from dividing by zero.
  const int64_t limit = INT32_MAX / (2LL * std::max(TileSize(), 1));
  return static_cast<int32_t>(std::clamp(cell, -limit, limit));
}

}  // namespace

// Fields 0 and 1 turn half-tile cells into whole tiles, so x = 5 reads as 2. An unknown field
// reads 0 and still answers true.
bool Game_Character::ReadInfoField(int32_t field, int32_t& value) const {
  switch (field) {
    case 0: value = x / 2; return true;
    case 1: value = y / 2; return true;
    case 2: value = x; return true;
    case 3: value = y; return true;
    case 4: value = altitude; return true;
    case 5: value = contactRange.empty() ? 0 : contactRange[0]; return true;
    case 6: value = direction; return true;
    case 7: value = pixelOffsetX; return true;
    case 8: value = pixelOffsetY; return true;
    default: value = 0; return true;
  }
}

void Game_Character::WriteInfoField(int32_t field, int32_t value) {
  const bool party = isPlayer || isFollower;
  // A map event takes its page's appearance first.
  if (!party && (field == 5 || field == 6)) Refresh(1);
  switch (field) {
    case 0: SetCell(LimitCell(int64_t{value} * 2), y); break;
    case 1: SetCell(x, LimitCell(int64_t{value} * 2)); break;
    case 2: SetCell(LimitCell(value), y); break;
    case 3: SetCell(x, LimitCell(value)); break;
    case 4: altitude = value; break;
    case 5: {
      if (contactRange.empty()) contactRange.push_back(0);
      // This list gets the low byte, the screen record a wider number: 300 for the player stores
      // 44 here and 300 in heroShadow.
      contactRange[0] = static_cast<uint8_t>(value & 0xFF);
      if (isPlayer) GameScreen.heroShadow = static_cast<int16_t>(value);
      // Follower IDs count down from CHARACTER_ID_FIRST_FOLLOWER, so that ID has index 0.
      const int64_t follower = int64_t{CHARACTER_ID_FIRST_FOLLOWER} - id;
      if (isFollower && follower >= 0 && static_cast<size_t>(follower) < GameScreen.followerShadows.size())
        GameScreen.followerShadows[static_cast<size_t>(follower)] = value;
      break;
    }
    case 6: {
      int32_t d = std::clamp(value, 1, 9);
      if (party) {
        // On a four-direction chip 1, 3 and 5 become 2 for the party while 7 and 9 become 8; for a
        // map event all five become 2.
        if (!eightDirectionChip && (d & 1)) d = d < 7 ? 2 : 8;
        else if (d == 5) d = 2;
      } else if ((!eightDirectionChip && (d & 1)) || d == 5) {
        d = 2;
      }
      direction = static_cast<int16_t>(d);
      break;
    }
    // The value is the offset wanted, so the difference is moved: from offset 3, writing 10 asks
    // for 7 pixels.
    case 7: MoveByPixels(static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} - pixelOffsetX, INT32_MIN, INT32_MAX)), 0); break;
    case 8: MoveByPixels(0, static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} - pixelOffsetY, INT32_MIN, INT32_MAX))); break;
    default: break;
  }
}
