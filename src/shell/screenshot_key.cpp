#include "shell/screenshot_key.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "gamedata/basic_data.h"
#include "gamedata/game_folder_access.h"
#include "gamedata/game_folder_fallback.h"
#include "gamedata/startup_values.h"
#include "messages/messages.h"
#include "platform/kit.h"
#include "platform/kit_clock.h"
#include "platform/kit_font.h"
#include "platform/owned_image.h"
#include "platform/user_dirs.h"
#include "platform/utf8.h"
#include "shell/overlay_text.h"
#include "shell/system_keys.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_input.h"
#include "shellstate/game_system.h"

namespace {

// The platform key code of Esc.
constexpr int kEscKey = 1;
// Longest folder name made from a game title, in bytes.
constexpr size_t kMaxFolderNameBytes = 120;

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Saves the whole screen as it is now; false when the file could not be written.
bool SaveScreenTo(const std::string& path) {
  const OwnedImage image(CreateRenderTarget(ScreenPixelWidth, ScreenPixelHeight));
  if (!image) return false;
  {
    ScopedDrawState kept;
    SetDrawTarget(KIT_BACK_SCREEN);
    CaptureDrawTargetToImage(0, 0, ScreenPixelWidth, ScreenPixelHeight, image.get());
  }
  return SaveRenderTargetPng(image.get(), 0, 0, ScreenPixelWidth, ScreenPixelHeight, path.c_str(), 6) == 0;
}

// The shot goes into the game folder; a game installed read-only sends it to
// the player's pictures folder (where a player looks for pictures, rather
// than the hidden folder that takes its saves). Returns the path written,
// empty on failure.
std::string SaveShot(const std::string& fileName) {
  const std::string here = UnusedScreenshotPath(ExeFolder.empty() ? "./" : ExeFolder, fileName);
  // Inside the game folder: through its confinement, as every game file.
  const AtomicFill fill = [](int fd) { return SaveScreenTo(PathOfDescriptor(fd)); };
  if (GameFolderIsWritable() && WriteGameFolderFileWith(here, fill) == AtomicWriteResult::Written) return here;
  const std::string folder = FallbackScreenshotFolder();
  if (folder.empty()) return {};
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const std::string there = UnusedScreenshotPath(folder + "/", fileName);
  return SaveScreenTo(there) ? there : std::string();
}

void DrawNotice(const std::string& shown) {
  const int font = CreateFontObject(TranslateText("Meiryo"), 12, -1, KIT_FONT_ANTIALIAS, KIT_CHARSET_DEFAULT, -1, 0, -1);
  const std::string done = TranslateText("スクリーンショットを撮影しました");
  const int doneWidth = MeasureTextWithFont(done.c_str(), static_cast<int>(done.size()), font, 0);
  const int nameWidth = MeasureTextWithFont(shown.c_str(), static_cast<int>(shown.size()), font, 0);
  const int s = std::max(1, WindowScale);
  const int h = ScreenPixelHeight / s, w = ScreenPixelWidth / s;
  SetDrawTarget(KIT_BACK_SCREEN);
  {
    ScopedDrawState kept;
    SetDrawBlend(1, 180);
    DrawRectangle(0, static_cast<int>(h * 0.4 * s), w * s, static_cast<int>(h * 0.6 * s), PackColor(0, 90, 0), 1);
  }
  int d = 0;
  if (ChipSize == 16 && s == 1) d = -10;
  if (ChipSize == 16 && s == 2) d = -20;
  const uint32_t white = PackColor(255, 255, 255);
  DrawTextWithFont(s * (w / 2) - doneWidth / 2, d - s * static_cast<int>(h / -2.1), done.c_str(), white, font, 0, 0);
  DrawTextWithFont(s * (w / 2) - nameWidth / 2, d - s * static_cast<int>(h / -1.9), shown.c_str(), white, font, 0, 0);
  DeleteFontObject(font);
  PresentFrame();
}

// Until the player answers. F11 and F12 act at once (without another shot).
void WaitAfterNotice() {
  if (PumpWindowMessages() != 0 || PumpWindowMessages() != 0) return;
  Game_Input& in = GameInput;
  for (;;) {
    WaitMs(16);
    if (PumpWindowMessages() != 0) {
      GameSystem.frame.StopAllCommands();
      GameSystem.gameState = -1;
      return;
    }
    in.Sample();
    if (in.functionHeld[11] || in.functionHeld[12]) {
      HandleSystemKeys(ScreenshotStep::Skip);
      return;
    }
    // Decide, Esc itself (not every cancel key) or a click ends the notice.
    const bool escPressed = in.keys[kEscKey] && !in.previousKeys[kEscKey];
    if (in.decidePressed || escPressed || in.mouseLeftPressed || in.mouseRightPressed) {
      GameSystem.debugInfoMode = TestPlayMode == 1 ? -11 : -10;
      return;
    }
  }
}

}  // namespace

bool ScreenshotKeyWanted() {
  return IsWindowActive() && GameIniSettings.ScreenShotFlag != 0 && GameInfo.Byte(GIB_KeyScreenshot) != 0 &&
         GameInput.printScreenHeld != 0;
}

std::string ScreenshotFileName(const std::tm& t) {
  char name[96];
  std::snprintf(name, sizeof name, "ScreenShot_%d_%02d%02d_%02d_%02d_%02d.png", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return name;
}

std::string UnusedScreenshotPath(const std::string& folder, const std::string& fileName) {
  std::string path = folder + fileName;
  const std::string stem = fileName.size() > 4 ? fileName.substr(0, fileName.size() - 4) : fileName;
  for (int n = 2; Exists(path); ++n) path = folder + stem + "_" + std::to_string(n) + ".png";
  return path;
}

std::string SafeFolderName(const std::string& title) {
  std::string name;
  for (unsigned char c : title) {
    const bool refused = c < 0x20 || c == 0x7F || std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) !=
                                                      std::string_view::npos;
    name.push_back(refused ? '_' : static_cast<char>(c));
  }
  if (name.size() > kMaxFolderNameBytes) name.resize(Utf8PrefixLength(name, kMaxFolderNameBytes));
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  while (!name.empty() && (name.front() == ' ' || name.front() == '.')) name.erase(0, 1);
  return name.empty() ? "vesk-game" : name;
}

std::string FallbackScreenshotFolder() {
  const std::string pictures = PlayerPicturesFolder();
  if (pictures.empty()) return {};
  return pictures + "/" + SafeFolderName(GameInfo.String(GISTR_Title));
}

void TakeScreenshotFromKey() {
  SetWindowTitle(TranslateText("スクリーンショット撮影中です、しばらくお待ち下さい"));
  // The run's wall clock: an unattended run that fixes it (VESK_CLOCK) names its shots the same each time.
  const std::time_t now = static_cast<std::time_t>(GetWallClockSeconds());
  std::tm local{};
  localtime_r(&now, &local);
  const std::string fileName = ScreenshotFileName(local);
  const std::string path = SaveShot(fileName);
  if (path.empty()) {
    std::fprintf(stderr, "vesk-game: the screenshot %s could not be written\n", fileName.c_str());
    GameSystem.debugInfoMode = TestPlayMode == 1 ? -11 : -10;
    return;
  }
  const bool inGameFolder = path.rfind(ExeFolder.empty() ? "./" : ExeFolder, 0) == 0;
  DrawNotice(inGameFolder ? path.substr(path.find_last_of('/') + 1) : path);
  WaitAfterNotice();
}
