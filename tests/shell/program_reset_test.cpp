// The reset after a real game run: every record the game changed is back at
// its program-load value, so a global missing from the reset shows here and
// not as a test that fails only after another one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "commands/set_variable_queries.h"
#include "commands/set_variable_queries_for_tests.h"
#include "commands/system_variables.h"
#include "gamedata/basic_data.h"
#include "gamedata/common_event.h"
#include "gamedata/database.h"
#include "gamedata/error_report.h"
#include "gamedata/game_folder_fallback.h"
#include "gamedata/game_folder_fallback_for_tests.h"
#include "gamedata/game_paths.h"
#include "gamedata/save_data_buffer.h"
#include "gamedata/startup_values.h"
#include "gamedata/tileset.h"
#include "interpreter/common_event_names.h"
#include "interpreter/debug_text.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "mapworld/current_map_layers.h"
#include "mapworld/character_movement_for_tests.h"
#include "mapworld/game_map.h"
#include "mapworld/game_player.h"
#include "messages/messages.h"
#include "platform/atomic_file.h"
#include "platform/kit_core.h"
#include "platform/kit_draw.h"
#include "platform/kit_font.h"
#include "platform/kit_input.h"
#include "platform/net/zip_reader.h"
#include "platform/render/draw_state_for_tests.h"
#include "platform/session_notices.h"
#include "platform/session_notices_for_tests.h"
#include "presentation/font_table.h"
#include "presentation/game_screen.h"
#include "presentation/graphic_cache.h"
#include "presentation/missing_font_report.h"
#include "presentation/missing_font_report_for_tests.h"
#include "presentation/picture.h"
#include "presentation/picture_files.h"
#include "presentation/picture_files_for_tests.h"
#include "presentation/picture_list.h"
#include "presentation/screen_record_handle.h"
#include "presentation/text_codes.h"
#include "savedata/picture_section.h"
#include "savedata/save_store.h"
#include "shell/debug_window.h"
#include "shell/debug_window_for_tests.h"
#include "shell/error_overlay_for_tests.h"
#include "shell/frame_routine.h"
#include "shell/frame_routine_for_tests.h"
#include "shell/game_reset.h"
#include "shell/game_scene.h"
#include "shell/frame_loop_for_tests.h"
#include "shell/game_wiring.h"
#include "shell/loading_screen.h"
#include "shell/startup.h"
#include "shell/startup_for_tests.h"
#include "shell/picture_list_overlay.h"
#include "shell/picture_list_overlay_for_tests.h"
#include "shell/system_keys.h"
#include "shell/system_keys_for_tests.h"
#include "shell/test_interface.h"
#include "shell/test_interface_for_tests.h"
#include "shell/variable_viewer.h"
#include "shell/variable_viewer_for_tests.h"
#include "shell/window_title_for_tests.h"
#include "shellstate/game_download.h"
#include "shellstate/game_download_for_tests.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_ini_for_tests.h"
#include "shellstate/game_input.h"
#include "shellstate/game_input_for_tests.h"
#include "shellstate/game_random.h"
#include "shellstate/game_replay.h"
#include "shellstate/game_system.h"
#include "sound/game_sound.h"
#include "support/game_harness.h"
#include "support/temp_folder.h"

