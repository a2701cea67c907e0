// Whether a character may enter a half-tile cell: the tile flags of the three
// layers, the map's edges and loops, and the other characters in the way. The
// same flags answer the bush, counter and terrain-tag questions.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "gamedata/basic_data.h"
#include "mapworld/game_character.h"
#include "mapworld/game_event.h"
#include "mapworld/game_map.h"
#include "mapworld/game_player.h"
#include "mapworld/map_math.h"

namespace {

// The quarter of a quarter-blocking tile that holds cell (c, r).
int32_t QuarterBit(int32_t c, int32_t r) {
  const bool oddColumn = (c & 1) != 0, oddRow = (r & 1) != 0;
  if (!oddColumn) return oddRow ? TILE_BLOCK_LEFT : TILE_BLOCK_UP;
  return oddRow ? TILE_BLOCK_DOWN : TILE_BLOCK_RIGHT;
}

int32_t DirectionBit(int32_t d) {
  switch (d) {
    case 2: return TILE_BLOCK_DOWN;
    case 4: return TILE_BLOCK_LEFT;
    case 6: return TILE_BLOCK_RIGHT;
    case 8: return TILE_BLOCK_UP;
    default: return 0;
  }
}

}  // namespace

int32_t Game_Map::GetTileFlagIndex(int32_t cx, int32_t cy, int layer) const {
  if (width <= 0 || height <= 0 || layer < 0 || layer >= MAP_LAYER_COUNT) return -1;
  const int64_t wx = WrapIndex(cx, 2LL * width), wy = WrapIndex(cy, 2LL * height);
  const int32_t t = TileAt(layer, static_cast<int32_t>(wx / 2), static_cast<int32_t>(wy / 2));
  // A negative tile id names no flag entry.
  if (t < 0) return -1;
  if (t < MAP_AUTOTILE_BASE) return t + MAP_TILE_FLAG_OFFSET;
  return t / MAP_AUTOTILE_BASE - 1;
}

bool Game_Map::IsValidCell(int32_t cx, int32_t cy, bool twoRow) const {
  const int64_t lo = twoRow ? -1 : 0;
  const bool xOk = loopX || (cx >= 0 && cx < 2LL * width - 1);
  const bool yOk = loopY || (cy >= lo && cy < 2LL * height - 1);
  return xOk && yOk;
}

int32_t Game_Map::FirstFilledIndex(int32_t cx, int32_t cy, int& layer) const {
  int32_t index = GetTileFlagIndex(cx, cy, layer);
  while (index == 0 && layer > 0) index = GetTileFlagIndex(cx, cy, --layer);
  return index;
}

bool Game_Map::ColumnPasses(int32_t c, int32_t r, int32_t cx, int32_t cy, int32_t d, int32_t s) const {
  int layer = MAP_LAYER_COUNT - 1;
  int32_t index = FirstFilledIndex(c, r, layer);
  for (;;) {
    if (index < 0 || static_cast<size_t>(index) >= flagWords.size()) return false;
    const int32_t f = flagWords[static_cast<size_t>(index)];
    if (f & TILE_QUARTERS) {
      if (s == 2 ? (f & TILE_WALL) != 0 : (f & QuarterBit(c, r)) != 0) return false;
    } else {
      if (s == 2) {
        if (f & DirectionBit(d)) return false;
      } else {
        if (d == 2 && (f & TILE_BLOCK_DOWN) && (cy & 1) == 0) return false;
        if (d == 8 && (f & TILE_BLOCK_UP) && (cy & 1) != 0) return false;
        if (d == 6 && (f & TILE_BLOCK_RIGHT) && c == cx) return false;
        if (d == 4 && (f & TILE_BLOCK_LEFT) && ((c == cx && (cx & 1) == 0) || (c != cx && (cx & 1) != 0)))
          return false;
      }
      if ((f & TILE_WALL) == TILE_WALL) return false;
    }
    if (!(f & TILE_TEST_BELOW) || layer == 0) return true;
    --layer;
    index = FirstFilledIndex(c, r, layer);
  }
}

bool Game_Map::IsPassable(int32_t cx, int32_t cy, int32_t d, int32_t s, bool twoRow) const {
  if (!IsValidCell(cx, cy, twoRow)) return false;
  const int32_t r = cy + 1;  // the row the feet stand on
  return ColumnPasses(cx, r, cx, cy, d, s) && ColumnPasses(cx + 1, r, cx, cy, d, s);
}

