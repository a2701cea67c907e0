#include "commands/set_variable_queries.h"
#include "commands/set_variable_queries_for_tests.h"

#include <algorithm>
#include <limits>
#include <string>

#include "gamedata/basic_data.h"
#include "gamedata/error_report.h"
#include "gamedata/startup_values.h"
#include "mapworld/game_character.h"
#include "mapworld/game_event.h"
#include "mapworld/game_map.h"
#include "mapworld/tile_numbers.h"
#include "messages/messages.h"
#include "shellstate/game_input.h"

namespace {

bool g_positionWarningUsed = false;

// ((v ÷ 2) + n) mod n and (v + 2n) mod 2n in the remainder's own sign, as
// scripts have always read them; a map without size gives the value itself.
int32_t TileOf(int32_t cell, int32_t n) {
  if (n <= 0) return cell / 2;
  return static_cast<int32_t>((int64_t{cell} / 2 + n) % n);
}
int32_t HalfTileOf(int32_t cell, int32_t n) {
  if (n <= 0) return cell;
  return static_cast<int32_t>((int64_t{cell} + 2LL * n) % (2LL * n));
}

bool OnScreen(const Game_Character& c) {
  const int64_t t = TileSize();
  const int64_t mw = t * GameMap.GetWidth(), mh = t * GameMap.GetHeight();
  if (mw <= 0 || mh <= 0) return false;
  const int64_t sx = c.GetScreenX(true) % mw, sy = c.GetScreenY(true) % mh;
  return -t < sx && sx < GameScreenWidth() + t && -t < sy && sy < GameScreenHeight() + 2 * t;
}

// The cell of the chip image the character shows, by chip kind.
int32_t AnimationCell(const Game_Character& c) {
  const bool moving = c.WasMovingRecently();
  switch (c.chipKind) {
    case 0: return c.pattern;
    case 1: return moving ? c.pattern + 1 : 0;
    case 2: return c.pattern + (moving ? GameInfo.Byte(GIB_ChipPatterns) : 0);
    default: return 0;
  }
}

// Fields 12..17, which only map events (and, for 17, the player) answer.
int32_t EventField(Game_Character& c, int32_t field) {
  if (c.isPlayer) {
    if (field != 17) return 0;
    const bool moved = c.movedXLast || c.movedYLast || c.movedXBefore || c.movedYBefore;
    return c.WasMovingRecently() || moved ? 1 : 0;
  }
  if (c.isFollower) return 0;
  auto& e = static_cast<Game_Event&>(c);
  const bool hasPage = e.currentPage >= 0;
  switch (field) {
    case 12: return e.currentPage + 1;
    case 13: return !hasPage && GameInfo.BehaviourVersion() >= 230 ? -1 : e.trigger;
    case 14: return e.GetContactRange(0);
    case 15: return e.GetContactRange(1);
    case 16: return hasPage ? AnimationCell(e) : 0;
    case 17: return hasPage && (e.IsMoving() || e.movedXLast || e.movedXBefore) ? 1 : 0;
    default: return 0;
  }
}

// ---- positions ----

int32_t TagOf(int32_t index) {
  const auto& tags = GameMap.tagBytes;
  return index >= 0 && static_cast<size_t>(index) < tags.size() ? tags[static_cast<size_t>(index)] : 0;
}

// Kind 0 with half tiles: the tag of the topmost layer that has one.
int32_t TopmostTag(int32_t cx, int32_t cy) {
  const int version = GameInfo.BehaviourVersion();
  if (version > 202 && version < 318) return GameMap.GetTerrainTagAt(cx, cy);
  for (int layer = MAP_LAYER_COUNT - 1; layer >= 0; --layer) {
    const int32_t tag = TagOf(GameMap.GetTileFlagIndex(cx, cy, layer));
    if (tag != 0) return tag;
  }
  return 0;
}

// Whether `e` stands on (x, y): the cell itself with half tiles, else the
// tile, its cells halved toward zero as scripts have always read them.
bool StandsOn(const Game_Event& e, int32_t x, int32_t y, bool halfTiles) {
  return halfTiles ? e.x == x && e.y == y : e.x / 2 == x && e.y / 2 == y;
}

// The rows (y cells) whose events can stand on row `y`: the row itself with
// half tiles; else the cells that halve toward zero to tile row y, which
// for tile row 0 takes in row -1 too. Rows beyond int32 hold no event.
int RowsUnder(int32_t y, bool halfTiles, int32_t (&rows)[3]) {
  if (halfTiles) {
    rows[0] = y;
    return 1;
  }
  const int64_t low = y > 0 ? 2LL * y : 2LL * y - 1, high = y < 0 ? 2LL * y : 2LL * y + 1;
  int n = 0;
  for (int64_t row = low; row <= high; ++row)
    if (row >= std::numeric_limits<int32_t>::min() && row <= std::numeric_limits<int32_t>::max())
      rows[n++] = static_cast<int32_t>(row);
  return n;
}

// The id of the first event in list order standing on (x, y), not being
// erased; -1 when none. Measured (bench_map BM_EventOnCellQueries: 4,096
// tile queries over a 256 x 256 map with 50, 1,000 and 4,000 random movers;
// taskset to one core, CPU time, medians of 5, before and after run in turn
// twice, load average 1.4 to 6 on the 8 cores): a search of the whole list
// per query 160 / 4,500 / 18,000 to 19,500 us; through the rows of the map's
// event index, keeping the smallest list position that matches,
// 61 / 78 to 80 / 160 us.
int32_t EventOnCell(int32_t x, int32_t y, bool halfTiles) {
  int32_t rows[3];
  const int count = RowsUnder(y, halfTiles, rows);
  size_t first = GameMap.events.size();
  for (int r = 0; r < count; ++r)
    for (const uint32_t slot : GameMap.EventsInRow(rows[r])) {
      const Game_Event& e = GameMap.events[slot];
      if (slot < first && e.eraseDuration == -1 && StandsOn(e, x, y, halfTiles)) first = slot;
    }
  return first < GameMap.events.size() ? int32_t{GameMap.events[first].id} : -1;
}

// 0 when a character may stand on the cell, else 1.
int32_t BlockedAt(int32_t cx, int32_t cy, bool halfTiles) {
  if (halfTiles) return GameMap.IsCellWalkable(cx, cy) ? 0 : 1;
  const int32_t s = GameInfo.Byte(GIB_FullTileSteps) + 1;
  if (GameInfo.Byte(GIB_TwoRowCollision) == 1) {
    return GameMap.IsPassable(cx, cy, 0, s, true) && GameMap.IsPassable(cx, cy - 1, 0, s, true) ? 0 : 1;
  }
  return GameMap.IsPassable(cx, cy, 0, s, false) ? 0 : 1;
}

int32_t LayerTag(int32_t cx, int32_t cy, int layer, bool halfTiles) {
  if (halfTiles) return TagOf(GameMap.GetTileFlagIndex(cx, cy, layer));
  return std::max(TagOf(GameMap.GetTileFlagIndex(cx + 1, cy + 1, layer)), TagOf(GameMap.GetTileFlagIndex(cx, cy + 1, layer)));
}

// The flag bits scripts see: above characters, below-test, counter, bush.
int32_t FlagSummary(int32_t index) {
  const auto& flags = GameMap.flagWords;
  if (index < 0 || static_cast<size_t>(index) >= flags.size()) return -1;
  const int32_t f = flags[static_cast<size_t>(index)];
  return ((f >> 4) & 1) | (((f >> 8) & 1) << 1) | (((f >> 9) & 1) << 2) | (((f >> 6) & 1) << 3) |
         (((f >> 7) & 1) << 4);
}

// The map's cell tests take cells near the map (characters never stand
// further off) and step one cell aside from them; a script may ask for any
// cell. One beyond 2^30 is brought closer: onto the map by whole laps on a
// looping axis (the same cell), to 2^30 on another (still outside).
int32_t NearCell(int64_t cell, int32_t tiles, bool loops) {
  constexpr int64_t kFar = int64_t{1} << 30;
  if (cell >= -kFar && cell <= kFar) return static_cast<int32_t>(cell);
  if (loops && tiles > 0) return static_cast<int32_t>(((cell % (2LL * tiles)) + 2LL * tiles) % (2LL * tiles));
  return static_cast<int32_t>(std::clamp(cell, -kFar, kFar));
}

}  // namespace

