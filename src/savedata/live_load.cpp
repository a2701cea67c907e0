/*
 * Carries a judged save over to the next frame and then replaces the running game with it.
 * QueueLiveLoad copies the plain bytes, with what is needed to read them again, into g_pending,
 * which StartTransitionWithLiveLoad may still flag. ApplyPendingLiveLoad takes that entry out,
 * puts fresh records in place of the live ones and then reads the sections into them through
 * SaveDataCursor. The values that depend on the loaded screen record are set last.
 */
#include "savedata/live_load.h"

#include <optional>
#include <string>
#include <vector>

#include "gamedata/basic_data.h"
#include "gamedata/common_event.h"
#include "gamedata/data_file.h"
#include "gamedata/database.h"
#include "gamedata/error_report.h"
#include "gamedata/save_data_buffer.h"
#include "gamedata/startup_values.h"
#include "interpreter/common_event_compile.h"
#include "interpreter/common_event_names.h"
#include "interpreter/game_interpreter.h"
#include "messages/messages.h"
#include "platform/kit_image.h"
#include "presentation/font_table.h"
#include "presentation/graphic_cache.h"
#include "presentation/screen_record_handle.h"
#include "savedata/picture_section.h"
#include "savedata/save_store.h"
#include "shellstate/game_replay.h"
#include "shellstate/game_system.h"
#include "shellstate/program_exit.h"
#include "sound/game_sound.h"

namespace {

// Holds at most one load: queueing a second before the first is applied replaces it.
std::optional<PendingLiveLoad> g_pending;

// The information mode that has the frame routine write the window title afresh.
constexpr int kRebuildWindowTitle = -10;

void StopMusicAndResetGraphics() {
  GameSound.Play(0, -1, 0, 0, -1);
  GameSound.Play(1, -1, 0, 0, -1);
  ClearGraphicCache();
  DeleteAllImages();
  GameSystem.RecreateTransitionScreens();
}

// Must run before the sections are read, since it would wipe what they bring. The screen handle is
// set after GameVariables is assigned, which replaces the whole object.
void ReplaceLiveRecords() {
  Game_Map map;
  GameMap = map;
  SelectDefaultFont();
  GameFontTable.ClearHandles();
  LoadIconGraphics();
  GameScreen = Game_Screen();
  GameVariables = Game_Variables();
  GameVariables.systemRecord = ScreenRecordHandle(GameScreen);
  Game_Player player;
  GamePlayer = player;
  GamePictureList.Reset(true);
  VariableDatabase = Data_Database();
  VariableDatabase.kind = DB_KIND_VARIABLE;
}

// The name index and the compile step work from the loaded list, so both follow the load. Outside
// test play the common events in memory stay as they are.
void ReloadCommonEventsForTestPlay() {
  if (!TestPlayMode) return;
  ClearCommonEventNameMaps();
  CommonEventList.EnsureOne();
  LoadCommonEventData(CommonEventList, "BasicData/CommonEvent.dat");
  BuildCommonEventNameIndex();
  CompileCommonEvents();
}

// The game cannot go on from a save without a variable database.
[[noreturn]] void EndForSaveWithoutDatabase() {
  GameSystem.resetInProgress = false;
  GameSystem.gameState = 1;
  ShowErrorOverlay(1, TranslateText("マップならびに可変DB情報が保存されていないセーブデータをロードしました、ゲームを終了します"),
                   ErrorLocation(), std::string());
  GameSystem.gameState = -1;
  SaveDataCursor.Release();
  ExitGame(0);
}

// Each section starts where the one before left the cursor, so this order must match the file's;
// swapping two calls would misread both and what follows.
void ReadSectionsIntoRunningGame(SaveDataBuffer& b) {
  GameMap.ReadSave(b, true);
  GameScreen.ReadSave(b, true);
  GameVariables.ReadSave(b, true);
  GameVariables.systemRecord = ScreenRecordHandle(GameScreen);
  GamePlayer.ReadSave(b);
  ReadPictureSection(GamePictureList, b, true);
  VariableDatabase.ReadSave(b);
}

}  // namespace

