// One saved game: the seven records and their sections in file order.
#include "gamedata/save_data_buffer.h"
#include "savedata/picture_section.h"
#include "savedata/save_store.h"

// The record part starts as every new record does, with the random source's
// seed: a replay load of a file that holds no record plays this one.
Game_SaveSlot::Game_SaveSlot() {
  database.kind = DB_KIND_VARIABLE;
  Relink();
  screen.saveLoadResult = 0;
}

// A copy's variables read the copy's own screen record, never the source's.
Game_SaveSlot::Game_SaveSlot(const Game_SaveSlot& o)
    : map(o.map), screen(o.screen), variables(o.variables), player(o.player), pictures(o.pictures),
      database(o.database), replay(o.replay) {
  Relink();
}

Game_SaveSlot& Game_SaveSlot::operator=(const Game_SaveSlot& o) {
  if (this == &o) return *this;
  map = o.map;
  screen = o.screen;
  variables = o.variables;
  player = o.player;
  pictures = o.pictures;
  database = o.database;
  replay = o.replay;
  Relink();
  return *this;
}

Game_SaveSlot::Game_SaveSlot(Game_SaveSlot&& o) noexcept
    : map(std::move(o.map)), screen(std::move(o.screen)), variables(std::move(o.variables)),
      player(std::move(o.player)), pictures(std::move(o.pictures)), database(std::move(o.database)),
      replay(std::move(o.replay)) {
  Relink();
}

Game_SaveSlot& Game_SaveSlot::operator=(Game_SaveSlot&& o) noexcept {
  if (this == &o) return *this;
  map = std::move(o.map);
  screen = std::move(o.screen);
  variables = std::move(o.variables);
  player = std::move(o.player);
  pictures = std::move(o.pictures);
  database = std::move(o.database);
  replay = std::move(o.replay);
  Relink();
  return *this;
}

void Game_SaveSlot::WriteSave(SaveDataBuffer& b, bool withReplayRecord) {
  map.WriteSave(b);
  screen.WriteSave(b);
  variables.WriteSave(b);
  player.WriteSave(b);
  WritePictureSection(pictures, b);
  database.WriteSave(b);
  if (withReplayRecord) replay.WriteRecord(b);
  else replay.WriteSave(b);
  screen.saveLoadResult = 1;
}

bool Game_SaveSlot::ReadSave(SaveDataBuffer& b) {
  // Every reader runs; each stops at once on a short buffer, and any failure
  // (also one that leaves the overrun flag clear) makes the file damaged.
  bool ok = map.ReadSave(b, false);
  ok = screen.ReadSave(b, false) && ok;
  ok = variables.ReadSave(b, false) && ok;
  Relink();
  ok = player.ReadSave(b) && ok;
  ok = ReadPictureSection(pictures, b, false) && ok;
  ok = database.ReadSave(b) && ok;
  ok = replay.ReadSave(b) && ok;
  return ok;
}