int32_t QueryCharacterField(Game_Character* c, int32_t field) {
  if (!c) return -1;
  switch (field) {
    case 0: return TileOf(c->x, GameMap.GetWidth());
    case 1: return TileOf(c->y, GameMap.GetHeight());
    case 2: return HalfTileOf(c->x, GameMap.GetWidth());
    case 3: return HalfTileOf(c->y, GameMap.GetHeight());
    case 4: return c->altitude;
    case 5: return c->direction;
    case 6: return c->GetScreenX(true);
    case 7: return c->GetScreenY(true);
    case 8: return c->contactRange.empty() ? -1 : c->contactRange[0];
    case 9: return c->GetTerrainTag();
    case 10: return c->id;
    case 11: return OnScreen(*c) ? 1 : 0;
    case 12: case 13: case 14: case 15: case 16: case 17: return EventField(*c, field);
    default: return 0;  // the sprite's fields (18..22) answer 0 while no sprite exists
  }
}

int32_t QueryMapPosition(int32_t kind, int32_t x, int32_t y, bool halfTiles) {
  const int32_t cx = NearCell(halfTiles ? x : 2LL * x, GameMap.GetWidth(), GameMap.loopX != 0);
  const int32_t cy = NearCell(halfTiles ? y : 2LL * y, GameMap.GetHeight(), GameMap.loopY != 0);
  switch (kind) {
    case 0: return halfTiles ? TopmostTag(cx, cy) : GameMap.GetTerrainTagAt(cx, cy);
    case 1: return EventOnCell(x, y, halfTiles);
    case 2: return BlockedAt(cx, cy, halfTiles);
    case 3: return BlockedAt(cx, cy, halfTiles) == 1 || !IsCellFreeOfEvents(cx, cy) ? 1 : 0;
    case 4: {
      int32_t index = 0;
      for (int layer = MAP_LAYER_COUNT - 1; layer >= 0 && index == 0; --layer)
        index = GameMap.GetTileFlagIndex(cx, cy, layer);
      return RemapTileNumber(index, -1);
    }
    case 5: case 6: case 7: return RemapTileNumber(GameMap.GetTileFlagIndex(cx, cy, kind - 5), -1);
    case 8: case 9: case 10: return LayerTag(cx, cy, kind - 8, halfTiles);
    case 17: case 18: case 19: return FlagSummary(GameMap.GetTileFlagIndex(cx, cy, kind - 17));
    default:
      // Autotile shapes (11..16) are the tile map's to tell; without it, -1.
      return kind >= 11 && kind <= 16 ? -1 : 0;
  }
}