// Takes its own copy of the first judged.size bytes, so the caller may release the cursor as soon
// as this returns.
void QueueLiveLoad(const SaveDataBuffer& judged, int32_t bodyStart, int32_t slot) {
  PendingLiveLoad load;
  load.plainImage.assign(judged.buffer.begin(), judged.buffer.begin() + judged.size);
  load.bodyStart = bodyStart;
  load.version = judged.loadedVersion;
  load.utf8 = judged.utf8 != 0;
  load.slot = slot;
  g_pending = std::move(load);
  // Scripts stop for the rest of this frame; the next one completes the load
  // as it completes a return to the title, and reports wait until then.
  LoadedThisFrame = 1;
  GameSystem.resetInProgress = true;
}

void StartTransitionWithLiveLoad() {
  if (g_pending) g_pending->transition = true;
}

// The entry leaves g_pending before any work starts, so a second call returns false instead of
// loading twice.
bool ApplyPendingLiveLoad() {
  if (!g_pending) return false;
  PendingLiveLoad load = std::move(*g_pending);
  g_pending.reset();
  StopMusicAndResetGraphics();
  if (load.transition) {
    if (CommandHandler run = GetCommandHandler(CMD_RUN_TRANSITION)) run(MainInterpreter());
  }
  ReplaceLiveRecords();
  ReloadCommonEventsForTestPlay();
  ClearQueuedSoundEffects();
  LoadDatabases(false);
  BuildDatabaseNameIndex();

  SaveDataBuffer& b = SaveDataCursor;
  // Uses the text form and version found when the file was judged, then jumps past the header to
  // the first section.
  b.BeginRead(load.plainImage.data(), static_cast<int32_t>(load.plainImage.size()), load.utf8, load.version);
  b.position = load.bodyStart;
  ReadSectionsIntoRunningGame(b);
  // Does not return when the save brought no variable database types.
  if (VariableDatabase.GetTypeCount() == 0) EndForSaveWithoutDatabase();
  GameReplay.ReadSave(b);
  b.Release();

  GameMap.refreshRequest = 1;
  // The player section holds no shadow number: the screen record's is the player's.
  if (!GamePlayer.contactRange.empty()) GamePlayer.contactRange[0] = static_cast<uint8_t>(GameScreen.heroShadow & 0xFF);
  GameSystem.transition.LoadImage(GameScreen.transitionImage, GameScreen.transitionValue, GameScreen.transitionFlag);
  RestoreSavedFontFaces();
  // The saved game may carry its own window title text.
  if (!TestPlayMode) GameSystem.debugInfoMode = kRebuildWindowTitle;
  // Set after the screen section is read, which would otherwise replace it.
  GameScreen.currentSaveNumber = load.slot;
  return true;
}

void DropPendingLiveLoad() { g_pending.reset(); }

// Copies only the codes and values; position and frame count restart at 0 whatever the record
// holds, and the record may be destroyed afterwards.
void StartReplayOf(const Game_Replay& record) {
  GameSystem.gameState = 0;
  GameReplay.codes = record.codes;
  GameReplay.values = record.values;
  GameReplay.playPosition = 0;
  GameReplay.framesPlayed = 0;
  GameReplay.playing = 1;
  GameReplay.stopRequested = 0;
}

void RestoreSavedFontFaces() {
  // Each call rewrites its slot of the list it is read from: go over a copy.
  const std::vector<std::string> faces = GameScreen.fontFaces;
  for (size_t slot = 0; slot < faces.size(); ++slot) SetGameFontFace(static_cast<int>(slot), faces[slot]);
}

void ClearQueuedSoundEffects() { GameSound.ClearSeQueue(); }
