// One frame of the game: completes a pending reset, advances every part of
// the game state in the order the game's behaviour version expects, writes
// pending save files and, when the frame loop chose to draw, draws every layer
// into the back screen.
#include "shell/frame_routine.h"

#include "gamedata/basic_data.h"
#include "gamedata/common_event.h"
#include "gamedata/database.h"
#include "interpreter/common_event_runner.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/map_world_link.h"
#include "interpreter/variables.h"
#include "platform/kit.h"
#include "presentation/game_screen.h"
#include "savedata/pending_saves.h"
#include "shell/game_scene.h"
#include "shell/game_system.h"
#include "shell/pending_parts.h"
#include "sound/game_sound.h"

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
  UpdateCommonEventRunners();
}

// The scripts of the frame; false when they ended it early.
bool RunScripts() {
  UpdateInterpreters();
  if (!FrameMustEnd()) return true;
  Reached(FrameStep::FrameEndedEarly);
  return false;
}

void ScrollMapViewAndPollDownload() {
  Reached(FrameStep::MapViewScroll);
  pending::UpdateMapViewScroll();
  Reached(FrameStep::DownloadPoll);
  pending::PollDownload();
}

}  // namespace

void SetFrameStepObserver(std::function<void(FrameStep)> observer) { g_observer = std::move(observer); }

void Game_Scene::CompleteReset() {
  Reached(FrameStep::CompleteReset);
  GameSystem.TextEntryOpen = 0;
  GameVariables.WriteSystemVariable(39, -1);  // no keyboard input result
  choiceWindow.Close();
  pending::ClearGraphicCache();
  pending::ResetMapView();
  choiceWindow.LoadGraphics();
  messageWindow.Close();
  messageWindow.LoadGraphics();

  GameSystem.resetInProgress = 0;
  LoadedThisFrame = 0;
  pending::RestartScreenAudio();

  // The variable database reaches the other two again, and the common events
  // are read afresh (a load may have come from another version of the game).
  VariableDatabase.links[0] = &SystemDatabase;
  VariableDatabase.links[1] = &UserDatabase;
  VariableDatabase.links[2] = &VariableDatabase;
  CommonEventList.EnsureOne();
  LoadCommonEventData(CommonEventList, "BasicData/CommonEvent.dat");
  pending::CompileCommonEvents();

  if (GameSystem.reloadTileLayers) pending::ReloadTileLayers();
  MainInterpreter().Start(true);
  pending::UpdateMap(true);

  if (GameSystem.screenClearRequest != 0) {
    SetDrawTarget(KIT_BACK_SCREEN);
    ClearDrawScreen();
    PresentFrame();
    GameSystem.screenClearRequest = 0;
  }
}

void Game_Scene::PerformTransfer() {
  Reached(FrameStep::Transfer);
  GameSystem.transferPending = 0;
  const int target = GameSystem.transferTarget[0];
  bool mapChanged = false;
  if (target != pending::Map.mapId) {
    GameSound.UnloadSounds(false);
    pending::SetUpMap(target);
    if (GameSystem.gameState == -1) return;
    mapChanged = true;
  }
  // The player is placed at the target and the map updated once here when the
  // map world exists.
  MapWorldRequestPageRefresh();
  pending::UpdateMap(false);
  if (mapChanged) {
    pending::ClearGraphicCache();
    pending::ResetMapView();
  }
}

bool Game_Scene::UpdateGameState() {
  if (GameInfo.BehaviourVersion() >= FRAME_ORDER_NEW_VERSION) {
    Reached(FrameStep::MapUpdate);
    pending::UpdateMap(false);
    Reached(FrameStep::PlayerMovement);
    pending::UpdatePlayer(false, true);
    ScrollMapViewAndPollDownload();
    if (!RunScripts()) return false;
    Reached(FrameStep::PlayerInput);
    pending::UpdatePlayer(true, false);
    if (GameSystem.transferPending) PerformTransfer();
    UpdateWindowsAndEffects();
    return true;
  }
  // Games made for the older order move the player after the scripts and
  // scroll the map view last.
  Reached(FrameStep::MapUpdate);
  pending::UpdateMap(false);
  if (!RunScripts()) return false;
  Reached(FrameStep::PlayerWhole);
  pending::UpdatePlayer(true, true);
  if (GameSystem.transferPending) PerformTransfer();
  UpdateWindowsAndEffects();
  ScrollMapViewAndPollDownload();
  return true;
}

// The windows, then pictures, sound, the system and the screen tone.
void Game_Scene::UpdateWindowsAndEffects() {
  Reached(FrameStep::Windows);
  choiceWindow.Update();
  messageWindow.Update();
  Reached(FrameStep::PicturesSoundSystemTone);
  pending::UpdatePictures();
  GameSound.Update();
  GameSystem.Update();
  pending::UpdateScreenTone();
}

void Game_Scene::DrawLayers() {
  Reached(FrameStep::Draw);
  drawnFlag = 1;
  const int64_t start = GetTickMicroseconds();
  SetDrawTarget(KIT_BACK_SCREEN);
  pending::ApplyScreenEffects(0);
  ClearDrawScreen();
  frameAccumulator = 0.0f;
  SetSamplingMode(0);
  if (GameSystem.twoStageTransition) {
    GameSystem.DrawTransition();
  } else {
    pending::ApplyScreenTone(0, 0, 0);
    pending::DrawMapView();
    pending::ApplyScreenTone(1, 0, 0);
    pending::ApplyScreenTone(0, 1, 0);
    SetSamplingMode(GameInfo.Byte(GIB_ImageSmoothing));
    // A 1 x 1 additive black box: no visible change, but the renderer's
    // batch of the map layer ends here.
    SetDrawBlend(2, 255);
    DrawRectangle(0, 0, 1, 1, 0xFF000000u, 1);
    SetDrawBlend(0, 0);
    pending::ApplyScreenEffects(1);
    pending::DrawPictureLayer(0);
    SetDrawBrightness(255, 255, 255);
    messageWindow.Draw();
    choiceWindow.Draw();
    pending::DrawPictureLayer(1);
    SetSamplingMode(0);
    pending::DrawFlash();
    GameSystem.DrawTransition();
    pending::DrawStringInputBoxes();
  }
  pending::UpdateTitleAndFpsText();
  pending::ApplyScreenEffects(2);
  pending::RefreshDebugWindow();
  GameSystem.spriteReload = 0;
  GameSystem.drawDuration = GetTickMicroseconds() - start;
}

void Game_Scene::UpdateAndDrawFrame() {
  // The first frame after a title point goes to the start position.
  if (pending::Map.mapId == -1) PerformTransfer();
  if (GameSystem.gameState == -1) return;
  if (GameSystem.resetInProgress) CompleteReset();
  GameScreen.frameCounter = (GameScreen.frameCounter + 1) % 10000000;
  if (GameSystem.tilesetRefresh) {
    GameSystem.tilesetRefresh = 0;
    pending::RefreshTileset();
  }
  if (!UpdateGameState()) return;

  Reached(FrameStep::SaveFlush);
  FlushPendingSaveFiles();
  GameSystem.frameStartRing[0] = GetTickMicroseconds() - GameSystem.frameStartRing[0];
  pending::SetMapViewDisplayPosition();
  if (GameSystem.spriteReload) pending::ReloadEventSprites();

  drawnFlag = 0;
  if (!drawFlag || GameSystem.screenFrozen) return;
  DrawLayers();
}
