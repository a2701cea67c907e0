// The map capture (what the pictures "<MAP_SCREENSHOT>" show) and the screen
// capture ("<SCREENSHOT>"): the draw target copied into a soft image, and an
// image made from it. The soft images survive a graphics restore, so the
// images can be made again from them.
#include <utility>

#include "gamedata/startup_values.h"
#include "platform/kit_image.h"
#include "presentation/game_screen.h"

namespace {

constexpr int kMapSlot = 0;
constexpr int kScreenSlot = 1;

}  // namespace

int Game_Screen::CaptureInto(int32_t& soft, int32_t& image, int ownerSlot) {
  // A soft image named by a loaded record may be gone; a new one is made then.
  if (soft == -1 || !FindSoftImageSurface(soft)) {
    soft = CreateSoftImage(ScreenPixelWidth, ScreenPixelHeight);
    if (soft == -1) return 0;
    if (ownedSoft_[ownerSlot] != -1 && ownedSoft_[ownerSlot] != soft) DeleteSoftImage(ownedSoft_[ownerSlot]);
    ownedSoft_[ownerSlot] = soft;
  }
  CaptureDrawTargetToSoftImage(0, 0, ScreenPixelWidth, ScreenPixelHeight, soft);
  DeleteImage(image);
  image = CreateImageFromSoftImage(soft);
  return 1;
}

int Game_Screen::CaptureScreenImage(int kind) {
  if (kind == SCREEN_CAPTURE_MAP) {
    if (mapCaptureImage != -1 && !(mapCaptureRequest == 1 && mapCapturedThisFrame == 0)) return 0;
    if (!CaptureInto(mapCaptureSoft, mapCaptureImage, kMapSlot)) return 0;
    mapCaptureRequest = 0;
    mapCapturedThisFrame = 1;
    return 1;
  }
  if (kind == SCREEN_CAPTURE_SCREEN) {
    if (screenCaptureImage != -1 && !(screenCaptureRequest == 1 && screenCapturedThisFrame == 0)) return 0;
    if (!CaptureInto(screenCaptureSoft, screenCaptureImage, kScreenSlot)) return 0;
    screenCaptureRequest = 0;
    screenCapturedThisFrame = 1;
    return 1;
  }
  if (kind == SCREEN_CAPTURE_RESTORE) {
    // The old images still exist here (a restore loses nothing): they go
    // first, or every restore would leave two screen-sized images behind.
    // Sub-images pictures derived from them keep their own pixels.
    for (auto [soft, image] : {std::pair{mapCaptureSoft, &mapCaptureImage}, std::pair{screenCaptureSoft, &screenCaptureImage}}) {
      if (soft == -1 || !FindSoftImageSurface(soft)) continue;
      DeleteImage(*image);
      *image = CreateImageFromSoftImage(soft);
    }
  }
  return 0;
}
