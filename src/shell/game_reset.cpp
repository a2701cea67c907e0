#include "shell/game_reset.h"

#include "commands/layer_reset.h"
#include "gamedata/common_event.h"
#include "gamedata/database.h"
#include "gamedata/layer_reset.h"
#include "gamedata/tileset.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/layer_reset.h"
#include "interpreter/variables.h"
#include "mapworld/current_map_layers.h"
#include "mapworld/game_character.h"
#include "mapworld/game_map.h"
#include "mapworld/game_player.h"
#include "mapworld/layer_reset.h"
#include "messages/layer_reset.h"
#include "platform/kit.h"
#include "platform/layer_reset.h"
#include "presentation/game_screen.h"
#include "presentation/graphic_cache.h"
#include "presentation/layer_reset.h"
#include "presentation/picture_list.h"
#include "presentation/screen_mask.h"
#include "presentation/screen_record_handle.h"
#include "savedata/layer_reset.h"
#include "savedata/live_load.h"
#include "savedata/save_store.h"
#include "shell/game_wiring.h"
#include "shell/layer_reset.h"
#include "shellstate/game_input.h"
#include "shellstate/game_random.h"
#include "shellstate/game_replay.h"
#include "shellstate/game_system.h"
#include "shellstate/layer_reset.h"
#include "sound/game_sound.h"
#include "sound/layer_reset.h"

void ReplaceSoundManager() {
  for (int kind = 0; kind < SOUND_KIND_COUNT; ++kind) GameSound.Play(kind, -1, 0, 0, -1);
  for (int i = 0; i < 3; ++i) GameSound.Update();
  DeleteAllSounds(0);
  Game_Sound fresh;
  GameSound = fresh;
  GameSound.ResizeSoundLists();
  GameSound.Update();
}

void ReplaceReplay() {
  LoadedThisFrame = 0;
  if (GameReplay.playing) {
    // A playing replay goes on from its own seed.
    uint32_t seed;
    if (GameReplay.FirstSeed(seed)) GameRandom(2, seed);
    return;
  }
  Game_Replay fresh;
  GameReplay = fresh;
}

void ReplaceSystemRecord() {
  const int captured = GameSystem.transition.capturedScreen;
  const int stoppedMap = GameSystem.stoppedMapImage;
  const bool resetPending = GameSystem.resetInProgress;
  GameSystem = Game_System();
  // The map's layers go with the system record: the new map's view and tile
  // map publish theirs again.
  ResetCurrentMapLayers();
  GameSystem.transition.capturedScreen = captured;
  GameSystem.stoppedMapImage = stoppedMap;
  GameSystem.resetInProgress = resetPending;
  GameSystem.sound.StoreListSizes();
}

void ReplaceVariableDatabase(bool load) {
  VariableDatabase = Data_Database();
  VariableDatabase.kind = DB_KIND_VARIABLE;
  if (load) VariableDatabase.Load("BasicData/CDataBase");
}

void ReplaceGameStateRecords() {
  GameVariables = Game_Variables();
  // The fresh record brings a fresh main interpreter, started as the main one.
  GameScreen = Game_Screen();
  Game_Player player;
  GamePlayer = player;
  Game_Map map;
  GameMap = map;  // the common-event runners go with it
  Game_PictureList pictures;
  GamePictureList = pictures;
  ResetInputAtTitlePoint();
  GameVariables.systemRecord = ScreenRecordHandle(GameScreen);
}

void ReplaceSaveStore() {
  DropPendingLiveLoad();
  GameSaveStore = Game_SaveStore();
}

void ResetProgramState() {
  // What holds kit objects lets go of them while the kit still knows them:
  // the debug window (a kit side window) and the loading screen's images, the
  // graphic cache and the pictures' images, and the MIDI binding, whose player
  // lives in the kit's mixer.
  ReleaseShellKitObjects();
  ReleasePresentationKitObjects();
  ReleaseSoundKitObjects();

  // Then every layer from the bottom up. The kit goes first: the font table
  // the presentation layer starts again names kit fonts and images, which the
  // kit's reset dropped. The message language is back before the basic data's
  // defaults, which are translated by it. The interpreter layer starts its
  // registry again before it and the layers above bring interpreters (the
  // core's main one, the screen record's, the map's runners), so that theirs
  // hold tokens of the new one.
  ResetPlatformLayer();
  ResetMessagesLayer();
  ResetGameDataLayer();
  ResetShellStateLayer();
  ResetSoundLayer();
  ResetInterpreterLayer();
  ResetPresentationLayer();
  ResetMapWorldLayer();
  ResetSaveDataLayer();
  ResetCommandsLayer();
  ResetShellLayer();

  // The hooks go after every layer: the records were replaced with the wiring
  // still in place, and the interpreter layer's reset installs its own hooks
  // again.
  ClearGameHooks();
  // Without the wiring the main interpreter is the core's own: it starts
  // afresh, in force until the wiring is installed again.
  ResetMainInterpreter();
}

void ReleaseGameState() {
  // The save store's snapshots and a load still to be completed hold maps,
  // events and screen records of their own: they go before the live records.
  ReplaceSaveStore();
  // Runners and interpreters first, then the records that hold scripts and
  // the bytes of their files.
  GameMap.runners.clear();
  GameMap.events.clear();
  Game_Map map;
  GameMap = map;
  GamePictureList.Reset(true);
  ClearGraphicCache();
  // The screen record's capture soft images go while the kit's tables still
  // exist; the process's own teardown comes after them.
  GameScreen = Game_Screen(Game_Screen::ProgramLoad{});
  ResetMainInterpreter();
  Game_Player player{Game_Character::AtProgramLoad{}};
  GamePlayer = player;
  Game_Sound sound;
  GameSound = sound;
  Game_Replay replay{Game_Replay::AtProgramLoad{}};
  GameReplay = replay;
  GameVariables = Game_Variables(false);
  GameScreenMask.Reset();
  CommonEventList = Data_CommonEventList();
  ResetDatabases();
  ResetTileSetData();
}
