#include "shell/game_wiring.h"

#include <cstring>

#include "commands/command_registry.h"
#include "commands/file_commands.h"
#include "commands/system_variables.h"
#include "gamedata/data_file.h"
#include "gamedata/data_reports.h"
#include "gamedata/error_report.h"
#include "gamedata/game_files.h"
#include "gamedata/save_data_buffer.h"
#include "gamedata/startup_values.h"
#include "interpreter/command_table.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "interpreter/world_hooks.h"
#include "mapworld/game_event.h"
#include "mapworld/game_map.h"
#include "mapworld/game_player.h"
#include "platform/kit_core.h"
#include "platform/kit_image.h"
#include "platform/kit_movie.h"
#include "presentation/game_screen.h"
#include "presentation/message_windows.h"
#include "presentation/picture_list.h"
#include "presentation/picture_map_links.h"
#include "presentation/text_codes.h"
#include "presentation/token_conversions.h"
#include "shell/error_overlay.h"
#include "shell/game_scene.h"
#include "shell/graphics_restore.h"
#include "shell/startup.h"
#include "shellstate/game_download.h"
#include "shellstate/game_input.h"
#include "shellstate/game_random.h"
#include "shellstate/interpreter_link.h"
#include "shellstate/program_exit.h"
#include "sound/game_sound.h"

namespace {

void InstallErrorReport() { SetErrorReportHooks({&RunErrorOverlay, &FormatRunningLocation}); }

// Characters the variable store names: group 0 a map event, group 1 the
// player (0) or a follower.
Game_Character* CharacterOf(int32_t group, int32_t id) {
  if (group == 0) return GameMap.FindEvent(id);
  return GamePlayer.PartyMember(id);
}

void InstallVariableStoreLinks() {
  VariableStoreLinks& l = InstalledVariableStoreLinks;
  l.readSystemVariable = &ReadSystemVariable;
  l.writeSystemVariable = &WriteSystemVariable;
  l.readSystemString = &ReadSystemString;
  l.writeSystemString = &WriteSystemString;
  l.currentMapId = [] { return GameMap.mapId; };
  l.readCharacterField = [](int32_t group, int32_t id, int32_t field, int32_t& value) {
    const Game_Character* c = CharacterOf(group, id);
    return c && c->ReadInfoField(field, value);
  };
  l.writeCharacterField = [](int32_t group, int32_t id, int32_t field, int32_t value) {
    if (Game_Character* c = CharacterOf(group, id)) c->WriteInfoField(field, value);
  };
  l.readCharacterGraphic = [](int32_t group, int32_t id, std::string& name) {
    const Game_Character* c = CharacterOf(group, id);
    if (c) name = c->GraphicName();
    return c != nullptr;
  };
  l.writeCharacterGraphic = [](int32_t group, int32_t id, const std::string& name) {
    if (Game_Character* c = CharacterOf(group, id)) c->SetGraphic(name);
  };
  l.random = [](int32_t mode, uint32_t value) { return GameRandom(mode, value); };
}

void InstallInterpreterWorld() {
  InterpreterWorldHooks h;
  h.currentMapId = [] { return GameMap.mapId; };
  h.eventExists = [](int32_t id) { return GameMap.FindEvent(id) != nullptr; };
  h.findEvent = [](int32_t id) -> Game_Character* { return GameMap.FindEvent(id); };
  h.findPartyMember = [](int32_t index) { return GamePlayer.PartyMember(index); };
  h.characterId = [](const Game_Character* c) { return GameMap.CharacterIdOf(c); };
  h.forcedRouteActive = [](const Game_Character* c) { return c->IsForcedRouteRunning(); };
  h.anyForcedRouteActive = [] { return GamePlayer.AnyForcedRouteRunning() || GameMap.AnyForcedRouteRunning(); };
  h.stopAllForcedRoutes = [] {
    GamePlayer.StopForcedRoutes();
    GameMap.StopForcedRoutes();
  };
  h.isScrolling = [] { return GameMap.IsScrolling(); };
  h.requestPageRefresh = [] { GameMap.refreshRequest = 1; };
  h.pageRefreshRequested = [] { return GameMap.refreshRequest != 0; };
  h.refreshEvents = [] { GameMap.RefreshEvents(); };
  h.restoreDirectionAfterEvent = [](int32_t id) {
    if (Game_Event* e = GameMap.FindEvent(id)) e->RestoreDirectionAfterEvent();
  };
  h.takeStartingEvent = [](EventCommandList& commands) { return GameMap.TakeStartingEvent(commands); };
  h.closeWindows = [] {
    if (ActiveMessageWindow) ActiveMessageWindow->Close();
    if (ActiveChoiceWindow) ActiveChoiceWindow->Close();
  };
  SetInterpreterWorldHooks(h);
}

void InstallTextCodeLinks() {
  InstalledTextCodeLinks.pictureText = [](int32_t id) { return GetPictureText(id); };
  InstalledSaveTextHooks.upgradeOldTextTokens = [](const std::string& text) { return UpgradeOldTextTokens(text); };
}

// The download job's waiting interpreter and its string results.
void InstallDownloadHooks() {
  DownloadHooks h;
  h.setWait = [](InterpreterRef waiter, int value) {
    if (Game_Interpreter* interpreter = ResolveInterpreter(waiter)) interpreter->downloadWait = value;
  };
  h.deliverText = [](const DownloadRequest& request, std::string body) {
    if (request.convert) body = ConvertGameText(body);
    body = ExpandTextCodes(std::move(body), request.mapEventId, request.commonEventId, request.mapId);
    GameVariables.SetString(request.targetMode, body);
  };
  SetDownloadHooks(h);
}
// The sound manager keeps the music in force in the screen record.
void InstallSoundHooks() {
  InstalledSoundHooks.screenFields = [] {
    Game_Screen& s = GameScreen;
    return SoundScreenFields{&s.currentBgm,          &s.currentBgs,          &s.currentBgmFile,
                             &s.currentBgsFile,      s.bgmVolume,            s.bgsVolume,
                             &s.bgmVolumeCorrection, &s.bgsVolumeCorrection, &s.seVolumeCorrection};
  };
}

// The platform's image loaders read game files like everything else: from
// the archives first, then from loose files.
void InstallImageReader() {
  SetImageFileReader([](const std::string& path, std::vector<uint8_t>* bytes) { return ReadWholeGameFile(path, *bytes); });
  // Movies stream their file a chunk at a time, from their own threads too.
  static constexpr KitStreamReader kGameFileStreams = {
      [](const char* path) -> intptr_t { return OpenGameFile(path); },
      [](intptr_t file, void* buffer, int64_t size) { return ReadGameFile(buffer, size, static_cast<FileHandle>(file)); },
      [](intptr_t file, int64_t offset, int origin) { return SeekGameFile(static_cast<FileHandle>(file), offset, origin); },
      [](intptr_t file) { return TellGameFile(static_cast<FileHandle>(file)); },
      [](intptr_t file) { CloseGameFile(static_cast<FileHandle>(file)); }};
  SetMovieStreamReader(&kGameFileStreams);
}

// Pictures follow the map's scroll and wrap on looping maps.
void InstallPictureMapLinks() {
  PictureMapLinks& l = InstalledPictureMapLinks;
  l.scroll = [](int32_t* x, int32_t* y) {
    *x = GameMap.displayX;
    *y = GameMap.displayY;
  };
  l.sizeInTiles = [](int32_t* width, int32_t* height) {
    *width = GameMap.GetWidth();
    *height = GameMap.GetHeight();
  };
  l.loops = [](bool* across, bool* down) {
    *across = GameMap.loopX != 0;
    *down = GameMap.loopY != 0;
  };
}

void InstallSystemVariableShellHooks() {
  SystemVariableShellHooks& h = InstalledSystemVariableShellHooks;
  h.setFrameRateMode = &SetFrameRateMode;
  h.formatRunningCallChain = [](std::string& out) { FormatCallChain(out, CurrentInterpreter(), false); };
  h.rebuildScreenResources = &RebuildScreenResources;
}

// A hook struct made only of function pointers: the names of its unset entries.
template <typename Hooks>
void CollectUnset(const Hooks& hooks, const char* name, std::vector<std::string>& out) {
  using Entry = void (*)();
  static_assert(sizeof(Hooks) % sizeof(Entry) == 0, "a hook struct holds function pointers only");
  constexpr size_t kCount = sizeof(Hooks) / sizeof(Entry);
  Entry entries[kCount];
  std::memcpy(entries, &hooks, sizeof hooks);
  for (size_t i = 0; i < kCount; ++i)
    if (!entries[i]) out.push_back(std::string(name) + " entry " + std::to_string(i));
}

}  // namespace

