// Start-up and exit. Steps that need a later subsystem say so where they belong.
#include "shell/startup.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "gamedata/archive/archive_keyfile.h"
#include "gamedata/archive/archive_paths.h"
#include "gamedata/archive/archive_stream_table.h"
#include "gamedata/basic_data.h"
#include "gamedata/database.h"
#include "gamedata/file_helpers.h"
#include "gamedata/game_files.h"
#include "messages/messages.h"
#include "presentation/game_screen.h"
#include "savedata/pending_saves.h"
#include "shell/error_overlay.h"
#include "shell/game_ini.h"
#include "shell/data_probe.h"
#include "shell/game_system.h"
#include "shell/loading_screen.h"
#include "shell/test_interface.h"
#include "sound/game_sound.h"

std::string CommandLineText;
int TestPlayMode = 0;
std::string DataFolder = "Data/";
std::string ExeFolder;
std::string BasePath;
std::string ArchiveExtension = ".vesk";
int TestPlayDebugFlags = 0;
int ChipSize = 32;
int WindowScale = 1;
int ScreenPixelWidth = 640;
int ScreenPixelHeight = 480;
int FramesPerTick = 1;
int MidiAvailable = 0;
int MainWindowMaximised = 0;
KitRect StartMonitorRect;
std::string StartClipboardText;
std::vector<std::string> PreloadedArchives;
std::vector<std::string> PrivateFontFiles;
int ResetHistory = 0;

void ResetStartupGlobals() {
  CommandLineText.clear();
  TestPlayMode = 0;
  DataFolder = "Data/";
  ExeFolder.clear();
  BasePath.clear();
  ArchiveExtension = ".vesk";
  TestPlayDebugFlags = 0;
  ChipSize = 32;
  WindowScale = 1;
  ScreenPixelWidth = 640;
  ScreenPixelHeight = 480;
  FramesPerTick = 1;
  MidiAvailable = 0;
  MainWindowMaximised = 0;
  StartMonitorRect = KitRect{};
  StartClipboardText.clear();
  PreloadedArchives.clear();
  PrivateFontFiles.clear();
  ResetHistory = 0;
}

namespace {

std::string CurrentFolder() {
  std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  if (!cwd) return {};
  std::string folder = cwd.get();
  for (char& c : folder)
    if (c == '\\') c = '/';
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

// Steps 10-12: archive lookup on, a pending download moved into place, the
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
  // The platform's image loaders read game files like everything else: from
  // the archives first, then from loose files.
  SetImageFileReader([](const std::string& path, std::vector<uint8_t>* bytes) {
    return ReadWholeGameFile(path, *bytes);
  });
  return true;
}

// Step 25: the font files of the game folder and then of the data folder,
// for this process only.
void RegisterGameFonts() {
  PrivateFontFiles.clear();
  for (const std::string& folder : {ExeFolder, ResolveGamePath(BasePath)})
    for (std::string& path : AddPrivateFontFolder(folder)) PrivateFontFiles.push_back(std::move(path));
}

// Step 26: archives small enough are read into memory while memory allows.
void PreloadArchives() {
  PreloadedArchives.clear();
  const uint64_t budget = ComputePreloadBudget(GetAvailablePhysicalMemory());
  PreloadedArchives = PreloadGameArchives(ExeFolder, DataFolder, budget, [] { PumpWindowMessages(); });
}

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
        GameSystem.resetInProgress = 1;
        break;
      }
      if (GameSystem.gameState == -1) return true;
    }
  }
}

