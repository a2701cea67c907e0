// The save records of the current map and of the player with the
// followers. Every count is checked against the bytes left (and the map-size
// limit) before anything is allocated, so a short or hostile record ends with
// the overrun flag and false.
#include <algorithm>

#include "gamedata/error_report.h"
#include "gamedata/save_data_buffer.h"
#include "messages/messages.h"
#include "mapworld/game_map.h"
#include "mapworld/game_player.h"
#include "presentation/game_screen.h"
#include "shellstate/game_system.h"

namespace {

// Turns the map and the player into flat records and back. Fields carry no names or tags, so each
// reader must take values in exactly the order its writer put them. The readers branch on the
// buffer's loadedVersion, because older records lack some parts or store them in another form.
// Reads go straight into the live objects, so a read that ends in false leaves the fields before
// that point already changed.
constexpr int16_t kVersionFlagWords32 = 100;
constexpr int16_t kVersionLayers = 105;
constexpr int16_t kVersionZoom = 114;
constexpr int16_t kVersionFifteenNames = 115;
constexpr int16_t kVersionAllNames = 138;
constexpr int16_t kVersionPixelHistory = 138;
constexpr int32_t kLayersLeftOut = -1;
constexpr size_t kOldFlagBlock = 16;

bool Fail(SaveDataBuffer& b) {
  // Sets the flag and gives false in one call, so a reader can return the result directly.
  b.overrun = 1;
  return false;
}

// A count of items of `width` bytes each that the bytes left can hold.
bool ReadCount(SaveDataBuffer& b, int64_t width, int32_t& count) {
  if (!b.ReadInt32(count)) return false;
  // The 64-bit width makes the product 64-bit too, so a huge count cannot wrap past the test. With
  // 10 bytes left and width 4, a count of 2 passes and 3 fails.
  if (count < 0 || count * width > b.Remaining()) return Fail(b);
  return true;
}

bool ReadIntList(SaveDataBuffer& b, std::vector<int32_t>& out) {
  int32_t n;
  if (!ReadCount(b, 4, n)) return false;
  out.assign(static_cast<size_t>(n), 0);
  for (int32_t& v : out)
    if (!b.ReadInt32(v)) return false;
  return true;
}

void WriteIntList(SaveDataBuffer& b, const std::vector<int32_t>& list) {
  b.WriteInt32(static_cast<int32_t>(list.size()));
  for (int32_t v : list) b.WriteInt32(v);
}

}  // namespace

// ---- map ----------------------------------------------------------------------------------------

void Game_Map::WriteSave(SaveDataBuffer& b) const {
  b.WriteInt32(mapId);
  b.WriteInt32(displayX);
  b.WriteInt32(displayY);
  b.WriteInt32(width);
  b.WriteInt32(height);
  if (GameScreen.mapTilesNotSaved) {
    // This marker stands where the first tile id would be; ReadLayers tells the two cases apart by
    // that one value.
    b.WriteInt32(kLayersLeftOut);
  } else {
    // The reader expects exactly width × height values per layer, so a layer that is shorter is
    // filled up with the empty tile.
    for (const auto& layer : layers)
      for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height); ++i)
        b.WriteInt32(i < layer.size() ? layer[i] : MAP_EMPTY_TILE);
  }
  for (const std::string& name : tileImages) b.WriteString(name);
  WriteIntList(b, flagWords);
  b.WriteInt32(static_cast<int32_t>(events.size()));
  for (const Game_Event& e : events) e.WriteSave(b);
  // ReadSave lists the same eleven fields in the same order; a change here needs the same change
  // there.
  for (int32_t v : {zoomTargetX, zoomStartX, zoomTargetY, zoomStartY, zoomTarget, zoomStart, zoomDuration,
                    zoomRemaining, zoomX, zoomY, zoom})
    b.WriteInt32(v);
  WriteIntList(b, reservedList);
}

bool Game_Map::ReadLayers(SaveDataBuffer& b) {
  int32_t w, h;
  if (!b.ReadInt32(w) || !b.ReadInt32(h)) return false;
  const int64_t cells = static_cast<int64_t>(w) * h;
  // The signs are tested on their own because two negative sizes give a positive product.
  if (w < 0 || h < 0 || cells > MAP_TILE_LIMIT) return Fail(b);
  int32_t first;
  if (!b.ReadInt32(first)) return false;
  if (first == kLayersLeftOut) {
    // The frame routine reads them from the map file in its next frame;
    // until then no tile is allocated for a size the bytes do not back.
    width = w;
    height = h;
    for (auto& layer : layers) layer.clear();
    GameSystem.mapView.reloadTileLayers = true;
    return true;
  }
  // One value is already read into `first`, hence the minus one: a 20 × 15 map with three layers
  // has 900 values, so 899 × 4 = 3,596 bytes must remain.
  if (cells > 0 && (MAP_LAYER_COUNT * cells - 1) * 4 > b.Remaining()) return Fail(b);
  ResizeLayers(w, h, 0);
  if (cells == 0) {
    // Steps back over the four bytes of `first`, so that the name loop in ReadSave reads them
    // again.
    b.position -= 4;  // no layers: that value was the first name's count
    return true;
  }
  bool firstValue = true;
  for (auto& layer : layers)
    for (int32_t& v : layer) {
      if (firstValue) {
        v = first;
        firstValue = false;
      } else if (!b.ReadInt32(v)) {
        return false;
      }
    }
  return true;
}

