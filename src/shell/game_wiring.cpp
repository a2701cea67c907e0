/*
 * Connects the lower layers to the game's live objects by filling their hook structs and
 * single-hook slots with functions that read globals such as GameMap, GamePlayer and GameScreen
 * when they are called. The table kGameHooks pairs each installer with a check for unset entries
 * and an undo step. InstallGameHooks, UnsetGameHooks and ClearGameHooks each walk that table from
 * top to bottom, so installing, checking and clearing cover the same set. A hook installed outside
 * the table would be missed by the check and by the clearing.
 */
#include "shell/game_wiring.h"

#include <fcntl.h>

#include <cstring>

#include "commands/command_registry.h"
#include "commands/file_commands.h"
#include "commands/system_variables.h"
#include "gamedata/data_file.h"
#include "gamedata/data_reports.h"
#include "gamedata/error_report.h"
#include "gamedata/game_files.h"
#include "gamedata/game_folder_access.h"
#include "gamedata/save_data_buffer.h"
#include "gamedata/startup_values.h"
#include "interpreter/command_table.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/interpreter_registry.h"
#include "interpreter/variables.h"
#include "interpreter/world_hooks.h"
#include "mapworld/game_event.h"
#include "mapworld/game_map.h"
#include "mapworld/game_player.h"
#include "platform/kit_core.h"
#include "platform/kit_image.h"
#include "platform/kit_movie.h"
#include "platform/kit_window.h"
#include "presentation/game_screen.h"
#include "presentation/message_windows.h"
#include "presentation/picture_list.h"
#include "presentation/picture_map_hooks.h"
#include "presentation/text_codes.h"
#include "presentation/token_conversions.h"
#include "shell/error_overlay.h"
#include "shell/game_scene.h"
#include "shell/graphics_restore.h"
#include "shell/startup.h"
#include "shell/system_keys.h"
#include "shellstate/game_download.h"
#include "shellstate/game_input.h"
#include "shellstate/game_random.h"
#include "shellstate/interpreter_link.h"
#include "shellstate/program_exit.h"
#include "sound/game_sound.h"

