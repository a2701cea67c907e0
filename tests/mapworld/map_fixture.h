// A small map built in memory for the character tests: W × H tiles of an
// open floor (tile 0, flags 0), tiles with chosen flags placed on any layer,
// T = 16, a 320 × 240 game screen, one frame step per frame.
#pragma once

#include "shell/game_reset.h"
#include "support/game_harness.h"
#include "support/game_screen_size.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "gamedata/basic_data.h"
#include "gamedata/database.h"
#include "gamedata/error_report.h"
#include "gamedata/startup_values.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "mapworld/game_character.h"
#include "mapworld/game_event.h"
#include "mapworld/game_map.h"
#include "mapworld/game_player.h"
#include "messages/messages.h"
#include "presentation/game_screen.h"
#include "shellstate/game_system.h"
#include "support/temp_folder.h"

namespace map_test {

constexpr int32_t kT = 16;
constexpr int32_t V = VARID_NORMAL_BASE;  // normal variable 0

// One command of a script: its code, then its arguments.
inline Data_EventCommand Cmd(int32_t code, std::initializer_list<int32_t> args) {
  Data_EventCommand c;
  c.args.assign(1, code);
  for (int32_t a : args) c.args.push_back(a);
  return c;
}

class MapWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshProgram();
    SystemDatabase.kind = DB_KIND_SYSTEM;
    SystemDatabase.EnsureTypeCount(24);
    SystemDatabase.ResizeType(14, 100);
    GameVariables.Reset();  // 100 normal variables
    ChipSize = kT;
    SetGameScreenSize(320, 240);
    FramesPerTick = 1;
    GameSystem.gameState = 1;  // reports reach the overlay while a game runs
    SetByte(GIB_MoveDirections, 8);
    SetByte(GIB_CharaDirections, 8);
    SetByte(GIB_ChipPatterns, 3);
    SetByte(GIB_FullTileSteps, 0);
    SetByte(GIB_TwoRowCollision, 0);
    for (int i = 1; i <= 14; ++i) GameInfo.shorts[static_cast<size_t>(i)] = 8;  // 8 quarter pixels a frame
    Map(10, 8);
  }
  void TearDown() override { ResetProgramState(); }

  // Runs one command on the main interpreter as the script of map event 0,
  // for one update; the list stays alive in the fixture while it runs.
  void RunOnMain(int32_t code, const std::vector<int32_t>& args) {
    script_.clear();
    Data_EventCommand c;
    c.args.assign(1, code);
    for (int32_t a : args) c.args.push_back(a);
    script_.push_back(c);
    Data_EventCommand end;
    end.args[0] = CMD_END_OF_LIST;
    script_.push_back(end);
    MainInterpreter().Start(true);
    MainInterpreter().Setup(&script_, 0, -1);
    MainInterpreter().Update();
  }

  static void SetByte(int index, int value) { GameInfo.bytes[static_cast<size_t>(index)] = static_cast<int8_t>(value); }

  // An open map: layer 0 all tile 0 (flag word 0), layers 1 and 2 empty.
  void Map(int32_t w, int32_t h) {
    GameMap.mapId = 1;
    GameMap.ResizeLayers(w, h, MAP_EMPTY_TILE);
    for (int32_t tx = 0; tx < w; ++tx)
      for (int32_t ty = 0; ty < h; ++ty) GameMap.SetTile(0, tx, ty, 0);
    GameMap.flagWords.assign(64, 0);
    GameMap.tagBytes.assign(64, 0);
    tileOf_.clear();
  }

  // Puts a tile with flag word `flags` (and terrain tag) on `layer` at tile (tx, ty).
  void Tile(int layer, int32_t tx, int32_t ty, int32_t flags, uint8_t tag = 0) {
    const auto key = std::make_pair(flags, tag);
    auto it = tileOf_.find(key);
    if (it == tileOf_.end()) {
      const int32_t id = static_cast<int32_t>(tileOf_.size()) + 1;
      GameMap.flagWords.at(static_cast<size_t>(id + MAP_TILE_FLAG_OFFSET)) = flags;
      GameMap.tagBytes.at(static_cast<size_t>(id + MAP_TILE_FLAG_OFFSET)) = tag;
      it = tileOf_.emplace(key, id).first;
    }
    GameMap.SetTile(layer, tx, ty, it->second);
  }

  // A character standing still at half-tile cell (x, y).
  static void Place(Game_Character& c, int32_t x, int32_t y) {
    c.x = x;
    c.y = y;
    c.pixelOffsetX = c.pixelOffsetY = 0;
    c.fineX = c.TargetFineX();
    c.fineY = c.TargetFineY();
  }

  // A solid, visible map event at (x, y).
  Game_Event& Event(int32_t id, int32_t x, int32_t y) {
    Game_Event e;
    e.id = id;
    e.through = 0;
    e.SetGraphic("chara.png");
    Place(e, x, y);
    GameMap.events.push_back(e);
    return GameMap.events.back();
  }

  static void Stop(Game_Character& c) {
    c.fineX = c.TargetFineX();
    c.fineY = c.TargetFineY();
  }

  static std::string LastError() { return GameErrorContext.lastErrorText; }

  TempCurrentFolder here_;  // reports write the error log into the current folder

 private:
  std::map<std::pair<int32_t, uint8_t>, int32_t> tileOf_;

  EventCommandList script_;
};

}  // namespace map_test