int RunGame(const std::string& commandLine) {
  LoaderReports loaderReports;
  // Steps 1-2: the command line.
  ParseCommandLine(commandLine);

  // Step 3: the kit's log only in test play; every narrow string is UTF-8.
  EnableKitLog(TestPlayMode == 1);
  SetKitTextEncoding(65001);

  // Step 4: message language from the system locale.
  MessageLanguage = 1;
  if (GetSystemLanguageName() == "Japanese") MessageLanguage = 0;

  // Step 5.
  const int desktopDepth = GetDesktopColourDepth();

  Log("Main 初期化開始\n");

  // Step 7: platform settings before it starts.
  SetInputBackend(1);
  SetWindowIconId(100);
  SetHardwareRendering(1);

  // Step 8: the game folder is the folder the program was started in.
  ExeFolder = CurrentFolder();
  if (ExeFolder.empty()) {
    std::fprintf(stderr, "vesk-game: cannot determine the current folder\n");
    return -1;
  }
  BasePath = ExeFolder + DataFolder;
  // The previous run's error log goes before anything is read, so that the
  // reports of this start-up stay in it.
  DeleteErrorLog();

  // Step 9.
  if (TestPlayMode == 1 && access((ExeFolder + "Game_PosErrorStop.txt").c_str(), F_OK) == 0) TestPlayDebugFlags |= 1;

  // Steps 10-12: the game data, loose or in archives.
  if (!FindGameData()) return -1;

  // Step 13: the basic data. A failed read leaves the defaults in place.
  LoadGameInfo(ExeFolder + DataFolder + "BasicData/Game.dat", true);
  const Data_GameInfo& basic = GameInfo;

  // Step 14. (The older volume curve of behaviour versions 210 and below is
  // chosen here once the sound manager offers it.)
  SetRunWhileInactive(1);
  MidiAvailable = 1;
  for (int i : {GIB_Raised15, GIB_Raised16})
    if (GameInfo.bytes[i] < 4) GameInfo.bytes[i] = 4;
  Log("ゲーム基本情報ファイル読み込み完了\n");

  // Step 15: screen mode.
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

  // Step 16: "Game.ini".
  Game_IniSettings& ini = GameIniSettings;
  int startFlag = 0;
  ReadGameIni(&startFlag, nullptr, nullptr, nullptr, nullptr);

  // Step 17.
  if (desktopDepth == 24 && ini.WindowModeFlag == 1) {
    ini.WindowModeFlag = 0;
    const std::string caption = TranslateText("画面モード調整");
    ShowKitMessageBox(
        TranslateText("24ビットカラーの画面モードでは、\r\nウィンドウモードでの起動ができません。\r\n強制的に全画面で起動します。"),
        caption.c_str(), KIT_MB_OK);
  }

  // Step 18: display.
  CountDisplays();
  if (ini.Display_Number >= 1) {
    SelectDisplay(ini.Display_Number - 1);
  } else {
    SelectDisplay(-1);
    GetDisplayRect(GetDisplayUnderMouse(), &StartMonitorRect);
  }

  // Step 19.
  ChangeWindowMode(ini.WindowModeFlag == 1);
  if (ini.Old_DirectX_Use == 1) SelectDirect3DVersion(1);

  // Step 20: the previous start did not finish.
  if (startFlag == 1) {
    ini.WindowModeFlag = 1;
    ChangeWindowMode(1);
    const std::string caption = TranslateText("起動中です、初期化処理を行っています");
    ShowKitMessageBox(
        TranslateText("前回の起動失敗を検知しました。\r\nこのあと起動に失敗した場合は、【ゲームを閉じた後】、以下のどちらかをお試しください。\r\n\r\n-「Config」を起動し「グラフィック表示モード」を「ソフトウェアモード」にする。\r\n\r\n- または「Game.ini」を開き「SoftModeFlag」の行を「SoftModeFlag=1」に書き替える。"),
        caption.c_str(), KIT_MB_OK);
  }

  // Step 21. Outside software mode the start flag is set now, so that a start
  // that dies while the platform starts is noticed next time.
  if (ini.SoftModeFlag == 1) {
    SetHardwareRendering(0);
    AllowDirect3D11(0);
  } else {
    WriteGameIni(1, 0);
  }

  // Step 22. (The starting form of the window title is set here once the
  // window title exists.)
  SetWindowStyleKind(7);
  SetWindowScale(1.0, -1.0);

  // Step 23: start the platform.
  if (InitKit() == -1) {
    const std::string caption = TranslateText("エラー");
    ShowKitMessageBox(
        TranslateText("起動に失敗しました。\r\nすでにGame.exeが実行されている可能性があります。\r\n\r\n※タスクバー上にもGameを確認できない場合は、\r\n　Ctrl+Alt+Delの「タスクマネージャ」からGameプロセスを切ってください。"),
        caption.c_str(), KIT_MB_OK);
    WriteGameIni(0, 0);
    return -1;
  }

  // Step 24: the loading screen fades in.
  DrawLoadingScreen(LOADING_SCREEN_LOAD);
  for (int step = -100; step <= 0; step += 10) {
    DrawLoadingScreen(step);
    WaitMs(16);
  }

  // Steps 25-26.
  RegisterGameFonts();
  PreloadArchives();

  // Step 27. (The window hook comes with the window's maximise handling. The
  // error log of the previous run was deleted before the first read, above.)
  // ("Use_Debug_Window", step 28, opens the debug window once it exists.)
  DrawLoadingScreen(7);

  // Step 29: the MIDI library.
  if (basic.Byte(GIB_UseMidi) == 1) {
    if (MidiLibrary::Load() != 0) {
      const std::string caption = TranslateText("初期化失敗");
      ShowKitMessageBox(
          TranslateText("実行ファイルの場所に「 GuruGuruSMF4.dll 」が見つかりませんでした。\r\nMIDI再生なしで起動します。"),
          caption.c_str(), KIT_MB_OKCANCEL);
      MidiAvailable = 0;
    } else {
      MidiLibrary::OpenDevice(basic.Byte(GIB_MidiDevice) == 0 ? -1 : -1100);
    }
  }

  // Step 30: the start has succeeded.
  WriteGameIni(0, 0);

  // Step 31.
  StartClipboardText = GetClipboardText();

  // Step 32: the databases and their name index.
  DrawLoadingScreen(12);
  LoadDatabases(false);
  BuildDatabaseNameIndex();

  // Step 33. (The graphics-restore callback is registered here once the
  // renderer can lose its device.)
  Game_Scene scene;
  DrawLoadingScreen(17);
  Log("タイトル処理開始\n");

  // Step 34. From here on reports are shown over the game.
  SetLoaderReportPhase(false);
  // A title point that cannot read the common events ends the run as a
  // failed start.
  const bool ended = RunMainLoop(scene);
  FlushPendingSaveFiles();
  return ended ? 0 : -1;
}