bool Game_Map::IsCellWalkable(int32_t cx, int32_t cy) const {
  if (!loopX && (cx < 0 || cx >= 2LL * width)) return false;
  if (!loopY && (cy < 0 || cy >= 2LL * height)) return false;
  for (int layer = MAP_LAYER_COUNT - 1; layer >= 0; --layer) {
    const int32_t index = GetTileFlagIndex(cx, cy, layer);
    if (index == 0) continue;
    if (index < 0 || static_cast<size_t>(index) >= flagWords.size()) return false;
    const int32_t f = flagWords[static_cast<size_t>(index)];
    if ((f & TILE_WALL) == TILE_WALL) return false;
    if (f & TILE_QUARTERS) return (f & QuarterBit(cx, cy)) == 0;
    if (!(f & (TILE_TEST_BELOW | TILE_ABOVE_CHARACTERS))) return true;
  }
  return true;
}

bool Game_Map::IsBushCell(int32_t cx, int32_t cy) const {
  if (mapId == -1 || flagWords.empty()) return false;
  // An index beyond the list reads its last entry; a negative one reads nothing.
  auto bush = [&](int32_t index) {
    if (index < 0) return false;
    const size_t i = std::min(static_cast<size_t>(index), flagWords.size() - 1);
    return (flagWords[i] & TILE_BUSH) != 0;
  };
  for (int layer = MAP_LAYER_COUNT - 1; layer >= 0; --layer)
    if (bush(GetTileFlagIndex(cx, cy + 1, layer)) && bush(GetTileFlagIndex(cx + 1, cy + 1, layer))) return true;
  return false;
}

bool Game_Map::IsCounterCell(int32_t cx, int32_t cy) const {
  if (mapId == -1) return false;
  auto counter = [&](int32_t qx, int32_t qy, int layer) {
    const int32_t index = GetTileFlagIndex(qx, qy, layer);
    return index >= 0 && static_cast<size_t>(index) < flagWords.size() &&
           (flagWords[static_cast<size_t>(index)] & TILE_COUNTER) != 0;
  };
  if (GameInfo.Byte(GIB_FullTileSteps) != 0) {
    for (int layer = MAP_LAYER_COUNT - 1; layer >= 0; --layer)
      if (counter(cx, cy, layer)) return true;
    return false;
  }
  const bool inside = cx - 1 >= 0 && cx + 1 < 2LL * width && cy >= 0 && cy + 1 < 2LL * height;
  if (!inside) return false;
  for (int layer = MAP_LAYER_COUNT - 1; layer >= 0; --layer)
    for (int32_t qy = cy; qy <= cy + 1; ++qy)
      for (int32_t qx = cx - 1; qx <= cx + 1; ++qx)
        if (counter(qx, qy, layer)) return true;
  return false;
}

int32_t Game_Map::GetTerrainTagAt(int32_t cx, int32_t cy) const {
  if (mapId == -1) return 0;
  auto tag = [&](int32_t index) -> int32_t {
    return index >= 0 && static_cast<size_t>(index) < tagBytes.size() ? tagBytes[static_cast<size_t>(index)] : 0;
  };
  for (int layer = MAP_LAYER_COUNT - 1; layer >= 0; --layer) {
    const int32_t a = tag(GetTileFlagIndex(cx, cy + 1, layer));
    const int32_t b = tag(GetTileFlagIndex(cx + 1, cy + 1, layer));
    if (a || b) return std::max(a, b);
  }
  return 0;
}

namespace {

// Column `ex` lies within one half tile of `nx` (modulo 2W on a looping map).
bool ColumnNear(int32_t ex, int32_t nx) {
  int64_t diff = static_cast<int64_t>(ex) - nx;
  if (GameMap.loopX && GameMap.GetWidth() > 0) {
    const int64_t n = 2LL * GameMap.GetWidth();
    diff = WrapIndex(diff, n);
    if (diff > n / 2) diff -= n;
  }
  return diff >= -1 && diff <= 1;
}

// The occupancy query's column rule: the event's column is cx or cx - 1,
// modulo 2W on a horizontally looping map.
bool StandsInColumnOf(const Game_Event& e, int32_t cx) {
  if (e.x == cx || static_cast<int64_t>(e.x) == cx - 1LL) return true;
  if (!GameMap.loopX || GameMap.GetWidth() <= 0) return false;
  const int64_t n = 2LL * GameMap.GetWidth();
  const int64_t ex = WrapIndex(e.x, n);
  return ex == WrapIndex(cx, n) || ex == WrapIndex(cx - 1LL, n);
}

// The blocking rule shared by events and the player: column near, row ny or
// the row below for a two-row character.
bool Covers(const Game_Character& other, int32_t nx, int32_t ny) {
  if (other.through) return false;
  if (!ColumnNear(other.x, nx)) return false;
  return other.y == ny || (other.twoRowCollision && static_cast<int64_t>(other.y) == ny + 1LL);
}

// Whether a map event other than `self` stands in the way of cell (tx, ty):
// only an event in row ty, or in row ty + 1 with two-row collision, can. The
// events come from the map's row index, so a step costs the events of two
// rows and not the whole list; the answer does not depend on their order.
//
// Measured (bench_map BM_RandomMovers: one Game_Map::Update of 50, 1,000 and
// 4,000 solid random walkers spread over a 256 x 256 map; taskset to one
// core, CPU time, medians of 5, before and after run in turn twice, load
// average 5 to 6 on the 8 cores): scanning the whole list for every step
// 2.3 / 123 / 1,446 us a frame, quadratic in the events; with the row index
// 2.3 / 51 / 238 us, what is left being the events' own update (the index's
// lookup is about 5 % of it). bench_map's BM_MapWalk (1,000 route walkers)
// went from 0.28 to 0.09 ms a frame, BM_MapWorldFrame from 0.31 to 0.15.
bool AnyEventInTheWay(const Game_Character& self, int32_t tx, int32_t ty) {
  const bool partyMember = self.isPlayer || self.isFollower;
  for (int64_t row = ty; row <= ty + 1LL && row <= INT32_MAX; ++row) {
    const std::vector<uint32_t>& inRow = GameMap.EventsInRow(static_cast<int32_t>(row));
    for (uint32_t slot : inRow) {
      const Game_Event& e = GameMap.events[slot];
      if (row != ty && !e.twoRowCollision) continue;
      if (e.id == self.id) continue;
      if (partyMember && !e.ShowsGraphic()) continue;
      if (Covers(e, tx, ty)) return true;
    }
  }
  return false;
}

}  // namespace