namespace {

// The record as its save section writes it: the bytes stand in for an
// equality the records do not have.
template <class Write>
std::vector<uint8_t> SectionBytes(Write write) {
  SaveDataBuffer b;
  b.BeginMeasure();
  write(b);
  const int32_t size = b.position;
  b.BeginWrite(size);
  write(b);
  return std::vector<uint8_t>(b.buffer.begin(), b.buffer.begin() + size);
}

// Each main record of a game, written out.
struct RecordBytes {
  std::vector<uint8_t> screen, map, player, variables, pictures, replay, database;
};

RecordBytes LiveRecords() {
  RecordBytes r;
  r.screen = SectionBytes([](SaveDataBuffer& b) { GameScreen.WriteSave(b); });
  r.map = SectionBytes([](SaveDataBuffer& b) { GameMap.WriteSave(b); });
  r.player = SectionBytes([](SaveDataBuffer& b) { GamePlayer.WriteSave(b); });
  r.variables = SectionBytes([](SaveDataBuffer& b) { GameVariables.WriteSave(b); });
  r.pictures = SectionBytes([](SaveDataBuffer& b) { WritePictureSection(GamePictureList, b); });
  r.replay = SectionBytes([](SaveDataBuffer& b) { GameReplay.WriteSave(b); });
  r.database = SectionBytes([](SaveDataBuffer& b) { VariableDatabase.WriteSave(b); });
  return r;
}

RecordBytes FreshRecords() {
  RecordBytes r;
  const Game_Screen screen;
  r.screen = SectionBytes([&](SaveDataBuffer& b) { screen.WriteSave(b); });
  const Game_Map map;
  r.map = SectionBytes([&](SaveDataBuffer& b) { map.WriteSave(b); });
  const Game_Player player;
  r.player = SectionBytes([&](SaveDataBuffer& b) { player.WriteSave(b); });
  Game_Variables variables(false);
  variables.systemRecord = ScreenRecordHandle(GameScreen);
  r.variables = SectionBytes([&](SaveDataBuffer& b) { variables.WriteSave(b); });
  const Game_PictureList pictures;
  r.pictures = SectionBytes([&](SaveDataBuffer& b) { WritePictureSection(pictures, b); });
  const Game_Replay replay{Game_Replay::AtProgramLoad{}};
  r.replay = SectionBytes([&](SaveDataBuffer& b) { replay.WriteSave(b); });
  Data_Database database;
  database.kind = DB_KIND_VARIABLE;
  r.database = SectionBytes([&](SaveDataBuffer& b) { database.WriteSave(b); });
  return r;
}

// Process-wide state beside the records, each piece as text that compares
// with its value at program load: a table of what the reset must put back.
// A piece the walk does not change is changed by `plant` before the reset.
struct StateProbe {
  const char* name;
  std::function<std::string()> live;
  std::function<std::string()> fresh;
  std::function<void()> plant = nullptr;
};

std::string Sizes(std::initializer_list<size_t> sizes) {
  std::string text;
  for (size_t n : sizes) text += std::to_string(n) + " ";
  return text;
}

std::string ShowCache(const GraphicCacheStore& c) {
  return Sizes({c.indexByName.size(), c.cellColumns.size(), c.cellRows.size(), c.handleLists.size()});
}
std::string ShowGameInfo(const Data_GameInfo& g) {
  std::string text(g.bytes.begin(), g.bytes.end());
  for (int16_t v : g.shorts) text += std::to_string(v) + " ";
  for (const std::string& str : g.strings) text += str + "|";
  return text + std::to_string(g.utf8);
}
std::string ShowFonts(const Game_FontTable& t) {
  size_t handles = 0;
  for (const auto& list : t.handleLists) handles += list.size();
  return Sizes({t.handleLists.size(), handles, static_cast<size_t>(t.liveHandleCount), t.gameFaces.size(),
                t.iconHandles.size()}) +
         t.defaultFace;
}
std::string ShowRandom(const Game_Random& r) { return std::to_string(r.seed) + " " + std::to_string(r.seeded); }
std::string ShowMapLayers(const MapLayersInUse& m) {
  return Sizes({m.tileMap != nullptr, m.panorama != nullptr, m.fog != nullptr});
}
std::string ShowErrorContext(const Game_ErrorContext& e) {
  return std::to_string(e.mapEventId) + " " + std::to_string(e.commonEventId) + " " + std::to_string(e.line) + " " +
         e.debugLog + "|" + e.lastErrorText;
}
std::string ShowStartupValues() {
  std::string text = CommandLineText + "|" + DataFolder + "|" + ExeFolder + "|" + BasePath + "|" + ArchiveExtension +
                     "|" + StartClipboardText + "|";
  for (int v : {TestPlayMode, TestPlayDebugFlags, ChipSize, WindowScale, ScreenPixelWidth, ScreenPixelHeight,
                FramesPerTick, MidiAvailable, MainWindowMaximised, ResetHistory, StartMonitorRect.left,
                StartMonitorRect.top, StartMonitorRect.right, StartMonitorRect.bottom})
    text += std::to_string(v) + " ";
  return text + Sizes({PreloadedArchives.size(), PrivateFontFiles.size()});
}
std::string ShowDebugText() {
  return Sizes({DebugWindowOpen, DebugLogChanged, WatchedVariables.size(), WatchedPictures.size()});
}
std::string ShowDrawState() {
  int mode = 0, param = 0, r = 0, g = 0, b = 0;
  GetDrawBlend(&mode, &param);
  GetDrawBrightness(&r, &g, &b);
  return std::to_string(GetDrawTarget()) + " " + std::to_string(mode) + " " + std::to_string(param) + " " +
         std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b);
}
// Whether a record equals a freshly made one, as text.
template <class Record>
std::string Fresh(const Record& r) {
  return r == Record() ? "fresh" : "changed";
}
std::string Text(int64_t v) { return std::to_string(v); }
// The system string a game writes free text into.
constexpr int32_t kFreeTextString = 51;
std::string FreshIf(bool fresh) { return fresh ? "fresh" : "changed"; }

