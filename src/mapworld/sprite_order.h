// The depth order of the map's characters: a bucket sort by ground line,
// once per drawn frame, handed out one draw item at a time with the rows of
// level tiles interleaved.
#pragma once

#include <cstdint>
#include <vector>

// Draw items of Game_SpriteOrder::Next.
constexpr int32_t SPRITE_ITEM_END = -1;
constexpr int32_t SPRITE_ITEM_PLAYER = -10;
constexpr int32_t SPRITE_ITEM_FIRST_FOLLOWER = -11;  // follower slot i is -11 - i
constexpr int32_t SPRITE_ITEM_LAST_FOLLOWER = -15;
// -1000 - r: the level tiles of map row r; row -2 stands for none.
constexpr int32_t SPRITE_ITEM_TILE_ROW_BASE = -1000;
constexpr int32_t SPRITE_ITEM_FIRST_TILE_ROW = -20;  // this and below are tile rows

class Game_SpriteOrder {
 public:
  using Bucket = std::vector<int32_t>;

  void Construct();
  // Sorts every character of the map into its list's buckets.
  void Build();
  // The next draw item; `startPixel` is the frame's start pixel (the map's
  // vertical scroll in pixels, brought into the map).
  int32_t Next(int32_t startPixel);
  void Destroy();

  // ---- fields, in record order ----
  // Buckets keep their storage from frame to frame; only `used` of each list
  // are live this frame.
  std::vector<Bucket> lists[3];  // through, solid, always on top
  int32_t bucketCursor = 0;
  int32_t itemCursor = 0;
  int32_t listCursor = 0;
  int32_t bucketHeight = 4;
  int32_t bucketOffset = 0;
  int32_t used = 0;  // buckets of each list in use this frame

  // Buckets per tile and the bucket count N of the map (without the offset).
  int32_t BucketsPerTile() const;
  int32_t MapBuckets() const;
  // The most buckets of a list handed out in one frame.
  int32_t WalkLimit() const;

 private:
  void Insert(int list, int32_t item, int32_t sortY, int32_t chipHeight, int32_t rows, bool clampTop, bool bound);
};
