// The keys the runtime answers itself, once per frame after the frame routine.
// Several of them can be forbidden by the game (setting bytes 22 to 27 of the
// basic data) or by the player ("Game.ini").
//
// A maximised borderless window stands for full screen in the game's terms;
// here the kit's desktop full screen plays that part, while the settings file
// keeps saying "windowed" as it always did for that state.
#include "shell/system_keys.h"
#include "shell/system_keys_for_tests.h"

#include <algorithm>
#include <string>

#include "gamedata/basic_data.h"
#include "gamedata/startup_values.h"
#include "gamedata/text_helpers.h"
#include "mapworld/game_map.h"
#include "messages/messages.h"
#include "platform/kit.h"
#include "platform/kit_window.h"
#include "platform/kit_font.h"
#include "presentation/font_table.h"
#include "presentation/game_screen.h"
#include "presentation/graphic_cache.h"
#include "presentation/picture_list.h"
#include "shell/game_scene.h"
#include "shell/graphics_restore.h"
#include "shell/picture_list_overlay.h"
#include "shell/debug_window.h"
#include "shell/screenshot_key.h"
#include "shell/variable_viewer.h"
#include "shellstate/game_download.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_input.h"
#include "shellstate/game_system.h"

namespace {

bool g_windowsKeyPressed = false;

bool GameAllows(int settingByte) { return GameInfo.Byte(settingByte) != 0; }
bool Pressed(int functionKey) { return GameInput.functionPressed[functionKey] != 0; }
bool InTestPlay() { return TestPlayMode == 1; }

void ShowCursorBySetting() { ShowMouseCursor(LiveInputSettings().mousePointerShown); }

// The scale is set twice: the first value makes the kit apply the second even
// when it equals the scale in force.
void ApplyWindowScale(double scale) {
  SetWindowStyleKind(7);
  SetWindowScale(scale + 0.001, -1.0);
  SetWindowScale(scale, -1.0);
  SetWindowIconId(100);
}

// A window grown at its place may reach past the display's edge, or be left
// above it by the desktop, hiding the title bar (the only handle to move it)
// or a part of the picture: it is moved, as little as it takes, back inside
// the usable area; a window larger than that area keeps its top-left corner
// on it.
void KeepWindowOnDisplay(double scale) {
  KitRect area{0, 0, 0, 0};
  if (!GetWindowDisplayUsableRect(&area)) return;
  const int w = static_cast<int>(scale * ScreenPixelWidth + 0.5);
  const int h = static_cast<int>(scale * ScreenPixelHeight + 0.5);
  int x = 0, y = 0;
  GetMainWindowPos(&x, &y);
  const int placedX = std::max(area.left, std::min(x, area.right - w));
  const int placedY = std::max(area.top, std::min(y, area.bottom - h));
  if (placedX != x || placedY != y) MoveMainWindow(placedX, placedY);
}

// A window the desktop maximised keeps its size until it is restored.
void RestoreWindow(double scale) {
  MainWindowMaximised = 0;
  ChangeWindowMode(1);
  RestoreMainWindow();
  ApplyWindowScale(scale);
  KeepWindowOnDisplay(scale);
}

void MaximiseWindow() {
  SetWindowStyleKind(2);
  MainWindowMaximised = 1;
  ChangeWindowMode(0);
}

// Whether the window at `scale` fits into the usable area of its display.
bool WindowFits(double scale) {
  KitRect area;
  if (!GetWindowDisplayUsableRect(&area)) return true;
  return scale * ScreenPixelWidth <= area.right - area.left && scale * ScreenPixelHeight <= area.bottom - area.top;
}

// F4: scale 1, 2, 3, ... while the window fits, then maximised, then scale 1.
void StepWindowSize() {
  const bool windowed = GameIniSettings.WindowModeFlag == 1;
  if (!windowed) {
    SetWindowScale(1.0, -1.0);
    KeepWindowOnDisplay(1.0);
  } else if (MainWindowMaximised == 1) {
    RestoreWindow(1.0);
  } else {
    const int scale = static_cast<int>(GetWindowScale() + 0.01);
    if (WindowFits(scale + 1.01)) RestoreWindow(scale + 1.0);
    else MaximiseWindow();
  }
  if (windowed) ShowCursorBySetting();
  GameSystem.cursor.Confine(-1);
}

}  // namespace

void MainWindowHook(bool maximised) { MainWindowMaximised = maximised ? 1 : 0; }

