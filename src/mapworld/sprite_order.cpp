/*
 * Sorts the map's characters into buckets by ground line once per frame, then hands them back one
 * by one in drawing order. Build resets the cursors and fills three lists through Insert; Next
 * empties them list by list, slipping tile rows in between the buckets of the solid list. Build
 * must run first in each frame, and Next needs the same start pixel until it returns
 * SPRITE_ITEM_END.
 */
#include "mapworld/sprite_order.h"

#include <algorithm>

#include "mapworld/game_character.h"
#include "mapworld/game_map.h"
#include "mapworld/game_player.h"
#include "mapworld/map_math.h"
#include "mapworld/tile_map.h"
#include "presentation/game_screen.h"
#include "shellstate/game_system.h"

namespace {

// These index `lists` and also set the order in which Next empties them.
constexpr int kThroughList = 0;
constexpr int kSolidList = 1;
constexpr int kTopList = 2;

// Pixels of screen height per bucket: an eighth of a tile, a twelfth for 48.
int32_t BucketHeightFor(int32_t t) { return t == 48 ? 4 : std::max(1, t / 8); }

bool ZoomExpansion() { return GameScreen.zoomExpansion != 0; }
bool ImageListMode() { return GameScreen.tileDrawMode == 1; }

// Rows of the screen (with what zooming out shows) that characters may
// stand on and still be drawn.
int64_t ZoomedRows(int64_t h, int64_t t, int64_t zoom) {
  const int64_t z = std::max<int64_t>(1, zoom);
  // At height 480, tile size 32 and zoom 50 this is 960 / 32 + 4 = 34 rows.
  return (h * 100 / z) / t + 200 / z;
}

}  // namespace

void Game_SpriteOrder::Construct() { *this = Game_SpriteOrder(); }

void Game_SpriteOrder::Destroy() { *this = Game_SpriteOrder(); }

int32_t Game_SpriteOrder::BucketsPerTile() const { return std::max(1, TileSize() / bucketHeight); }

int32_t Game_SpriteOrder::MapBuckets() const {
  const int64_t b = BucketsPerTile(), rows = std::clamp<int64_t>(GameMap.GetHeight(), 0, 1 << 20);
  // Insert takes ground lines modulo this count; the extra row keeps it above zero even for a map
  // without rows.
  int64_t n = (rows + 1) * b;
  if (rows <= GameScreenHeight() / TileSize()) n += 2 * b;
  return SaturateInt32(n);
}

int32_t Game_SpriteOrder::WalkLimit() const {
  const int64_t t = TileSize(), h = GameScreenHeight();
  int64_t rows = h / t + 30;
  if (ZoomExpansion()) {
    const int64_t z = std::max<int64_t>(1, GameMap.zoom);
    rows = std::max(rows, (h * 100 / z) / t + 3000 / z);
  }
  return SaturateInt32(rows * t / bucketHeight);
}