namespace {

// The two functions are matched to the struct's members by position, so their order here has to
// follow its declaration.
void InstallErrorReportHooks() { InstalledErrorReportHooks = {&RunErrorOverlay, &FormatRunningLocation}; }

// Writes the entries in place through a reference, so an entry not assigned here keeps whatever it
// held before. The character hooks look their CharacterRef up at each call, because a map change
// can replace the events between two calls.
void InstallVariableStoreHooks() {
  VariableStoreHooks& l = InstalledVariableStoreHooks;
  l.readSystemVariable = &ReadSystemVariable;
  l.writeSystemVariable = &WriteSystemVariable;
  l.readSystemString = &ReadSystemString;
  l.writeSystemString = &WriteSystemString;
  l.storedSystemString = &StoredSystemString;
  l.currentMapId = [] { return GameMap.mapId; };
  // False covers two cases: the reference finds no character, or ReadInfoField refuses the field.
  // In the first case `value` is left untouched.
  l.readCharacterField = [](CharacterRef character, int32_t field, int32_t& value) {
    const Game_Character* c = FindCharacter(character);
    return c && c->ReadInfoField(field, value);
  };
  // A write to a character that cannot be found is dropped without a report, since this hook
  // returns nothing.
  l.writeCharacterField = [](CharacterRef character, int32_t field, int32_t value) {
    if (Game_Character* c = FindCharacter(character)) c->WriteInfoField(field, value);
  };
  // The name is assigned only when the character exists; the result tells the caller whether to
  // use it.
  l.readCharacterGraphic = [](CharacterRef character, std::string& name) {
    const Game_Character* c = FindCharacter(character);
    if (c) name = c->GraphicName();
    return c != nullptr;
  };
  l.writeCharacterGraphic = [](CharacterRef character, const std::string& name) {
    if (Game_Character* c = FindCharacter(character)) c->SetGraphic(name);
  };
  l.random = [](int32_t mode, uint32_t value) { return GameRandom(mode, value); };
}

// Builds a local struct and installs it with one assignment at the end, so nothing of an earlier
// installation survives, unlike the variable store hooks, which are set one by one.
void InstallInterpreterWorldHooks() {
  InterpreterWorldHooks h;
  h.currentMapId = [] { return GameMap.mapId; };
  h.eventExists = [](int32_t id) { return GameMap.FindEvent(id) != nullptr; };
  // `id` is written only when the character is found, so a caller has to test the result before
  // reading it.
  h.characterId = [](CharacterRef character, int32_t& id) {
    const Game_Character* c = FindCharacter(character);
    if (c) id = GameMap.CharacterIdOf(c);
    return c != nullptr;
  };
  h.forcedRouteActive = [](CharacterRef character) {
    const Game_Character* c = FindCharacter(character);
    return c && c->IsForcedRouteRunning();
  };
  h.anyForcedRouteActive = [] { return GamePlayer.AnyForcedRouteRunning() || GameMap.AnyForcedRouteRunning(); };
  // Covers the same two holders of routes that anyForcedRouteActive asks, the player and the map.
  // A further holder would have to be added to both.
  h.stopAllForcedRoutes = [] {
    GamePlayer.StopForcedRoutes();
    GameMap.StopForcedRoutes();
  };
  h.isScrolling = [] { return GameMap.IsScrolling(); };
  // Only raises the flag, as PerformTransfer does after moving the player; refreshEvents below
  // calls the map directly instead.
  h.requestPageRefresh = [] { GameMap.refreshRequest = 1; };
  h.pageRefreshRequested = [] { return GameMap.refreshRequest != 0; };
  h.refreshEvents = [] { GameMap.RefreshEvents(); };
  // The event may be gone from the map by the time its script ends; then there is nothing to
  // restore.
  h.restoreDirectionAfterEvent = [](int32_t id) {
    if (Game_Event* e = GameMap.FindEvent(id)) e->RestoreDirectionAfterEvent();
  };
  h.takeStartingEvent = [](EventCommandList& commands) { return GameMap.TakeStartingEvent(commands); };
  // Game_Scene's constructor publishes both window pointers, so the hook has to cope with being
  // called while no scene exists.
  h.closeWindows = [] {
    if (ActiveMessageWindow) ActiveMessageWindow->Close();
    if (ActiveChoiceWindow) ActiveChoiceWindow->Close();
  };
  InstalledInterpreterWorldHooks = h;
}

void InstallTextCodeHooks() { InstalledTextCodeHooks.pictureText = [](int32_t id) { return GetPictureText(id); }; }

void InstallSaveTextHooks() {
  InstalledSaveTextHooks.upgradeOldTextTokens = [](const std::string& text) { return UpgradeOldTextTokens(text); };
}

// The download job's waiting interpreter and its string results.
void InstallDownloadHooks() {
  DownloadHooks h;
  // The waiter is a reference resolved at each call, not a stored pointer. If it no longer
  // resolves to an interpreter, the wait value is dropped.
  h.setWait = [](InterpreterRef waiter, int value) {
    if (Game_Interpreter* interpreter = ResolveInterpreter(waiter)) interpreter->downloadWait = value;
  };
  // The order matters: the text is converted first, when the request asks for it, and its codes
  // are expanded afterwards. The expansion uses the event and map ids kept in the request, not
  // those of whatever runs when the body arrives.
  h.deliverText = [](const DownloadRequest& request, std::string body) {
    if (request.convert) body = ConvertGameText(body);
    body = ExpandTextCodes(std::move(body), request.mapEventId, request.commonEventId, request.mapId);
    GameVariables.SetString(request.targetMode, body);
  };
  InstalledDownloadHooks = h;
}

// The sound manager keeps the music in force in the screen record.
void InstallSoundHooks() {
  // Hands out pointers to the live fields, so what the sound manager writes through them lands in
  // the screen record itself. Sound effects have just a volume correction here, with no current
  // row or file.
  InstalledSoundHooks.screenFields = [] {
    Game_Screen& s = GameScreen;
    return SoundScreenFields{{&s.currentBgm, &s.currentBgmFile, s.bgmVolume, &s.bgmVolumeCorrection},
                             {&s.currentBgs, &s.currentBgsFile, s.bgsVolume, &s.bgsVolumeCorrection},
                             &s.seVolumeCorrection};
  };
}

// The platform's image loaders read game files like everything else: from
// the archives first, then from loose files.
void InstallImageFileReader() {
  SetImageFileReader([](const std::string& path, std::vector<uint8_t>* bytes) { return ReadWholeGameFile(path, *bytes); });
}

// Movies stream their file a chunk at a time, from their own threads too.
void InstallMovieStreamReader() {
  // Static, because its address is handed over and has to stay valid after this function returns.
  // The functions stand in the order open, read, seek, tell, close. The file handle travels as an
  // intptr_t and is cast back to FileHandle in each call after the opening one.
  static constexpr KitStreamReader kGameFileStreams = {
      [](const char* path) -> intptr_t { return OpenGameFile(path); },
      [](intptr_t file, void* buffer, int64_t size) { return ReadGameFile(buffer, size, static_cast<FileHandle>(file)); },
      [](intptr_t file, int64_t offset, int origin) { return SeekGameFile(static_cast<FileHandle>(file), offset, origin); },
      [](intptr_t file) { return TellGameFile(static_cast<FileHandle>(file)); },
      [](intptr_t file) { CloseGameFile(static_cast<FileHandle>(file)); }};
  SetMovieStreamReader(&kGameFileStreams);
}

// Pictures follow the map's scroll and wrap on looping maps.
void InstallPictureMapHooks() {
  PictureMapHooks& l = InstalledPictureMapHooks;
  // These are the map's own display units. The frame routine divides the same fields by 4 for the
  // tile map, so a displayX of 400 is passed here as 400 but scrolls the tiles by 100.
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
  // Reads runningInterpreter at the time of the call, so the text describes the script running
  // then, not at installation.
  h.formatRunningCallChain = [](std::string& out) { FormatCallChain(out, GameSystem.runningInterpreter, false); };
  h.rebuildScreenResources = &RebuildScreenResources;
}

// A hook struct made only of function pointers: the names of its unset entries.
template <typename Hooks>
void CollectUnset(const Hooks& hooks, const char* name, std::vector<std::string>& out) {
  using Entry = void (*)();
  // This compares sizes only, so a member of another type that is as large as a pointer would pass
  // and be tested as if it were a hook. Keep such members out of hook structs.
  static_assert(sizeof(Hooks) % sizeof(Entry) == 0, "a hook struct holds function pointers only");
  constexpr size_t kCount = sizeof(Hooks) / sizeof(Entry);
  Entry entries[kCount];
  // Copies the bytes because the entries have differing function types, and reading them through a
  // cast pointer would break the aliasing rules. The copies are only compared with null and never
  // called.
  std::memcpy(entries, &hooks, sizeof hooks);
  // Entries count from 0 in declaration order: if the second pointer of PictureMapHooks is null,
  // the line reads "PictureMapHooks entry 1".
  for (size_t i = 0; i < kCount; ++i)
    if (!entries[i]) out.push_back(std::string(name) + " entry " + std::to_string(i));
}

// One way up: how it is installed, which of it is unset, how it is unset.
struct HookEntry {
  const char* name;
  void (*install)();
  // Appends to `out` and leaves it alone when nothing is unset, so one list can gather the results
  // of the whole table.
  void (*collectUnset)(const char* name, std::vector<std::string>& out);
  void (*unset)();
};

// A hook struct, installed into its `Installed...Hooks` global.
template <auto& Installed>
constexpr HookEntry HookStruct(const char* name, void (*install)()) {
  // `Installed` is a template argument, so the lambdas need no capture and convert to the plain
  // function pointers of HookEntry. Each hook struct gets its own pair.
  return {name, install, [](const char* n, std::vector<std::string>& out) { CollectUnset(Installed, n, out); },
          [] { Installed = {}; }};
}

// A single hook, set or not.
template <bool (*IsSet)()>
void CollectIfUnset(const char* name, std::vector<std::string>& out) {
  // Reports the bare name, without an entry number, as there is one hook to miss.
  if (!IsSet()) out.push_back(name);
}

// The getter returns a reference, so there is no null to test. Comparing addresses tells whether
// the screen record's own settings are in force or some other object.
bool LiveInputSettingsInstalled() { return &LiveInputSettings() == &GameScreen.inputSettings; }
bool MainInterpreterInstalled() { return &MainInterpreter() == &GameScreen.interpreter; }
bool RelaunchRoutineSet() { return GetRelaunchRoutine() != nullptr; }
// Samples four command codes rather than the whole registry, so true does not prove that every
// command has its handler.
bool CommandHandlersRegistered() {
  for (int32_t code : {CMD_SET_VARIABLE, CMD_CONDITION_NUMBER, CMD_LOOP, CMD_SOUND})
    if (GetCommandHandler(code) == &ExecUnregisteredCommand) return false;
  return true;
}

// Every way up, in the order start-up installs them. Adding one is one line here.
const HookEntry kGameHooks[] = {
    HookStruct<InstalledErrorReportHooks>("ErrorReportHooks", &InstallErrorReportHooks),
    HookStruct<InstalledInterpreterHooks>("InterpreterHooks", &InstallInterpreterHooks),
    HookStruct<InstalledInterpreterWorldHooks>("InterpreterWorldHooks", &InstallInterpreterWorldHooks),
    HookStruct<InstalledVariableStoreHooks>("VariableStoreHooks", &InstallVariableStoreHooks),
    HookStruct<InstalledTextCodeHooks>("TextCodeHooks", &InstallTextCodeHooks),
    HookStruct<InstalledSaveTextHooks>("SaveTextHooks", &InstallSaveTextHooks),
    {"image file reader", &InstallImageFileReader, &CollectIfUnset<&ImageFileReaderSet>, [] { SetImageFileReader(nullptr); }},
    {"movie stream reader", &InstallMovieStreamReader, &CollectIfUnset<&MovieStreamReaderSet>,
     [] { SetMovieStreamReader(nullptr); }},
    // Test play's log is a file the game writes like any other: into the
    // fallback when the game folder cannot be written.
    {"kit log opener",
     [] { SetKitLogOpener([] { return CreateFreshGameFolderFile("Log.txt"); }); },
     &CollectIfUnset<&KitLogOpenerSet>, [] { SetKitLogOpener(nullptr); }},
    {"window maximise hook", [] { SetWindowMaximiseHook(&MainWindowHook); }, &CollectIfUnset<&WindowMaximiseHookSet>,
     [] { SetWindowMaximiseHook(nullptr); }},
    HookStruct<InstalledDownloadHooks>("DownloadHooks", &InstallDownloadHooks),
    HookStruct<InstalledPictureMapHooks>("PictureMapHooks", &InstallPictureMapHooks),
    HookStruct<InstalledSoundHooks>("SoundHooks", &InstallSoundHooks),
    HookStruct<InstalledSystemVariableShellHooks>("SystemVariableShellHooks", &InstallSystemVariableShellHooks),
    {"live input settings", [] { SetLiveInputSettings(&GameScreen.inputSettings); },
     &CollectIfUnset<&LiveInputSettingsInstalled>, [] { SetLiveInputSettings(nullptr); }},
    {"main interpreter", [] { SetMainInterpreter(&GameScreen.interpreter); }, &CollectIfUnset<&MainInterpreterInstalled>,
     [] { SetMainInterpreter(nullptr); }},
    // A damaged data file and a restart end the run through the program's one
    // exit path: they unwind to its top.
    {"data exit handler", [] { SetDataExitHandler([](int code) { ExitGame(code); }); },
     &CollectIfUnset<&DataExitHandlerSet>, [] { SetDataExitHandler(nullptr); }},
    {"relaunch routine", [] { SetRelaunchRoutine(&ExitAndRelaunchGame); }, &CollectIfUnset<&RelaunchRoutineSet>,
     [] { SetRelaunchRoutine(nullptr); }},
    {"graphics restore callback", [] { SetGraphicsRestoreCallback(&OnGraphicsRestored); },
     &CollectIfUnset<&GraphicsRestoreCallbackSet>, [] { SetGraphicsRestoreCallback(nullptr); }},
    {"command handlers", &RegisterAllCommandHandlers, &CollectIfUnset<&CommandHandlersRegistered>, &ResetCommandHandlers},
};

}  // namespace

// Some entries store addresses inside GameScreen. They stay right when a title point replaces that
// record, because it is assigned in place and does not move. After ResetProgramState this has to
// run again, since that reset ends with the hooks cleared.
void InstallGameHooks() {
  for (const HookEntry& entry : kGameHooks) entry.install();
}

// Changes nothing and returns an empty list when every check passes; otherwise the names follow
// the table's order.
std::vector<std::string> UnsetGameHooks() {
  std::vector<std::string> unset;
  for (const HookEntry& entry : kGameHooks) entry.collectUnset(entry.name, unset);
  return unset;
}

// Undoes the entries in installation order, not in reverse. Hook structs are emptied as a whole,
// and command handlers go through ResetCommandHandlers.
void ClearGameHooks() {
  for (const HookEntry& entry : kGameHooks) entry.unset();
}