// One row pass of the character test: validity, tiles, events, the player.
static bool CanStepRow(const Game_Character& self, int32_t cx, int32_t cy, int32_t d) {
  const int32_t s = self.stepSize;
  const bool twoRow = self.twoRowCollision != 0;
  int64_t nx = cx, ny = cy;
  if (d == 3 || d == 6 || d == 9) nx += s;
  if (d == 1 || d == 4 || d == 7) nx -= s;
  if (d == 1 || d == 2 || d == 3) ny += s;
  if (d == 7 || d == 8 || d == 9) ny -= s;
  if (nx < INT32_MIN || nx > INT32_MAX || ny < INT32_MIN || ny > INT32_MAX) return false;
  if (!GameMap.IsValidCell(static_cast<int32_t>(nx), static_cast<int32_t>(ny), twoRow)) return false;
  if (GameMap.loopX && GameMap.GetWidth() > 0) nx = WrapIndex(nx, 2LL * GameMap.GetWidth());
  if (GameMap.loopY && GameMap.GetHeight() > 0) ny = WrapIndex(ny, 2LL * GameMap.GetHeight());
  if (self.through) return true;
  const int32_t tx = static_cast<int32_t>(nx), ty = static_cast<int32_t>(ny);
  if (!GameMap.IsPassable(cx, cy, d, s, twoRow) || !GameMap.IsPassable(tx, ty, 10 - d, s, twoRow)) return false;
  if (AnyEventInTheWay(self, tx, ty)) return false;
  if (!self.isPlayer && self.ShowsGraphic() && Covers(GamePlayer, tx, ty)) return false;
  return true;
}

bool Game_Character::CanStep(int32_t cx, int32_t cy, int32_t d) const {
  if (!CanStepRow(*this, cx, cy, d)) return false;
  // A two-row character with half-tile steps also fits the row above.
  if (stepSize == 1 && twoRowCollision) return cy > INT32_MIN && CanStepRow(*this, cx, cy - 1, d);
  return true;
}

// Only the events of rows cy and cy - 1 can occupy the cell, and the map's
// row index gives them. Measured (bench_map BM_CellFreeQueries: 4,096 cells
// asked among 50, 1,000 and 4,000 random movers on a 256 x 256 map; taskset
// to one core, CPU time, medians of 5, before and after run in turn twice,
// load average 1 to 3 on the 8 cores): going through the whole list for
// every cell 233 / 4,870 / 19,540 us; with the row index 46 / 62 / 125 us.
bool IsCellFreeOfEvents(int32_t cx, int32_t cy) {
  // Rows are not wrapped: an event stands in row cy, or in cy - 1 with two-row collision.
  for (int64_t row = cy; row >= cy - 1LL && row >= INT32_MIN; --row) {
    const std::vector<uint32_t>& inRow = GameMap.EventsInRow(static_cast<int32_t>(row));
    for (uint32_t slot : inRow) {
      const Game_Event& e = GameMap.events[slot];
      if (row != cy && !e.twoRowCollision) continue;
      if (e.through || !e.ShowsGraphic()) continue;
      if (StandsInColumnOf(e, cx)) return false;
    }
  }
  return true;
}

bool Game_Event::IsSteppable() const {
  if (ShowsGraphic() && !through) return false;
  const int32_t s = GameInfo.Byte(GIB_FullTileSteps) + 1;
  return GameMap.IsPassable(x, y, 0, s, false);
}
