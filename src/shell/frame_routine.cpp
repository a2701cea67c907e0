// One frame of the game: completes a pending reset, advances every part of
// the game state in the order the game's behaviour version expects, writes
// pending save files and, when the frame loop chose to draw, draws every layer
// into the back screen.
#include "shell/frame_routine.h"
#include "shell/frame_routine_for_tests.h"

#include "gamedata/basic_data.h"
#include "gamedata/common_event.h"
#include "gamedata/database.h"
#include "interpreter/common_event_runner.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "platform/kit.h"
#include "presentation/missing_font_report.h"
#include "presentation/game_screen.h"
#include "savedata/live_load.h"
#include "savedata/save_store.h"
#include "shell/game_scene.h"
#include "shellstate/game_system.h"
#include "sound/game_sound.h"
#include "interpreter/common_event_compile.h"
#include "mapworld/game_event.h"
#include "mapworld/game_map.h"
#include "mapworld/game_player.h"
#include "presentation/graphic_cache.h"
#include "presentation/picture_files.h"
#include "presentation/picture_list.h"
#include "shell/window_title.h"
#include "shell/system_keys.h"
#include "shellstate/game_download.h"

namespace {

std::function<void(FrameStep)> g_observer;

void Reached(FrameStep step) {
  if (g_observer) g_observer(step);
}

// A load replaced the game state, a reset waits or the game ends: the rest of
// the frame is left out, and the next frame completes the reset.
bool FrameMustEnd() { return LoadedThisFrame != 0 || GameSystem.resetInProgress != 0 || GameSystem.gameState == -1; }

void UpdateInterpreters() {
  Reached(FrameStep::Interpreters);
  MainInterpreter().Update();
  GameMap.UpdateRunners();
}

// The scripts of the frame; false when they ended it early.
bool RunScripts() {
  UpdateInterpreters();
  if (!FrameMustEnd()) return true;
  Reached(FrameStep::FrameEndedEarly);
  return false;
}

// The current music and background sound start again after a reset (they
// come back from the screen record once sound is built).
// The music and background sound in force before the reset play again,
// fading in; those given by file name come back through a spare row.
constexpr int kRestartFadeFrames = 20;
constexpr int32_t kByFileNameRow = -3;
constexpr int32_t kRestoringRow = -100;

int RestartRowOf(int kind, int32_t row, const std::string& file, const int32_t values[3]) {
  if (row != kByFileNameRow && row < GameSystem.sound.listSizes[kind]) return row;
  if (file.empty()) return -1;
  return GameSound.RestoreFileRow(kind, file, values);
}

void RestartScreenAudio() {
  const int32_t music = GameScreen.currentBgm, background = GameScreen.currentBgs;
  GameScreen.currentBgm = GameScreen.currentBgs = kRestoringRow;
  const int musicRow = RestartRowOf(SOUND_KIND_BGM, music, GameScreen.currentBgmFile, GameScreen.bgmVolume);
  const int backgroundRow = RestartRowOf(SOUND_KIND_BGS, background, GameScreen.currentBgsFile, GameScreen.bgsVolume);
  GameSound.Play(SOUND_KIND_BGM, musicRow, kRestartFadeFrames, 0, 0);
  GameSound.Play(SOUND_KIND_BGS, backgroundRow, kRestartFadeFrames, 0, 0);
}

// The string-input boxes of the main interpreter, of the map events' parallel
// runners and then of every parallel common-event runner, so that a common
// event's box lies over an event's where they meet.
void DrawStringInputBoxes() {
  MainInterpreter().DrawStringInput();
  Reached(FrameStep::EventInputBoxes);
  for (Game_Event& event : GameMap.events) event.DrawRunnerInputBox();
  Reached(FrameStep::CommonEventInputBoxes);
  for (Game_CommonEventRunner& runner : GameMap.runners) runner.Draw();
}

void ScrollMapViewAndPollDownload(Game_MapView& mapView) {
  Reached(FrameStep::MapViewScroll);
  mapView.UpdateScroll();
  Reached(FrameStep::DownloadPoll);
  PollDownload();
}

}  // namespace

void SetFrameStepObserverForTests(std::function<void(FrameStep)> observer) { g_observer = std::move(observer); }

bool FrameStepObserverIsSet() { return static_cast<bool>(g_observer); }

void Game_Scene::CompleteReset() {
  Reached(FrameStep::CompleteReset);
  GameSystem.textEntryOpen = 0;
  GameVariables.WriteSystemVariable(SYSVAR_KEYBOARD_INPUT_RESULT, -1);
  choiceWindow.Close();
  ClearGraphicCache();
  mapView.Reset();
  choiceWindow.LoadGraphics();
  messageWindow.Close();
  messageWindow.LoadGraphics();

  GameSystem.resetInProgress = false;
  LoadedThisFrame = 0;
  RestartScreenAudio();

  // The variable database reaches the other two again, and the common events
  // are read afresh (a load may have come from another version of the game).
  VariableDatabase.links[0] = &SystemDatabase;
  VariableDatabase.links[1] = &UserDatabase;
  VariableDatabase.links[2] = &VariableDatabase;
  CommonEventList.EnsureOne();
  LoadCommonEventData(CommonEventList, "BasicData/CommonEvent.dat");
  CompileCommonEvents();

  if (GameSystem.mapView.reloadTileLayers) GameMap.ReloadTileLayers(GameMap.mapId);
  MainInterpreter().Start(true);
  GameMap.Update(true);

  if (GameSystem.screenClearRequest != 0) {
    SetDrawTarget(KIT_BACK_SCREEN);
    ClearDrawScreen();
    PresentFrame();
    GameSystem.screenClearRequest = 0;
  }
}

