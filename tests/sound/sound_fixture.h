// Sound-manager tests: the headless kit, a system database with 20 rows in
// each sound type (rows 10..19 the spare ones), sound files built by the
// game-data builder under "Data/", and readers of what the kit was told.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "interpreter/interpreter_fixture.h"
#include "mapworld/game_map.h"
#include "platform/kit_sound.h"
#include "platform/sound/kit_sound_for_tests.h"
#include "presentation/game_screen.h"
#include "shellstate/game_ini.h"
#include "sound/game_sound.h"

namespace sound_test {

using namespace interp_test;

constexpr int kRows = 20;
constexpr int kFirstSpare = kRows - SOUND_SPARE_ROWS;

// Bytes that are no sound (hostile or mistaken files) into "Data/".
inline void WriteBytes(const std::string& name, const std::string& bytes) {
  std::ofstream("Data/" + name, std::ios::binary) << bytes;
}
// A short tone (WAV unless the name ends in ".ogg"), `ms` long.
void BuildTone(const std::string& name, int ms = 1000);

class SoundTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    BasePath = DataFolder = "Data/";
    std::filesystem::create_directories("Data");
    for (int type = 1; type <= 3; ++type) {
      SystemDatabase.RebuildTypeItems(type, {2, 1, 1, 1}, 4, {0, 0, 0, 0});
      SystemDatabase.ResizeType(type, kRows);
    }
    GameSystem.sound.StoreListSizes();
    GameSound.ResizeSoundLists();
  }

  // Map 0 with one row in the map type: file, music, background sound, loop,
  // panorama, music file, sound file.
  static void UseMapZero() {
    SystemDatabase.RebuildTypeItems(0, {2, 1, 1, 1, 1, 2, 2}, 7, {0, 0, 0, 0, 0, 0, 0});
    SystemDatabase.ResizeType(0, 1);
    GameMap.mapId = 0;
  }
  // Row fields: file, volume, tempo, loop value.
  static void SetRow(int kind, int row, const std::string& file, int volume = 0, int tempo = 0, int loop = 0) {
    SystemDatabase.SetString(kind + 1, row, 0, file);
    SystemDatabase.SetNumber(kind + 1, row, 1, volume);
    SystemDatabase.SetNumber(kind + 1, row, 2, tempo);
    SystemDatabase.SetNumber(kind + 1, row, 3, loop);
  }
  // A row with a tone of its own.
  static void ToneRow(int kind, int row, int volume = 0, int tempo = 0, int loop = 0) {
    const std::string name = "tone" + std::to_string(kind) + "_" + std::to_string(row) + ".wav";
    BuildTone(name);
    SetRow(kind, row, name, volume, tempo, loop);
  }

  static KitSoundState State(int handle) {
    KitSoundState s;
    s.volume = -1;
    GetKitSoundState(handle, &s);
    return s;
  }
  static bool Exists(int handle) {
    KitSoundState s;
    return handle > 0 && GetKitSoundState(handle, &s);
  }
  static int Volume(int handle) { return State(handle).volume; }
  static bool Playing(int handle) { return State(handle).playing; }
  static int Handle(int kind, int row) { return GameSound.HandleOf(kind, row); }

  static std::string ErrorLog() {
    std::ifstream in("Game_ErrorLog.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

}  // namespace sound_test
