// Map and player save record fuzz target: any save version and text form,
// any bytes, read into a fresh map and player (the map without its set-up:
// no game files exist here). A record never reads outside the buffer and no
// list grows beyond what the bytes could back.
#include <cstddef>
#include <cstdint>

#include "gamedata/save_data_buffer.h"
#include "mapworld/game_map.h"
#include "mapworld/game_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int16_t version = static_cast<int16_t>(data[0] | (data[1] << 8));
  const bool utf8 = data[2] & 1;
  const bool playerFirst = data[2] & 2;
  SaveDataBuffer b;
  b.BeginRead(data + 3, static_cast<int32_t>(size - 3), utf8, version);
  Game_Map map;
  Game_Player player;
  bool ok = playerFirst ? player.ReadSave(b) : map.ReadSave(b, false);
  if (b.position > b.size) __builtin_trap();
  if (map.events.size() > size || player.followers.size() > size + 5 || player.stepHistory.size() > size) __builtin_trap();
  if (ok) ok = playerFirst ? map.ReadSave(b, false) : player.ReadSave(b);
  if (b.position > b.size) __builtin_trap();
  return 0;
}