std::string ShowThresholds() {
  std::string text = AnimationThresholdsRescaleChecked() ? "checked " : "unchecked ";
  for (int speed = 0; speed <= 6; ++speed) text += Text(AnimationThreshold(speed)) + " ";
  return text;
}
std::string Numbers(std::initializer_list<int64_t> values) {
  std::string text;
  for (int64_t v : values) text += Text(v) + " ";
  return text;
}
std::string ShowDownload(bool jobFresh, const DownloadValues& v) {
  return FreshIf(jobFresh) + " " + Numbers({v.received, v.total, v.speed, v.elapsed, v.remaining, v.result});
}
std::string ShowLoadingImages(const LoadingImageHandles& h) {
  return Numbers({h.background, h.gauge, h.backgroundWidth, h.backgroundHeight, h.gaugeWidth, h.gaugeHeight,
                  h.additiveGauge});
}

// Keys for a test-play overlay's own input loop, from its next input sample:
// "+N press KEY", N counted from 1.
void ScriptOverlayKeys(std::initializer_list<std::string> lines) {
  const int64_t base = KitFramesSampled();
  std::string text;
  for (const std::string& line : lines) {
    const size_t space = line.find(' ');
    text += Text(base + std::stoll(line.substr(1, space - 1))) + line.substr(space) + "\n";
  }
  std::string error;
  ASSERT_TRUE(LoadKitInputScriptText(text, &error)) << error;
}

// The overlays run in test play only; they leave it as they found it. A
// loop that never closes ends at the frame limit instead of hanging the test.
void InTestPlay(const std::function<void()>& run) {
  const int mode = TestPlayMode;
  TestPlayMode = 1;
  SetKitFrameLimit(KitFramesSampled() + 500);
  run();
  SetKitFrameLimit(-1);
  TestPlayMode = mode;
}

// Three pages of pictures, the list left on its second.
void LeavePictureListOnSecondPage() {
  for (int i = 1; i <= 30; ++i) {
    Game_Picture p;
    p.id = i;
    GamePictureList.pictures.push_back(p);
  }
  ScriptOverlayKeys({"+1 press Down", "+2 release Down", "+3 press X", "+4 release X"});
  InTestPlay([] { ShowPictureListOverlay(); });
}

// Decide held from the first page on: the viewer pages on by itself to its end.
void HoldDecideThroughTheViewer() {
  ScriptOverlayKeys({"+1 press Z"});
  InTestPlay([] { ShowVariableViewer(true); });
  ScriptOverlayKeys({"+1 release Z"});
}

void AskForAReplayThroughTheEnvironment() {
  ::setenv("VESK_REPLAY_PLAY", "replay-the-reset-forgets.rec", 1);
  ApplyTestInterface(nullptr);
  ::unsetenv("VESK_REPLAY_PLAY");
}

void HandOnANoticeFromAnEarlierProcess() {
  ::setenv(SESSION_NOTICES_VARIABLE, "00000000000000ab", 1);
  TakeOverSessionNotices();
}

// A start in a folder without game data: it ends before it reads "Game.ini".
void FailAStartBeforeItsSettings() {
  TempFolder empty;
  ScopedCurrentFolder here(empty.path());
  ::testing::internal::CaptureStderr();
  RunGame({});
  ::testing::internal::GetCapturedStderr();
}

// A write of "Game.ini" that fails at its last step: the failure is told once.
void TellAGameIniFailure() {
  InstalledAtomicWriteFaults.failAtStep = static_cast<int>(AtomicWriteStep::Rename);
  ::testing::internal::CaptureStderr();
  WriteGameIni(0, GameIniSettings.FrameSkip);
  ::testing::internal::GetCapturedStderr();
  ResetAtomicWriteFaults();
}