bool Game_Map::ReadSave(SaveDataBuffer& b, bool setUp) {
  const int16_t version = b.loadedVersion;
  int32_t id;
  if (!b.ReadInt32(id)) return false;
  // Comes before the other reads, so that the saved values land on top of the freshly built map
  // and its events.
  if (setUp) Setup(id);
  mapId = id;
  if (!b.ReadInt32(displayX) || !b.ReadInt32(displayY)) return false;
  if (version >= kVersionLayers && !ReadLayers(b)) return false;
  // Older records hold fewer names; the entries of tileImages past that number keep what they had.
  const size_t names = version < kVersionFifteenNames ? 8 : version < kVersionAllNames ? 16 : 32;
  for (size_t i = 0; i < names; ++i)
    if (!b.ReadString(tileImages[i], SaveTextKind::Name)) return false;
  int32_t n;
  // Flags were one byte each before version 100 and are four since, which also sets the size the
  // count is checked against.
  if (!ReadCount(b, version < kVersionFlagWords32 ? 1 : 4, n)) return false;
  flagWords.assign(static_cast<size_t>(n), 0);
  for (int32_t& f : flagWords) {
    uint8_t byte;
    if (version < kVersionFlagWords32 ? !b.ReadByte(byte) : !b.ReadInt32(f)) return false;
    if (version < kVersionFlagWords32) f = byte;
  }
  // Opens a gap of 16 zero flags at index 16: old index 15 stays, while 16 becomes 32 and 20
  // becomes 36. That puts the ordinary tiles at MAP_TILE_FLAG_OFFSET.
  if (version < kVersionAllNames && flagWords.size() > kOldFlagBlock)
    flagWords.insert(flagWords.begin() + kOldFlagBlock, kOldFlagBlock, 0);
  // An event record holds at least a few bytes: the count can never exceed the bytes left.
  if (!ReadCount(b, 1, n)) return false;
  // The list only grows here. If the map has more events than the record, the extra ones at the
  // end stay as they are.
  if (events.size() < static_cast<size_t>(n)) {
    if (setUp)
      ShowErrorOverlay(0,
                       TranslateText("【警告】エディットにより、これから表示しようとしているマップのイベント数が、セーブ時より少なくなっています！"),
                       TranslateText("安全のため、この後、マップを再移動するなどして、マップの再読み込みを行ってください。"),
                       TranslateText("このままイベントを起動させると、IDズレや強制終了エラーが発生する可能性があります"));
    events.resize(static_cast<size_t>(n));
  }
  for (int32_t i = 0; i < n; ++i)
    if (!events[static_cast<size_t>(i)].ReadSave(b)) return false;
  if (version >= kVersionZoom) {
    for (int32_t* v : {&zoomTargetX, &zoomStartX, &zoomTargetY, &zoomStartY, &zoomTarget, &zoomStart, &zoomDuration,
                       &zoomRemaining, &zoomX, &zoomY, &zoom})
      if (!b.ReadInt32(*v)) return false;
  }
  if (!ReadIntList(b, reservedList)) return false;
  if (version < kVersionFifteenNames) {
    // Older saves did not hold the tileset: it comes from the list again.
    tileset = tilesetNumber >= 0 && tilesetNumber < TileSetList.Count()
                  ? Data_TileSet::CopyConstruct(TileSetList[static_cast<size_t>(tilesetNumber)])
                  : Data_TileSet();
    // Replaces the flags read above, which had to be read all the same to reach the fields behind
    // them.
    flagWords = tileset.flags;
  }
  return true;
}

// ---- player -------------------------------------------------------------------------------------

void Game_Player::WriteSave(SaveDataBuffer& b) const {
  Game_Character::WriteSave(b);
  b.WriteInt32(static_cast<int32_t>(followers.size()));
  for (const Game_Character& f : followers) f.WriteSave(b);
  b.WriteByte(followInStep);
  b.WriteByte(stepped);
  WriteIntList(b, stepHistory);
  // Both histories share one count, so entries without a partner in the other list are left out.
  const size_t pairs = std::min(pixelHistoryX.size(), pixelHistoryY.size());
  b.WriteInt32(static_cast<int32_t>(pairs));
  for (size_t i = 0; i < pairs; ++i) {
    b.WriteInt32(pixelHistoryX[i]);
    b.WriteInt32(pixelHistoryY[i]);
  }
}

bool Game_Player::ReadSave(SaveDataBuffer& b) {
  if (!Game_Character::ReadSave(b)) return false;
  int32_t n;
  if (!ReadCount(b, 1, n)) return false;
  // Added followers get the same marks as in BuildFollowers, with ids going on downward: the sixth
  // would be -8. After this loop the resize below can only shorten the list.
  while (followers.size() < static_cast<size_t>(n)) {
    Game_Character f;
    f.id = CHARACTER_ID_FIRST_FOLLOWER - static_cast<int32_t>(followers.size());
    f.through = 1;
    f.isFollower = 1;
    followers.push_back(std::move(f));
  }
  followers.resize(static_cast<size_t>(n));
  for (Game_Character& f : followers)
    if (!f.ReadSave(b)) return false;
  if (!b.ReadByte(followInStep) || !b.ReadByte(stepped)) return false;
  if (!ReadIntList(b, stepHistory)) return false;
  // Cleared before the version test, so an older record leaves both histories empty instead of
  // keeping the running game's moves.
  pixelHistoryX.clear();
  pixelHistoryY.clear();
  if (b.loadedVersion < kVersionPixelHistory) return true;
  int32_t pairs;
  if (!ReadCount(b, 8, pairs)) return false;
  pixelHistoryX.resize(static_cast<size_t>(pairs));
  pixelHistoryY.resize(static_cast<size_t>(pairs));
  for (int32_t i = 0; i < pairs; ++i)
    if (!b.ReadInt32(pixelHistoryX[static_cast<size_t>(i)]) || !b.ReadInt32(pixelHistoryY[static_cast<size_t>(i)]))
      return false;
  return true;
}