void Game_Scene::PerformTransfer() {
  Reached(FrameStep::Transfer);
  GameSystem.transfer.pending = false;
  const int target = GameSystem.transfer.target[0];
  bool mapChanged = false;
  if (target != GameMap.mapId) {
    GameSound.UnloadSounds(false);
    GameMap.Setup(target);
    if (GameSystem.gameState == -1) return;
    GameMap.PlayMapAudio();
    mapChanged = true;
  }
  GamePlayer.MoveToAndCenter(GameSystem.transfer.target[1], GameSystem.transfer.target[2]);
  GamePlayer.ResetAnimation();
  GameMap.refreshRequest = 1;
  GamePlayer.spriteByteSeen = -1;
  GameMap.Update();
  if (mapChanged) {
    ClearGraphicCache();
    mapView.Reset();
  }
  GamePlayer.GatherFollowers();
}

bool Game_Scene::UpdateGameState() {
  if (GameInfo.BehaviourVersion() >= FRAME_ORDER_NEW_VERSION) {
    Reached(FrameStep::MapUpdate);
    GameMap.Update();
    Reached(FrameStep::PlayerMovement);
    GamePlayer.Update(false, true);
    ScrollMapViewAndPollDownload(mapView);
    if (!RunScripts()) return false;
    Reached(FrameStep::PlayerInput);
    GamePlayer.Update(true, false);
    if (GameSystem.transfer.pending) PerformTransfer();
    UpdateWindowsAndEffects();
    return true;
  }
  // Games made for the older order move the player after the scripts and
  // scroll the map view last.
  Reached(FrameStep::MapUpdate);
  GameMap.Update();
  if (!RunScripts()) return false;
  Reached(FrameStep::PlayerWhole);
  GamePlayer.Update(true, true);
  if (GameSystem.transfer.pending) PerformTransfer();
  UpdateWindowsAndEffects();
  ScrollMapViewAndPollDownload(mapView);
  return true;
}

// The windows, then pictures, sound, the system and the screen tone.
void Game_Scene::UpdateWindowsAndEffects() {
  Reached(FrameStep::Windows);
  choiceWindow.Update();
  messageWindow.Update();
  Reached(FrameStep::PicturesSoundSystemTone);
  UpdatePictures();
  GameSound.Update();
  GameSystem.Update();
  GameScreen.UpdateTone();
}

void Game_Scene::DrawLayers() {
  Reached(FrameStep::Draw);
  drawnFlag = 1;
  const int64_t start = GetTickMicroseconds();
  SetDrawTarget(KIT_BACK_SCREEN);
  GameScreen.ApplyEffects(0);
  ClearDrawScreen();
  frameAccumulator = 0.0f;
  SetSamplingMode(0);
  if (GameSystem.transition.twoStage) {
    GameSystem.transition.Draw();
  } else {
    GameScreen.ApplyTone(0, 0);
    if (GameScreen.mapDrawingOn)
      mapView.Draw();
    else
      GameSystem.EndMapLayerDraw();
    GameScreen.ApplyTone(1, 0);
    GameScreen.ApplyTone(0, 1);
    SetSamplingMode(GameInfo.Byte(GIB_ImageSmoothing));
    // A 1 x 1 additive black box: no visible change, but the renderer's
    // batch of the map layer ends here.
    SetDrawBlend(2, 255);
    DrawRectangle(0, 0, 1, 1, 0xFF000000u, 1);
    // Plain, not the additive blend the tone left, which a saver would put back.
    SetDrawBlend(0, 0);
    GameScreen.ApplyEffects(1);
    if (GameScreen.CaptureScreenImage(1) == 1) ForgetPictureFile("<MAP_SCREENSHOT>");
    DrawPictureLayer(0);
    SetDrawBrightness(255, 255, 255);
    messageWindow.Draw();
    choiceWindow.Draw();
    DrawPictureLayer(1);
    SetSamplingMode(0);
    GameScreen.DrawFlash();
    GameSystem.transition.Draw();
    DrawStringInputBoxes();
  }
  UpdateTitleAndFpsText();
  GameScreen.ApplyEffects(2);
  RefreshDebugWindow();
  GameSystem.mapView.spriteReload = false;
  GameSystem.frame.drawDuration = GetTickMicroseconds() - start;
}

void Game_Scene::UpdateAndDrawFrame() {
  // The first frame after a title point goes to the start position.
  // A save loaded during the last frame replaces the game now, with no script running.
  ApplyPendingLiveLoad();
  if (GameMap.mapId == -1) PerformTransfer();
  if (GameSystem.gameState == -1) return;
  if (GameSystem.resetInProgress) CompleteReset();
  GameScreen.elapsedFrames = (GameScreen.elapsedFrames + 1) % 10000000;
  if (GameSystem.mapView.tilesetRefresh) {
    GameSystem.mapView.tilesetRefresh = false;
    mapView.tileMap.RefreshTileset();  // loads the images of either tile mode
  }
  if (!UpdateGameState()) return;

  Reached(FrameStep::SaveFlush);
  FlushPendingSaveFiles();
  GameSystem.frame.startRing[0] = GetTickMicroseconds() - GameSystem.frame.startRing[0];
  mapView.tileMap.scrollX = GameMap.displayX / 4;
  mapView.tileMap.scrollY = GameMap.displayY / 4;
  if (GameSystem.mapView.spriteReload) mapView.ReloadEventSprites();

  drawnFlag = 0;
  if (!drawFlag || GameSystem.transition.screenFrozen) return;
  DrawLayers();
  // Characters the drawn texts held and no installed font has: said once per run.
  ReportCharactersWithoutFont();
}
