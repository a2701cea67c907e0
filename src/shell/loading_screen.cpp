/*
 * Loads, draws and releases a background and a gauge image, all chosen by one step number and
 * sharing the handles in LoadingImages. A drawn step without loaded images still clears, fades and
 * presents a frame.
 */
#include "shell/loading_screen.h"

#include <algorithm>
#include <string>

#include "gamedata/basic_data.h"
#include "gamedata/text_helpers.h"
#include "messages/messages.h"
#include "platform/kit.h"
#include "platform/owned_image.h"
#include "shell/overlay_colours.h"
#include "shell/startup.h"

LoadingImageHandles LoadingImages;

namespace {

const uint32_t kBlack = PackColor(0, 0, 0);
constexpr int kMessageFontSize = 14;
constexpr int kMessageWaitMs = 1500;

// Loads one image of the data folder; on failure appends the message about it.
int LoadOne(const std::string& path, const std::string& name, int* w, int* h, std::string* message) {
  const int image = LoadImageFile(path.c_str());
  if (image <= 0) {
    // The name goes in after translation, so the text looked up is the same for every file.
    const std::string text = TranslateText("%s が見つかりません");
    *message += ReplaceAll(text, "%s", name) + "\r\n\r\n";
    // The width and height stay untouched on failure; callers go by the handle of -1.
    return -1;
  }
  GetImageSize(image, w, h);
  return image;
}

// Handles return to -1, so a second call deletes nothing. The background's size and the additive
// flag stay as they were.
void Release() {
  LoadingImageHandles& l = LoadingImages;
  if (l.background != -1) DeleteImage(l.background);
  if (l.gauge != -1) DeleteImage(l.gauge);
  l.background = -1;
  l.gauge = -1;
  l.gaugeWidth = 0;
  l.gaugeHeight = 0;
}

void Load() {
  LoadingImageHandles& l = LoadingImages;
  // Loading again without a release first would lose the handles.
  Release();
  std::string message;
  // An empty name means no image is wanted and gives no message.
  const std::string& background = GameInfo.String(GISTR_LoadingBackground);
  if (!background.empty())
    l.background = LoadOne(DataFolder + background, background, &l.backgroundWidth, &l.backgroundHeight, &message);
  const std::string& gauge = GameInfo.String(GISTR_LoadingGauge);
  if (!gauge.empty()) {
    std::string path = DataFolder + gauge;
    // The marker is cut from the path only; a message about a missing file still shows the name
    // with it.
    if (path.find("<LIGHT>") != std::string::npos) {
      l.additiveGauge = 1;
      path = ReplaceAll(path, "<LIGHT>", "");
    }
    l.gauge = LoadOne(path, gauge, &l.gaugeWidth, &l.gaugeHeight, &message);
  }
  if (message.empty()) return;

  // The missing names stay on the screen for a moment, one line each.
  SetDefaultFontSize(kMessageFontSize);
  int y = 120;
  size_t start = 0;
  // Each message ends in two line breaks, so a blank line follows every name: two missing files
  // are drawn at y 120 and 148.
  while (start < message.size()) {
    size_t end = message.find("\r\n", start);
    if (end == std::string::npos) end = message.size();
    DrawTextDefaultFont(10, y, message.substr(start, end - start).c_str(), kWhite);
    y += kMessageFontSize;
    start = end + 2;
  }
  PresentFrame();
  // Blocks the caller for 1.5 seconds, only when an image failed to load.
  WaitMs(kMessageWaitMs);
}

void DrawFrame(int step) {
  const LoadingImageHandles& l = LoadingImages;
  const int s = WindowScale;
  ClearDrawScreen();
  SetDrawBlend(1, 255);
  if (l.background != -1)
    DrawImageStretched(0, 0, l.backgroundWidth * s, l.backgroundHeight * s, l.background, 1);

  if (l.gauge != -1 && step >= 0) {
    SetDrawBlend(l.additiveGauge ? 2 : 1, 255);
    // Past 100 the gauge stays full rather than reaching beyond its image.
    const int w = std::min(step * l.gaugeWidth / 100, l.gaugeWidth);
    const int x = GameInfo.Short(GIS_GaugeX), y = GameInfo.Short(GIS_GaugeY);
    // At step 0 the width is 0 and no part is cut. Otherwise the gauge is cropped, not squeezed:
    // step 50 of a 300 wide image shows its left 150 pixels.
    if (w > 0 && l.gaugeHeight > 0) {
      const OwnedImage part(DeriveSubImage(0, 0, w, l.gaugeHeight, l.gauge));
      if (part) DrawImageStretched(x * s, y * s, (x + w) * s, (y + l.gaugeHeight) * s, part.get(), 1);
    }
  }

  // Bit 1 turns on the fade from black, bit 2 the fade to black. Step -40 gives a shade of 102 and
  // step 150 gives 127; the last step, 199, reaches 252.
  const int fade = GameInfo.Byte(GIB_LoadingFade);
  int shade = 0;
  if (step < 0 && (fade & 1)) shade = step * -255 / 100;
  if (step > 100 && (fade & 2)) shade = (step - 100) * 255 / 100;
  if (shade > 0) {
    const KitSurface& target = CurrentDrawSurface();
    SetDrawBlend(1, shade);
    DrawRectangle(0, 0, target.width, target.height, kBlack, 1);
  }
  // Whoever draws next starts from the plain state.
  SetDrawBlend(0, 255);
  PresentFrame();
}

}  // namespace

void DrawLoadingScreen(int step) {
  if (step == LOADING_SCREEN_LOAD) {
    Load();
  } else if (step == LOADING_SCREEN_RELEASE) {
    Release();
  } else if (step >= -100 && step <= 199) {
    DrawFrame(step);
  }
}

void ResetLoadingScreen() {
  // The release must come first, as the assignment would overwrite the handles still to be
  // deleted.
  Release();
  LoadingImages = LoadingImageHandles{};
}