void InstallGameHooks() {
  InstallErrorReport();
  InstallInterpreterHooks();
  InstallInterpreterWorld();
  InstallVariableStoreLinks();
  InstallTextCodeLinks();
  InstallImageReader();
  InstallDownloadHooks();
  InstallPictureMapLinks();
  InstallSoundHooks();
  InstallSystemVariableShellHooks();
  SetLiveInputSettings(&GameScreen.inputSettings);
  SetMainInterpreter(&GameScreen.interpreter);
  // A damaged data file and a restart end the run through the program's one
  // exit path: they unwind to its top.
  SetDataExitHandler([](int code) { ExitGame(code); });
  SetRelaunchRoutine(&ExitAndRelaunchGame);
  SetGraphicsRestoreCallback(&OnGraphicsRestored);
  RegisterAllCommandHandlers();
}

std::vector<std::string> UnsetGameHooks() {
  std::vector<std::string> unset;
  CollectUnset(GetErrorReportHooks(), "ErrorReportHooks", unset);
  CollectUnset(GetInterpreterHooks(), "InterpreterHooks", unset);
  CollectUnset(GetInterpreterWorldHooks(), "InterpreterWorldHooks", unset);
  CollectUnset(InstalledVariableStoreLinks, "VariableStoreLinks", unset);
  CollectUnset(InstalledTextCodeLinks, "TextCodeLinks", unset);
  CollectUnset(InstalledSaveTextHooks, "SaveTextHooks", unset);
  CollectUnset(GetDownloadHooks(), "DownloadHooks", unset);
  CollectUnset(InstalledPictureMapLinks, "PictureMapLinks", unset);
  CollectUnset(InstalledSoundHooks, "SoundHooks", unset);
  CollectUnset(InstalledSystemVariableShellHooks, "SystemVariableShellHooks", unset);
  if (!ImageFileReaderSet()) unset.push_back("image file reader");
  if (!MovieStreamReaderSet()) unset.push_back("movie stream reader");
  if (&LiveInputSettings() != &GameScreen.inputSettings) unset.push_back("live input settings");
  if (&MainInterpreter() != &GameScreen.interpreter) unset.push_back("main interpreter");
  if (!DataExitHandlerSet()) unset.push_back("data exit handler");
  if (!GetRelaunchRoutine()) unset.push_back("relaunch routine");
  if (!GraphicsRestoreCallbackSet()) unset.push_back("graphics restore callback");
  for (int32_t code : {CMD_SET_VARIABLE, CMD_CONDITION_NUMBER, CMD_LOOP, CMD_SOUND})
    if (GetCommandHandler(code) == &ExecUnregisteredCommand) unset.push_back("handler of command " + std::to_string(code));
  return unset;
}