void WarnPositionOutsideMap(int32_t x, int32_t y, bool halfTiles) {
  if (TestPlayMode != 1 || (TestPlayDebugFlags & 1) || g_positionWarningUsed) return;
  const int64_t limitX = int64_t{GameMap.GetWidth()} * (halfTiles ? 2 : 1);
  const int64_t limitY = int64_t{GameMap.GetHeight()} * (halfTiles ? 2 : 1);
  if (x >= 0 && x < limitX && y >= 0 && y < limitY) return;
  g_positionWarningUsed = true;
  if (GameInfo.BehaviourVersion() < 230) return;
  std::string line2 = TranslateText("指定した位置 X %d Y %d  （マップ限界 X %d  Y %d）");
  for (int64_t v : {int64_t{x}, int64_t{y}, limitX, limitY}) {
    const size_t at = line2.find("%d");
    if (at != std::string::npos) line2.replace(at, 2, std::to_string(v));
  }
  ReportAtLocation(TranslateText("【変数操作+】ﾃｽﾄﾌﾟﾚｲ専用ｴﾗｰ：指定した「位置」は画面外です (動作は可、このｴﾗｰは1度だけ表示されます)"),
                   line2);
}

bool QueryMapState(int32_t kind, int32_t& value) {
  switch (kind) {
    case 13: {
      const int64_t t = TileSize();
      const int64_t mw = t * GameMap.GetWidth(), mh = t * GameMap.GetHeight();
      value = -1;
      if (mw <= 0 || mh <= 0) return true;
      const int64_t mx = ((GameMap.displayX / 4 + int64_t{GameInput.mouseX} + mw) % mw);
      const int64_t my = ((GameMap.displayY / 4 + int64_t{GameInput.mouseY} + mh) % mh);
      for (const Game_Event& e : GameMap.events) {
        const int64_t h = e.twoRowCollision ? t / 2 : 0;
        const int64_t dx = mx - e.fineX / 4, dy = my - e.fineY / 4;
        const bool under = dx >= 0 && dx < t && dy >= t / 2 - h && dy < t;
        if (under && (value == -1 || e.id < value)) value = e.id;
      }
      return true;
    }
    case 15: value = GameMap.GetWidth(); return true;
    case 16: value = GameMap.GetHeight(); return true;
    case 25: value = GameMap.tilesetNumber; return true;
    case 26: value = static_cast<int32_t>(GameMap.events.size()); return true;
    default: return false;
  }
}

void ResetPositionWarning() { g_positionWarningUsed = false; }

bool PositionWarningGiven() { return g_positionWarningUsed; }