int RunExitRoutine(int code) {
  // Closing the debug window and stopping a download come here with their
  // subsystems.
  for (const std::string& path : PreloadedArchives) ReleasePreloadedArchive(path.c_str());
  PreloadedArchives.clear();
  // The mask layer, images, fonts and sounds are released here, in this
  // order, with their subsystems.
  if (MidiAvailable == 1) MidiLibrary::ClearList();
  if (!ExeFolder.empty()) WriteGameIni(0, FrameRateMode);
  WaitMs(100);
  if (!ExeFolder.empty() && chdir(ExeFolder.c_str()) != 0) {
    // The folder may have gone; nothing below depends on it.
  }
  for (const std::string& path : PrivateFontFiles) RemovePrivateFontFile(path.c_str());
  PrivateFontFiles.clear();
  std::string why;
  if (!WriteRequestedScreenshot(&why)) {
    std::fprintf(stderr, "vesk-game: %s\n", why.c_str());
    if (code == 0) code = 1;
  }
  if (!WriteRequestedVariableDump(&why)) {
    std::fprintf(stderr, "vesk-game: %s\n", why.c_str());
    if (code == 0) code = 1;
  }
  ShutDownArchivePathLayer();
  ShutDownKit();
  return code;
}

void ExitGame(int code) {
  const int exitCode = RunExitRoutine(code);
  std::fflush(nullptr);
  std::exit(exitCode);
}