void Game_SpriteOrder::Build() {
  bucketCursor = itemCursor = listCursor = 0;
  const int32_t t = TileSize();
  // Set before MapBuckets, WalkLimit and Insert run, as they all divide by it.
  bucketHeight = BucketHeightFor(t);
  const int64_t h = GameScreenHeight();
  int64_t rows = h / t + 2;
  int64_t offset = 0;
  if (ZoomExpansion()) {
    int& firstRow = GameSystem.mapView.tileWindow[TILEWINDOW_FIRST_ROW];
    firstRow = std::min(firstRow, -1);
    // Buckets reserved for rows above the screen: first row -10 at tile size 32 gives 10 * 32 / 4
    // = 80.
    offset = std::max<int64_t>(0, -(int64_t{firstRow} * t / bucketHeight));
    rows = std::max(rows, ZoomedRows(h, t, GameMap.zoom));
  }
  if (ImageListMode()) {
    int& firstRow = GameSystem.mapView.tileWindow[TILEWINDOW_FIRST_ROW];
    firstRow = std::min(firstRow, -1);
    offset = -(int64_t{firstRow} * t / bucketHeight);
    rows = ZoomedRows(h, t, GameMap.zoom);
  }
  bucketOffset = SaturateInt32(offset);
  // Buckets past the walk limit are never handed out, so they are not kept:
  // a far zoom centre or a huge map costs no more than the screen shows.
  used = SaturateInt32(std::clamp<int64_t>(offset + MapBuckets() + 1, 0, WalkLimit()));
  for (auto& list : lists) {
    if (list.size() < static_cast<size_t>(used)) list.resize(static_cast<size_t>(used));
    for (int32_t i = 0; i < used; ++i) list[static_cast<size_t>(i)].clear();
  }

  const int32_t r = SaturateInt32(rows);
  auto& events = GameMap.events;
  for (size_t i = 0; i < events.size(); ++i)
    if (events[i].through && !events[i].alwaysOnTop)
      Insert(kThroughList, static_cast<int32_t>(i), events[i].GetSortY(), events[i].chipCellHeight, r, false, true);
  for (size_t i = 0; i < events.size(); ++i)
    if (!events[i].through && !events[i].alwaysOnTop)
      Insert(kSolidList, static_cast<int32_t>(i), events[i].GetSortY(), events[i].chipCellHeight, r, false, true);
  const int partyList = GamePlayer.alwaysOnTop ? kTopList : GamePlayer.through ? kThroughList : kSolidList;
  // Items leave a bucket in the order they entered it, so followers run from slot 4 down to 0 and
  // the player comes after them.
  for (int32_t slot = 4; slot >= 0; --slot)
    if (const Game_Character* f = GamePlayer.Follower(slot))
      Insert(partyList, SPRITE_ITEM_FIRST_FOLLOWER - slot, f->GetSortY(), f->chipCellHeight, r, true, true);
  Insert(partyList, SPRITE_ITEM_PLAYER, GamePlayer.GetSortY(), GamePlayer.chipCellHeight, r, true, false);
  for (size_t i = 0; i < events.size(); ++i)
    if (events[i].alwaysOnTop)
      Insert(kTopList, static_cast<int32_t>(i), events[i].GetSortY(), events[i].chipCellHeight, r, false, true);
}

void Game_SpriteOrder::Insert(int list, int32_t item, int32_t sortY, int32_t chipHeight, int32_t rows, bool clampTop,
                              bool bound) {
  // Party members with a negative ground line go to bucket 0. An event keeps its negative bucket
  // and needs the offset to fit: -20 / 4 = -5 lands at index 75 when the offset is 80.
  const int64_t b = clampTop && sortY < 0 ? 0 : (sortY / bucketHeight) % MapBuckets();
  const int64_t perTile = BucketsPerTile();
  if (bound && b > (int64_t{chipHeight} / TileSize() + rows) * perTile) return;
  const int64_t index = int64_t{bucketOffset} + b;
  if (index < 0 || index >= used) return;
  lists[list][static_cast<size_t>(index)].push_back(item);
}

int32_t Game_SpriteOrder::Next(int32_t startPixel) {
  const int64_t s = startPixel, bh = bucketHeight, perTile = BucketsPerTile(), t = TileSize();
  // The bucket within each tile that holds a row's bottom edge: start pixel 40 with 8 buckets of 4
  // pixels gives 8 - 10 % 8 = 6.
  const int64_t phase = (perTile - (s / bh) % perTile) % perTile;
  for (;;) {
    if (listCursor > kTopList) return SPRITE_ITEM_END;
    if (bucketCursor >= used) {
      ++listCursor;
      bucketCursor = itemCursor = 0;
      continue;
    }
    const Bucket& bucket = lists[listCursor][static_cast<size_t>(bucketCursor)];
    if (static_cast<size_t>(itemCursor) < bucket.size()) return bucket[static_cast<size_t>(itemCursor++)];
    // The cursor advances before a row is returned, so the row comes once, after its bucket's
    // characters.
    const int64_t i = bucketCursor++;
    itemCursor = 0;
    if (listCursor != kSolidList || i % perTile != phase) continue;
    // The level tiles of the row whose bottom edge this bucket holds.
    const int64_t o = bucketOffset;
    int64_t row = (i - o) / perTile;
    // Division rounds toward zero, so a start pixel under one bucket height and buckets before the
    // offset need an extra -1. With start 40 and offset 0, bucket 6 gives 0 + 36 / 32 = row 1,
    // whose bottom edge is 6 * 4 + 40 = 64.
    if (s >= 0 && s < bh) row += (s - bh) / t - 1;
    else if (i < o) row += s / t - 1;
    else row += (s - bh) / t;
    const int64_t mapRows = GameMap.GetHeight();
    if (GameMap.loopY && mapRows > 0 && row < 0) row = (row % mapRows + mapRows) % mapRows;
    if (row <= -1) row = -2;
    return SaturateInt32(SPRITE_ITEM_TILE_ROW_BASE - row);
  }
}
