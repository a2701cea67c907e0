#include "shell/game_reset.h"

#include "commands/effect_commands.h"
#include "commands/file_commands.h"
#include "commands/set_variable_queries.h"
#include "commands/system_variables.h"
#include "gamedata/archive/archive_paths.h"
#include "gamedata/basic_data.h"
#include "gamedata/common_event.h"
#include "gamedata/data_reports.h"
#include "gamedata/database.h"
#include "gamedata/error_report.h"
#include "gamedata/game_files.h"
#include "gamedata/save_data_buffer.h"
#include "gamedata/startup_values.h"
#include "gamedata/tileset.h"
#include "interpreter/common_event_names.h"
#include "interpreter/common_event_runner.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "interpreter/world_hooks.h"
#include "mapworld/current_map_layers.h"
#include "mapworld/game_character.h"
#include "mapworld/game_map.h"
#include "mapworld/game_player.h"
#include "messages/messages.h"
#include "platform/atomic_file.h"
#include "platform/kit.h"
#include "platform/kit_movie.h"
#include "platform/process_relaunch.h"
#include "presentation/font_table.h"
#include "presentation/game_screen.h"
#include "presentation/graphic_cache.h"
#include "presentation/missing_font_report.h"
#include "presentation/picture_list.h"
#include "presentation/picture_map_links.h"
#include "presentation/screen_mask.h"
#include "presentation/text_codes.h"
#include "savedata/live_load.h"
#include "savedata/save_store.h"
#include "shell/error_overlay.h"
#include "shell/game_scene.h"
#include "shell/game_wiring.h"
#include "shell/loading_screen.h"
#include "shell/window_title.h"
#include "shell/debug_window.h"
#include "shell/picture_list_overlay.h"
#include "shell/system_keys.h"
#include "shell/variable_viewer.h"
#include "shellstate/game_download.h"
#include "shell/test_interface.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_input.h"
#include "shellstate/game_random.h"
#include "shellstate/game_replay.h"
#include "shellstate/game_system.h"
#include "shellstate/interpreter_link.h"
#include "shellstate/program_exit.h"
#include "sound/game_sound.h"
#include "sound/midi_library.h"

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
  const int secondWork = GameSystem.stoppedMapImage;
  const bool resetPending = GameSystem.resetInProgress;
  GameSystem = Game_System();
  // The map's layers go with the system record: the new map's view and tile
  // map publish theirs again.
  ResetCurrentMapLayers();
  GameSystem.transition.capturedScreen = captured;
  GameSystem.stoppedMapImage = secondWork;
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
  ResetInputState();
  GameVariables.screen = &GameScreen;
}

void ReplaceSaveStore() {
  DropPendingLiveLoad();
  GameSaveStore = Game_SaveStore();
}

void ResetProgramState() {
  ResetAnimationThresholds();
  ResetDebugWindow();
  // The cache names kit images: it goes before the kit starts its handles again.
  ClearGraphicCache();
  GamePictureList.Reset(true);
  // The MIDI binding's player lives in the kit's mixer: it goes first.
  MidiLibrary::Reset();
  ResetKit();
  ResetAtomicWriteFaults();
  ResetKitDrawing();
  ResetStartupGlobals();
  MessageLanguage = 1;
  ResetGameInfo();
  ResetGamePathCache();
  ResetArchivePathLayer();
  ResetGameIniSettings();
  ResetDatabases();
  CommonEventList = Data_CommonEventList();
  ResetTileSetData();
  ClearCommonEventNameMaps();
  GameErrorContext = Game_ErrorContext{};
  ResetErrorOverlay();
  ResetMissingFontReport();
  ResetPositionWarning();
  ResetGameRandom();
  ResetFrameCounter();
  ResetTestInterface();
  ResetLoadingScreen();
  ResetWindowTitleState();
  // The debug window is the kit's: it closes before the kit's reset below forgets it.
  ResetSystemKeysState();
  ResetPictureListOverlay();
  ResetVariableViewer();
  ResetDownloadJob();
  TextCodeBytesMoved = 0;
  SetPictureEffectStep(nullptr);
  GameScreenMask.Reset();
  // The font table names kit fonts and images; the kit reset above dropped them.
  InitFontTable();

  // The records of a game, as at program load. The registry goes first, so
  // that the interpreters the records bring hold tokens of the new one.
  ResetInterpreterRegistry();
  GameSystem = Game_System();
  ResetCurrentMapLayers();
  Game_Sound sound;
  GameSound = sound;
  Game_Replay replay{Game_Replay::AtProgramLoad{}};
  GameReplay = replay;
  ReplaceVariableDatabase(false);
  ReplaceGameStateRecords();
  // Kept outside the records for the whole run (the player's clipboard answer
  // among them): only program load starts them afresh.
  ResetSystemVariables();
  GameVariables = Game_Variables(false);
  GameVariables.screen = &GameScreen;
  ReplaceSaveStore();

  ResetInterpreterState();
  ClearGameHooks();
  // Set by start-up and tests, not by the wiring.
  SetRelaunchExec(nullptr);
  SetDataMessageBoxHandler(nullptr);
  // The core's own main interpreter, in force until the wiring is installed again.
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
