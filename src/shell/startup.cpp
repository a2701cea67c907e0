// Start-up and exit, in the order the runtime has always taken them.
#include "shell/startup.h"
#include "shell/startup_for_tests.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "gamedata/archive/archive_keyfile.h"
#include "gamedata/archive/archive_paths.h"
#include "gamedata/archive/archive_stream_table.h"
#include "gamedata/basic_data.h"
#include "gamedata/database.h"
#include "gamedata/file_helpers.h"
#include "gamedata/game_files.h"
#include "gamedata/game_folder_access.h"
#include "gamedata/game_paths.h"
#include "messages/messages.h"
#include "presentation/game_screen.h"
#include "savedata/save_store.h"
#include "shell/error_overlay.h"
#include "shellstate/game_ini.h"
#include "shell/data_probe.h"
#include "platform/kit_font.h"
#include "platform/kit_sound.h"
#include "shellstate/game_download.h"
#include "shell/window_title.h"
#include "shell/system_keys.h"
#include "shell/game_wiring.h"
#include "shell/game_reset.h"
#include "shellstate/game_system.h"
#include "shell/loading_screen.h"
#include "shell/program_relaunch.h"
#include "shell/test_interface.h"
#include "sound/game_sound.h"
#include "sound/midi_library.h"

namespace {

std::string CurrentFolder() {
  std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  if (!cwd) return {};
  // A folder of this system: a backslash in it is part of a name.
  std::string folder = cwd.get();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

void Log(const char* key) {
  if (TestPlayMode == 1) AppendKitLog(TranslateText(key));
}

// Overwrites a secret text in place before it goes.
void Scrub(std::string& text) {
  uint32_t state = static_cast<uint32_t>(GetTickMicroseconds()) ^ 0x9E3779B9u;
  for (char& c : text) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  text.clear();
}

// Archive lookup on, a pending download moved into place, the
// key file, the game data found, and the archive settings handed over.
// False after the failure was shown.
bool FindGameData() {
  RegisterArchivePathLayer();
  SetArchiveSwitch(true);
  SetArchiveGameFolder(ExeFolder);
  ApplyNetDownloadData(DataFolder);
  std::string keyText = LoadArchiveKeyFile(-1, ExeFolder, DataFolder, &ArchiveExtension);

  GameDataProbe probe = ProbeGameData(ExeFolder, DataFolder, &ArchiveExtension, keyText);
  Scrub(keyText);
  if (!probe.ok) {
    ShowGameDataProbeFailure(probe);
    return false;
  }
  SetArchiveExtension(ArchiveExtension.size() > 1 ? ArchiveExtension.c_str() + 1 : "");
  SetArchiveKeyText(probe.keyText.c_str());
  SetArchivePriority(0);
  Scrub(probe.keyText);
  return true;
}

constexpr char kDescriptorFolder[] = "/proc/self/fd/";

bool HasFontExtension(const std::string& name, const char* extension) {
  if (name.size() < 5) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
  return tail == extension;
}

// The font files of one folder of the game, ".ttf" before ".ttc", each in
// name order. They are opened beneath the game folder and registered by
// their descriptors, which stay open while the fonts are registered.
void RegisterFontsOf(const std::string& folder) {
  std::vector<std::string> names;
  ListGameFolder(folder, &names);
  for (const char* extension : {".ttf", ".ttc"}) {
    for (const std::string& name : names) {
      if (!HasFontExtension(name, extension)) continue;
      const int fd = OpenGameFolderFile(folder + name);
      if (fd < 0) continue;
      const std::string path = PathOfDescriptor(fd);
      if (AddPrivateFontFile(path.c_str()) > 0) PrivateFontFiles.push_back(path);
      else ::close(fd);
    }
  }
}

// The font files of the game folder and then of the data folder,
// for this process only.
void RegisterGameFonts() {
  PrivateFontFiles.clear();
  for (const std::string& folder : {ExeFolder, BasePath}) RegisterFontsOf(folder);
}

// Archives small enough are read into memory while memory allows.
void PreloadArchives() {
  PreloadedArchives.clear();
  const uint64_t budget = ComputePreloadBudget(GetAvailablePhysicalMemory());
  PreloadedArchives = PreloadGameArchives(ExeFolder, DataFolder, budget, [] { PumpWindowMessages(); });
}

// True from the start of a run until "Game.ini" has been read: the settings in
// memory are then only the defaults, and writing them at exit would replace
// the player's own.
bool g_settingsNotYetRead = false;

// Start-up's loaders report in message boxes until the main loop runs.
struct LoaderReports {
  LoaderReports() { SetLoaderReportPhase(true); }
  ~LoaderReports() { SetLoaderReportPhase(false); }
};

}  // namespace

bool RunMainLoop(Game_Scene& scene) {
  for (;;) {
    if (!EnterTitlePoint(scene)) return false;
    for (;;) {
      if (PumpWindowMessages() != 0) return true;
      scene.RunScene();
      if (GameSystem.gameState == 0) {
        GameSystem.resetInProgress = true;
        break;
      }
      if (GameSystem.gameState == -1) return true;
    }
  }
}

namespace {

// The command line, the kit's log (test play only), text encoding and the
// message language from the system locale.
void ReadCommandLineAndLanguage(const std::vector<std::string>& gameArguments) {
  ParseCommandLine(gameArguments);
  EnableKitLog(TestPlayMode == 1);
  SetKitTextEncoding(65001);
  MessageLanguage = 1;
  if (GetSystemLanguageName() == "Japanese") MessageLanguage = 0;
}

// The game folder is the folder the program was started in; false when it
// cannot be found out.
bool SettleGameFolder() {
  ExeFolder = CurrentFolder();
  if (ExeFolder.empty()) {
    std::fprintf(stderr, "vesk-game: cannot determine the current folder\n");
    return false;
  }
  BasePath = ExeFolder + DataFolder;
  // From here on every file the game reads or writes, its logs included, is
  // found through the game folder (and, when it cannot be written, its
  // fallback).
  SetGameFolder(ExeFolder);
  // The previous run's error log goes before anything is read, so that the
  // reports of this start-up stay in it.
  DeleteErrorLog();
  // Like every game file, the switch file is found whatever the letter case.
  struct stat status;
  if (TestPlayMode == 1 && StatGameFolderEntry(ExeFolder + "Game_PosErrorStop.txt", &status)) TestPlayDebugFlags |= 1;
  return true;
}

// The basic data (a failed read leaves the defaults in place) and what the
// start takes from it at once.
void ReadBasicData() {
  LoadGameInfo(ExeFolder + DataFolder + BASIC_DATA_FILE_NAME, true);
  // Games of behaviour version 210 and older were made with the older volume curve.
  UseOldVolumeCurve(static_cast<int16_t>(GameInfo.BehaviourVersion()) <= 210 ? 1 : 0);
  SetRunWhileInactive(1);
  MidiAvailable = 1;
  for (int i : {GIB_Raised15, GIB_Raised16})
    if (GameInfo.bytes[i] < 4) GameInfo.bytes[i] = 4;
  Log("ゲーム基本情報ファイル読み込み完了\n");
}

// Screen size, scale, chip size and frames per tick from the basic data.
void ChooseScreenMode(int desktopDepth) {
  const Data_GameInfo& basic = GameInfo;
  const int colourDepth = desktopDepth == 16 ? 16 : 32;
  const int chip = basic.ChipSize();
  ChipSize = (chip == 48 || chip == 40 || chip == 32 || chip == 16) ? chip : 32;
  const int screenWidth = basic.ScreenWidth();
  const int screenHeight = basic.ScreenHeight();
  WindowScale = basic.Byte(GIB_WindowScale);
  if (basic.Byte(GIB_CustomScreenSize) == 1 && screenWidth == 320 && screenHeight == 240) WindowScale = 2;
  if (WindowScale < 1) WindowScale = 1;
  ScreenPixelWidth = screenWidth * WindowScale;
  ScreenPixelHeight = screenHeight * WindowScale;
  SetScreenFormat(ScreenPixelWidth, ScreenPixelHeight, colourDepth, 60);
  AllowWindowResize(1, 1);
  if (basic.Byte(GIB_ImageSmoothing) == 1)
    SetFullScreenScaling(0, 0);
  else
    SetFullScreenScaling(1, 0);
  const int frameRate = basic.Byte(GIB_FrameRate);
  FramesPerTick = 60 / (frameRate < 1 ? 1 : frameRate);
  if (FramesPerTick < 1) FramesPerTick = 1;
  GameScreen.Initialize();
}

// "Game.ini", the display and the window mode, with the messages about a
// 24-bit desktop and a start that did not finish last time. `startLock` is
// held from here until the start has succeeded.
void ApplySettingsFile(int desktopDepth, FolderHold* startLock) {
  Game_IniSettings& ini = GameIniSettings;
  // A copy of the game that is starting in this folder right now has set the
  // start flag itself and holds the folder's lock: only a flag that no
  // starting copy holds tells of a start that failed.
  const bool anotherStarting = TryLockGameFolder(startLock) == FolderHold::Outcome::HeldElsewhere;
  int startFlag = 0;
  ReadGameIni(&startFlag, nullptr, nullptr, nullptr, nullptr);
  g_settingsNotYetRead = false;
  if (anotherStarting) startFlag = 0;

  if (desktopDepth == 24 && ini.WindowModeFlag == 1) {
    ini.WindowModeFlag = 0;
    const std::string caption = TranslateText("画面モード調整");
    ShowKitMessageBox(
        TranslateText("24ビットカラーの画面モードでは、\r\nウィンドウモードでの起動ができません。\r\n強制的に全画面で起動します。"),
        caption.c_str(), KIT_MB_OK);
  }

  CountDisplays();
  if (ini.Display_Number >= 1) {
    SelectDisplay(ini.Display_Number - 1);
  } else {
    SelectDisplay(-1);
    GetDisplayRect(GetDisplayUnderMouse(), &StartMonitorRect);
  }
  ChangeWindowMode(ini.WindowModeFlag == 1);
  if (ini.Old_DirectX_Use == 1) SelectDirect3DVersion(1);

  if (startFlag == 1) {
    ini.WindowModeFlag = 1;
    ChangeWindowMode(1);
    const std::string caption = TranslateText("起動中です、初期化処理を行っています");
    // Only the "Game.ini" way is named: the editor's separate Config program,
    // the other way offered on Windows, does not exist here.
    ShowKitMessageBox(
        TranslateText("前回の起動失敗を検知しました。\r\nこのあと起動に失敗した場合は、【ゲームを閉じた後】、\r\n"
                      "ゲームフォルダの「Game.ini」を開き「SoftModeFlag」の行を「SoftModeFlag=1」に書き替えてください。"),
        caption.c_str(), KIT_MB_OK);
  }

  // Outside software mode the start flag is set now, so that a start that
  // dies while the platform starts is noticed next time. Every write made
  // while starting keeps the player's frame-rate mode: a start or a run that
  // dies half way must not leave it at 0.
  if (ini.SoftModeFlag == 1) {
    SetHardwareRendering(0);
    AllowDirect3D11(0);
  } else {
    WriteGameIni(1, ini.FrameSkip);
  }
}

// The window and the platform; false (reported) when the platform cannot start.
bool StartPlatform() {
  SetWindowStyleKind(7);
  UpdateWindowTitle(-1);
  SetWindowScale(1.0, -1.0);
  if (InitKit() == -1) {
    const std::string caption = TranslateText("エラー");
    ShowKitMessageBox(
        TranslateText("起動に失敗しました。\r\nゲームの画面を開けませんでした。\r\n\r\n"
                      "※デスクトップの中で起動しているか（DISPLAY または WAYLAND_DISPLAY が\r\n"
                      "　設定されているか）を確認してください。画面なしで動かすには VESK_HEADLESS=1 を使います。"),
        caption.c_str(), KIT_MB_OK);
    WriteGameIni(0, GameIniSettings.FrameSkip);
    return false;
  }
  UpdateWindowTitle(0);
  DrawLoadingScreen(LOADING_SCREEN_LOAD);
  for (int step = -100; step <= 0; step += 10) {
    DrawLoadingScreen(step);
    WaitMs(16);
  }
  return true;
}

// The debug window on "Use_Debug_Window" (windowed mode only).
void OpenDebugWindowWhenAsked(const std::vector<std::string>& gameArguments) {
  if (ReadGameOptions(gameArguments).debugWindow && GameIniSettings.WindowModeFlag != 0) OpenDebugWindow();
}

// The MIDI library when the game uses MIDI. Its soundfont is read when the
// first song plays, and a missing one is a notice then, not a stop here.
void LoadMidiWhenUsed() {
  if (GameInfo.Byte(GIB_UseMidi) != 1) return;
  MidiLibrary::Load();
  MidiLibrary::OpenDevice(GameInfo.Byte(GIB_MidiDevice) == 0 ? -1 : -1100);
}

}  // namespace

int RunGame(const std::vector<std::string>& gameArguments) {
  LoaderReports loaderReports;
  g_settingsNotYetRead = true;
  InstallGameHooks();
  ReadCommandLineAndLanguage(gameArguments);
  const int desktopDepth = GetDesktopColourDepth();
  // The log opens where the game folder's files are written.
  if (!SettleGameFolder()) return -1;
  Log("Main 初期化開始\n");
  SetInputBackend(1);
  SetWindowIconId(100);
  SetHardwareRendering(1);

  if (!FindGameData()) return -1;
  ReadBasicData();
  ChooseScreenMode(desktopDepth);
  FolderHold startLock;
  ApplySettingsFile(desktopDepth, &startLock);
  if (!StartPlatform()) return -1;

  RegisterGameFonts();
  PreloadArchives();
  // (The error log of the previous run was deleted before the first read.)
  DrawLoadingScreen(7);
  UpdateWindowTitle(1);
  OpenDebugWindowWhenAsked(gameArguments);
  LoadMidiWhenUsed();
  WriteGameIni(0, GameIniSettings.FrameSkip);  // the start has succeeded
  startLock.Release();
  StartClipboardText = GetClipboardText();

  DrawLoadingScreen(12);
  LoadDatabases(false);
  BuildDatabaseNameIndex();
  // (The graphics-restore callback is registered here once the renderer can
  // lose its device.)
  Game_Scene scene;
  DrawLoadingScreen(17);
  Log("タイトル処理開始\n");

  // From here on reports are shown over the game. A title point that cannot
  // read the common events ends the run as a failed start.
  SetLoaderReportPhase(false);
  const bool ended = RunMainLoop(scene);
  FlushPendingSaveFiles();
  return ended ? 0 : -1;
}

namespace {

void SayOutOfMemory() {
  const std::string text = TranslateText("メモリが不足したため、ゲームを終了します。");
  const std::string caption = TranslateText("エラー");
  ShowKitMessageBox(text.c_str(), caption.c_str(), KIT_MB_OK);
}

}  // namespace

void ResetStartUpState() { g_settingsNotYetRead = false; }

void UnregisterGameFonts() {
  for (const std::string& path : PrivateFontFiles) {
    RemovePrivateFontFile(path.c_str());
    if (path.rfind(kDescriptorFolder, 0) == 0) ::close(std::atoi(path.c_str() + sizeof kDescriptorFolder - 1));
  }
  PrivateFontFiles.clear();
}

bool StartUpSettingsNotYetRead() { return g_settingsNotYetRead; }

int RunProgram(const std::vector<std::string>& gameArguments) {
  ProgramEndRequest end;
  try {
    end.code = RunGame(gameArguments) == 0 ? 0 : 1;
  } catch (const ProgramEndRequest& request) {
    end = request;
  } catch (const std::bad_alloc&) {
    // Memory ran out outside a command (a command reports it and the game
    // goes on): the run ends as a closed window does, its pending saves
    // written, instead of aborting.
    SayOutOfMemory();
    end.code = 1;
  }
  // Reports met on the way out are written down, never waited for.
  GameSystem.gameState = -1;
  // Returns only when a stop ended the run instead, or the start failed.
  if (end.relaunch) return RelaunchGame();
  return RunExitRoutine(end.code);
}

int RunExitRoutine(int code) {
  // A run may end from inside a frame: changes made to save files in that
  // frame are written first.
  FlushPendingSaveFiles();
  CloseDebugWindow();
  StopDownload();
  for (const std::string& path : PreloadedArchives) ReleasePreloadedArchive(path.c_str());
  PreloadedArchives.clear();
  DeleteMaskLayer();
  DeleteAllImages(0);
  DeleteAllSoftImages();
  DeleteAllFonts();
  DeleteAllSounds(0);
  if (MidiAvailable == 1) MidiLibrary::ClearList();
  // A start that failed before the settings were read leaves "Game.ini" as
  // the player had it. The frame-rate mode in force is the FrameSkip setting
  // (SetFrameRateMode keeps the two equal); before a title point applied it,
  // that setting still holds the player's own value, which a failed start
  // must not turn into 0.
  if (!ExeFolder.empty() && !g_settingsNotYetRead) WriteGameIni(0, GameIniSettings.FrameSkip);
  g_settingsNotYetRead = false;
  WaitMs(100);
  if (!ExeFolder.empty() && chdir(ExeFolder.c_str()) != 0) {
    // The folder may have gone; nothing below depends on it.
  }
  UnregisterGameFonts();
  std::string why;
  if (!WriteRequestedScreenshot(&why)) {
    std::fprintf(stderr, "vesk-game: %s\n", why.c_str());
    if (code == 0) code = 1;
  }
  if (!WriteRequestedReplayRecord(&why)) {
    std::fprintf(stderr, "vesk-game: %s\n", why.c_str());
    if (code == 0) code = 1;
  }
  if (!WriteRequestedVariableDump(&why)) {
    std::fprintf(stderr, "vesk-game: %s\n", why.c_str());
    if (code == 0) code = 1;
  }
  if (!FinishKitAudioCapture(&why)) {
    std::fprintf(stderr, "vesk-game: VESK_AUDIO_WAV: %s\n", why.c_str());
    if (code == 0) code = 1;
  }
  ReleaseGameState();
  ShutDownArchivePathLayer();
  ShutDownKit();
  return code;
}
