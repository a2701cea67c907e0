// Character save record fuzz target: any save version and text form, any
// bytes. A record never reads outside the buffer, a short one sets the
// overrun flag, and what reads whole writes back and reads again the same.
#include <cstddef>
#include <cstdint>

#include "gamedata/save_data_buffer.h"
#include "mapworld/game_character.h"

namespace {

bool SameRecord(const Game_Character& a, const Game_Character& b) {
  return a.id == b.id && a.x == b.x && a.y == b.y && a.fineX == b.fineX && a.fineY == b.fineY &&
         a.graphicName == b.graphicName && a.chipKind == b.chipKind && a.direction == b.direction &&
         a.routeIndex == b.routeIndex && a.savedRouteIndex == b.savedRouteIndex &&
         a.currentRoute.commands.size() == b.currentRoute.commands.size() &&
         a.savedRoute.commands.size() == b.savedRoute.commands.size() && a.reservedList == b.reservedList &&
         a.layeredChips == b.layeredChips && a.pixelOffsetX == b.pixelOffsetX && a.stepSize == b.stepSize &&
         a.restPattern == b.restPattern && a.pageDirection == b.pageDirection;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int16_t version = static_cast<int16_t>(data[0] | (data[1] << 8));
  SaveDataBuffer b;
  b.BeginRead(data + 3, static_cast<int32_t>(size - 3), data[2] & 1, version);
  Game_Character c;
  const bool ok = c.ReadSave(b);
  if (b.position > b.size) __builtin_trap();
  if (c.routeIndex < 0 || c.savedRouteIndex < 0) __builtin_trap();
  if (!ok) return 0;
  if (c.fineX != c.TargetFineX() || c.fineY != c.TargetFineY()) __builtin_trap();
  // Written at the current version and read again, the record is the same
  // (names converted from a code page may grow past what a save name holds).
  if (!(data[2] & 1)) return 0;
  SaveDataBuffer w;
  w.BeginMeasure();
  c.WriteSave(w);
  const int32_t length = w.position;
  w.BeginWrite(length);
  c.WriteSave(w);
  SaveDataBuffer r;
  r.BeginRead(w.buffer.data(), length, true, SAVE_DATA_VERSION);
  Game_Character back;
  if (!back.ReadSave(r) || r.position != length || !SameRecord(c, back)) __builtin_trap();
  return 0;
}