// A download refused its folder: it ends at once, but the job remembers it.
void RefuseADownload() {
  DownloadRequest request;
  request.url = "http://127.0.0.1/file.txt";
  request.folder = "../outside";
  StartDownload(request);
  PollDownload();
}

std::vector<StateProbe> StateProbes() {
  return {
      // First: a failed start sets start-up values again, and the overlays
      // these plants run draw and leave the draw state plain.
      {"start-up settings", [] { return Text(StartUpSettingsNotYetRead()); }, [] { return Text(0); },
       FailAStartBeforeItsSettings},
      {"picture-list page", [] { return Text(RememberedPictureListPage()); }, [] { return Text(0); },
       LeavePictureListOnSecondPage},
      {"variable viewer", [] { return Text(VariableViewerOffset()) + " " + Text(VariableViewerHeldFrames()); },
       [] { return std::string("0 0"); }, HoldDecideThroughTheViewer},
      {"graphic cache", [] { return ShowCache(GraphicCache); }, [] { return ShowCache(GraphicCacheStore{}); }},
      {"basic data", [] { return ShowGameInfo(GameInfo); }, [] { return ShowGameInfo(Data_GameInfo()); }},
      {"start-up values", ShowStartupValues,
       [] { return std::string("|Data/|||.vesk||0 0 32 1 640 480 1 0 0 0 0 0 0 0 0 0 "); }},
      {"game folder", [] { return GetGameFolder(); }, [] { return std::string(); }},
      {"system database types", [] { return std::to_string(SystemDatabase.GetTypeCount()); },
       [] { return std::to_string(Data_Database().GetTypeCount()); }},
      {"user database types", [] { return std::to_string(UserDatabase.GetTypeCount()); },
       [] { return std::to_string(Data_Database().GetTypeCount()); }},
      {"common events", [] { return std::to_string(CommonEventList.Count()); },
       [] { return std::to_string(Data_CommonEventList().Count()); }},
      {"common event names", [] { return std::to_string(CommonEventNameIndex.size()); }, [] { return std::string("0"); }},
      {"imported common-event files", [] { return std::to_string(ImportedCommonEventFiles.size()); },
       [] { return std::string("0"); }, [] { ImportedCommonEventFiles["Planted.common"] = 1; }},
      {"debug text", ShowDebugText, [] { return Sizes({0, 0, 0, 0}); }, [] { WatchedVariables.insert(7); }},
      {"loaded this frame", [] { return Text(LoadedThisFrame); }, [] { return Text(0); }, [] { LoadedThisFrame = 1; }},
      {"picture files", [] { return Sizes({static_cast<size_t>(CountPictureFiles()), PictureReleaseMarks().size()}); },
       [] { return Sizes({0, 0}); }, [] { MarkPictureFile(0, 1, "Picture/Planted.png"); }},
      {"position warning", [] { return Text(PositionWarningGiven()); }, [] { return Text(0); },
       [] { InTestPlay([] { WarnPositionOutsideMap(-1, -1, false); }); }},
      {"free text string", [] { return ReadSystemString(GameVariables, kFreeTextString); },
       [] { return std::string(); }, [] { WriteSystemString(GameVariables, kFreeTextString, "planted"); }},
      {"tilesets", [] { return std::to_string(TileSetList.Count()); },
       [] { return std::to_string(Data_TileSetList().Count()); }},
      {"font table", [] { return ShowFonts(GameFontTable); }, [] { return ShowFonts(Game_FontTable()); }},
      {"random source", [] { return ShowRandom(GameRandomState); }, [] { return ShowRandom(Game_Random{}); }},
      {"input state", [] { return Fresh(GameInput); }, [] { return std::string("fresh"); }},
      {"pad dead zone applied", [] { return Text(PadDeadZoneApplied()); }, [] { return Text(0); }},
      {"map layers in use", [] { return ShowMapLayers(CurrentMapLayers); },
       [] { return ShowMapLayers(MapLayersInUse{}); }},
      {"Game.ini settings", [] { return Fresh(GameIniSettings); }, [] { return std::string("fresh"); },
       [] { GameIniSettings.FrameSkip = 2; }},
      {"game folder treated as read-only", [] { return Text(GameFolderTreatedAsReadOnly()); }, [] { return Text(0); },
       [] { TreatGameFolderAsReadOnly(true); }},
      {"Game.ini failures told", [] { return Text(static_cast<int64_t>(GameIniFailuresSaid())); },
       [] { return Text(0); }, TellAGameIniFailure},
      {"error context", [] { return ShowErrorContext(GameErrorContext); },
       [] { return ShowErrorContext(Game_ErrorContext{}); }, [] { GameErrorContext.line = 7; }},
      {"message language", [] { return Text(MessageLanguage); }, [] { return Text(1); },
       [] { MessageLanguage = 0; }},
      {"frame-rate mode", [] { return Text(FrameRateMode); }, [] { return Text(0); }, [] { FrameRateMode = 2; }},
      // A character no font has (the last of the private-use planes).
      {"missing-font report", [] { return FreshIf(MissingFontReportIsFresh()); }, [] { return FreshIf(true); },
       [] { NoteCharacterWithoutAnyFont("\xF4\x8F\xBF\xBD"); }},
      {"text code bytes moved", [] { return Text(static_cast<int64_t>(TextCodeBytesMoved)); }, [] { return Text(0); },
       [] { TextCodeBytesMoved = 5; }},
      {"draw state", [] { return ShowDrawState(); }, [] { return Text(KIT_BACK_SCREEN) + " 0 255 255 255 255"; },
       [] { SetDrawBlend(1, 128); }},
      {"atomic write faults", [] { return Text(InstalledAtomicWriteFaults.writeLimit); }, [] { return Text(-1); },
       [] { InstalledAtomicWriteFaults.writeLimit = 3; }},
      {"zip unpack faults", [] { return Text(InstalledZipUnpackFaults.entryWritten != nullptr); },
       [] { return Text(0); }, [] { InstalledZipUnpackFaults.entryWritten = [](const std::atomic<bool>*) {}; }},
      // A character no face has (the last of the private-use planes).
      {"characters without a face", [] { return Text(static_cast<int64_t>(CharactersWithoutFace().size())); },
       [] { return Text(0); }, [] { MeasureTextDefaultFont("\xF4\x8F\xBF\xBD", -1); }},
      {"session notices said", [] { return Text(static_cast<int64_t>(CountSessionNotices().said)); },
       [] { return Text(0); }, [] { NewInSession("a notice the reset forgets"); }},
      {"session notices handed on", [] { return Text(static_cast<int64_t>(CountSessionNotices().handedOn)); },
       [] { return Text(0); }, HandOnANoticeFromAnEarlierProcess},
      {"download job", [] { return ShowDownload(DownloadJobIsFresh(), PublishedDownload); },
       [] { return ShowDownload(true, DownloadValues{}); }, RefuseADownload},
      {"animation thresholds", ShowThresholds, [] { return std::string("unchecked 0 6 10 16 24 60 84 "); }},
      {"loading screen", [] { return ShowLoadingImages(LoadingImages); },
       [] { return ShowLoadingImages(LoadingImageHandles{}); }, [] { LoadingImages.additiveGauge = 1; }},
      {"window title", [] { return FreshIf(WindowTitleStateIsFresh()); }, [] { return FreshIf(true); }},
      {"debug window", [] { return Text(DebugWindowIsOpen()) + " " + Text(DebugWindowRefreshPending()); },
       [] { return std::string("0 0"); }, [] { OpenDebugWindow(); }},
      {"system keys", [] { return Text(WindowsKeyRecoveryPending()); }, [] { return Text(0); },
       [] {
         GameInput.windowsKeyPressed = 1;
         HandleSystemKeys(ScreenshotStep::Skip);
       }},
      {"frame counter", [] { return FreshIf(FrameCounterIsFresh()); }, [] { return FreshIf(true); },
       [] { CountFrame(1); }},
      {"frame-step observer", [] { return Text(FrameStepObserverIsSet()); }, [] { return Text(0); },
       [] { SetFrameStepObserverForTests([](FrameStep) {}); }},
      {"test interface", [] { return FreshIf(TestInterfaceIsFresh()); }, [] { return FreshIf(true); },
       AskForAReplayThroughTheEnvironment},
      // Last: from here on a report would wait for a player.
      {"error overlay", [] { return FreshIf(ErrorOverlayStateIsFresh()); }, [] { return FreshIf(true); },
       [] { SetErrorOverlayAutoAcknowledge(0); }},
  };
}