namespace {

// F8: 0 and 1 alternate; a negative mode (a one-shot request) climbs back to 0.
void StepInformationMode() {
  int& mode = GameSystem.debugInfoMode;
  mode = (mode + 1) % 2;
}

void SwitchFullScreen() {
  if (GameIniSettings.WindowModeFlag <= 0) {
    ChangeWindowMode(1);
    SetDrawTarget(KIT_BACK_SCREEN);
    RebuildScreenResources();
    ShowCursorBySetting();
    MainWindowMaximised = 0;
    ApplyWindowScale(1.0);
  } else if (MainWindowMaximised == 1) {
    // Full screen leaves the window's scale as it was: F11 gives it back.
    RestoreWindow(std::max(1.0, static_cast<double>(static_cast<int>(GetWindowScale() + 0.01))));
  } else {
    MaximiseWindow();
  }
  GameIniSettings.WindowModeFlag = 1;
}

// Test play, F11 alone: the edited data files are read again.
void ReloadTestPlayData() {
  {
    ScopedDrawState kept;
    SetDrawTarget(KIT_BACK_SCREEN);
    SetDrawBlend(1, 180);
    DrawRectangle(0, 0, ScreenPixelWidth, ScreenPixelHeight, PackColor(0, 0, 0), 1);
    // The notice's text draws unblended, whatever blend the caller had.
    SetDrawBlend(0, 255);
    SetDefaultFontSize(10);
    const uint32_t colour = PackColor(200, 200, 255);
    const struct {
      int y;
      const char* text;
    } lines[] = {
        {150, "【注意】テストプレイ時はShiftを押しながらF11で全画面化になります（【非テストプレイ時】ならF11だけで全画面化です！）"},
        {168, "・マップファイル"},
        {186, "・タイルセット設定"},
        {204, "・ユーザデータベース・システムデータベース"},
        {222, "・コモンイベント"},
        {249, "以上のファイルを最新版に更新しています。"},
        {294, "※可変データベースは更新されませんのでご注意下さい。"},
    };
    for (const auto& line : lines) DrawTextDefaultFont(50, line.y, TranslateText(line.text), colour);
    PresentFrame();
  }
  ReloadCommonEvents();
  GameSystem.resetInProgress = true;
  GameSystem.screenClearRequest = 1;
  if (GameScreen.baseFontSize > 0) SetDefaultFontSize(GameScreen.baseFontSize);
}

// F12: back to the title, with every graphic and font made anew.
void ResetToTitle() {
  ResetHistory = 1;
  const int scale = std::max(1, WindowScale);
  SetDrawTarget(KIT_BACK_SCREEN);
  SetDrawBlend(0, 255);
  DrawRectangle(0, 0, ScreenPixelWidth / scale * scale, ScreenPixelHeight / scale * scale, PackColor(0, 0, 0), 1);
  PresentFrame();
  StopDownload();
  ClearGraphicCache();
  GameFontTable.ClearHandles();
  GamePictureList.Reset(true);
  LoadIconGraphics();
  GameSystem.gameState = 0;
  GameSystem.resetInProgress = true;
}

// After the Windows key took the focus from a full-screen game, the screen
// comes back when the window is active again.
void RecoverAfterWindowsKey() {
  if (g_windowsKeyPressed && IsWindowActive() && GameIniSettings.WindowModeFlag == 0) {
    SetWindowScale(1.0, -1.0);
    RebuildScreenResources();
    ShowCursorBySetting();
    g_windowsKeyPressed = false;
  }
  if (GameInput.windowsKeyPressed) g_windowsKeyPressed = true;
}

void HandleFullScreenAndReload() {
  const bool shift = GameInput.shiftHeld != 0;
  if (!Pressed(11)) return;
  if (InTestPlay() ? shift : GameAllows(GIB_KeyFullScreen)) SwitchFullScreen();
  if (InTestPlay() && !shift) ReloadTestPlayData();
}

// The text of a shown string picture, found from the end of the list.
bool LastShownPictureText(std::string* text) {
  auto& pictures = GamePictureList.pictures;
  for (auto it = pictures.rbegin(); it != pictures.rend(); ++it) {
    const Game_Picture& p = *it;
    if (p.stringPicture && !p.erased && !p.hidden && !p.text.sourceText.empty()) {
      *text = StripTextTokens(p.text.sourceText);
      return true;
    }
  }
  return false;
}

}  // namespace

void CopySelectedTextToClipboard() {
  if (GameIniSettings.SelectedText_to_ClipBoard_F2 < 1 || GameIniSettings.ClipBoard_Use < 1) return;
  const int choice = GameSystem.choice.selected;
  std::string text;
  if (choice >= 0 && choice <= 9)
    text = StripTextTokens(GameSystem.choice.texts[static_cast<size_t>(choice)]);
  else if (!LastShownPictureText(&text))
    return;
  SetClipboardText(text);
}

void HandleSystemKeys(ScreenshotStep screenshot) {
  if (Pressed(2) && GameIniSettings.SelectedText_to_ClipBoard_F2 == 1) CopySelectedTextToClipboard();
  if (Pressed(3) && InTestPlay()) {
    if (DebugWindowIsOpen())
      CloseDebugWindow();
    else
      OpenDebugWindow();
  }
  if (Pressed(4) && GameAllows(GIB_KeyWindowSize)) StepWindowSize();
  if (Pressed(5) && GameAllows(GIB_KeyFrameRate)) SetFrameRateMode((FrameRateMode + 1) % 3);
  if (Pressed(8) && GameAllows(GIB_KeyTitleInfo)) StepInformationMode();
  if (Pressed(7) && InTestPlay()) ShowPictureListOverlay();
  if (Pressed(9) && GameSystem.cursor.confinementAllowed) {
    GameSystem.cursor.Confine(1 - GameSystem.cursor.confinementOn);
    GameSystem.debugInfoMode = -10;
  }
  if (Pressed(9) && InTestPlay()) ShowVariableViewer(true);
  HandleFullScreenAndReload();
  if (Pressed(12) && GameIniSettings.F12_Reset != 0 && GameAllows(GIB_KeyReset)) ResetToTitle();
  RecoverAfterWindowsKey();
  if (screenshot == ScreenshotStep::Take && ScreenshotKeyWanted()) TakeScreenshotFromKey();
}

void ResetSystemKeysState() { g_windowsKeyPressed = false; }

bool WindowsKeyRecoveryPending() { return g_windowsKeyPressed; }