std::map<std::string, std::string> LiveState() {
  std::map<std::string, std::string> values;
  for (const StateProbe& probe : StateProbes()) values[probe.name] = probe.live();
  return values;
}

TEST(ProgramReset, PutsEveryRecordAGameRunChangedBackToProgramLoad) {
  std::map<std::string, std::string> walkState;
  {
    std::ifstream in(std::string(VESK_SOURCE_DIR) + "/samples/sample_game.json");
    ASSERT_TRUE(in);
    HeadlessGame game(nlohmann::json::parse(in));
    ASSERT_TRUE(game.Start());
    std::string error;
    ASSERT_TRUE(LoadKitInputScriptFile(std::string(VESK_SOURCE_DIR) + "/samples/walk.input", &error)) << error;
    game.RunFrames(400);
    // What the walk does not change is changed here.
    for (const StateProbe& probe : StateProbes())
      if (probe.plant && probe.live() == probe.fresh()) probe.plant();
    walkState = LiveState();
    // The walk got far enough to change the records compared below.
    ASSERT_NE(LiveRecords().variables, FreshRecords().variables);
    ASSERT_NE(LiveRecords().map, FreshRecords().map);
    ASSERT_FALSE(GameSound == Game_Sound());
    ASSERT_FALSE(GameSystem == Game_System());
  }  // the game's end resets the program
  // Read first: writing the records below draws on the random source.
  const std::map<std::string, std::string> resetState = LiveState();

  // The sound manager has no save section: it is compared field by field.
  EXPECT_TRUE(GameSound == Game_Sound()) << "the reset left a field of the sound manager as the game run set it";

  const RecordBytes live = LiveRecords();
  const RecordBytes fresh = FreshRecords();
  EXPECT_EQ(live.screen, fresh.screen);
  EXPECT_EQ(live.map, fresh.map);
  EXPECT_EQ(live.player, fresh.player);
  EXPECT_EQ(live.variables, fresh.variables);
  EXPECT_EQ(live.pictures, fresh.pictures);
  EXPECT_EQ(live.replay, fresh.replay);
  EXPECT_EQ(live.database, fresh.database);
  EXPECT_TRUE(GameSaveStore.snapshots.empty());
  EXPECT_TRUE(GameSaveStore.loaded.empty());
  EXPECT_TRUE(GameSaveStore.missing.empty());
  EXPECT_TRUE(GameSaveStore.pending.empty());
  EXPECT_EQ(GameSaveStore.currentFileName, "");

  // The system record has no save section: it is compared field by field, a
  // group at a time so that a failure names the group.
  const Game_System freshSystem;
  EXPECT_TRUE(GameSystem.message == freshSystem.message);
  EXPECT_TRUE(GameSystem.choice == freshSystem.choice);
  EXPECT_TRUE(GameSystem.transfer == freshSystem.transfer);
  EXPECT_TRUE(GameSystem.transition == freshSystem.transition);
  EXPECT_TRUE(GameSystem.frame == freshSystem.frame);
  EXPECT_TRUE(GameSystem.sound == freshSystem.sound);
  EXPECT_TRUE(GameSystem.mapView == freshSystem.mapView);
  EXPECT_TRUE(GameSystem.cursor == freshSystem.cursor);
  EXPECT_TRUE(GameSystem.clock == freshSystem.clock);
  EXPECT_TRUE(GameSystem == freshSystem);  // and the fields of no group

  // The state beside the records: each piece the walk changed is back at its
  // program-load value.
  for (const StateProbe& probe : StateProbes()) {
    SCOPED_TRACE(probe.name);
    const std::string atLoad = probe.fresh();
    EXPECT_NE(walkState.at(probe.name), atLoad) << "neither the walk nor its plant changes it";
    EXPECT_EQ(resetState.at(probe.name), atLoad);
  }
}

// The hooks go after every layer's reset (the interpreter layer's installs
// its own again): none is left set, and the main interpreter is the core's.
TEST(ProgramReset, LeavesEveryHookUnset) {
  FreshProgram();
  ASSERT_TRUE(UnsetGameHooks().empty());
  ResetProgramState();
  const std::vector<std::string> unsetByReset = UnsetGameHooks();
  ClearGameHooks();
  EXPECT_EQ(unsetByReset, UnsetGameHooks());
  EXPECT_NE(&MainInterpreter(), &GameScreen.interpreter);
}

}  // namespace
