/*
 * Copies the draw target once, so that each overlay page can start from the same picture instead
 * of the page before it.
 */
#include "shell/overlay_frame.h"

#include "gamedata/startup_values.h"
#include "platform/kit.h"
#include "platform/kit_font.h"
#include "presentation/game_screen.h"
#include "shell/error_overlay.h"

FrozenFrame::FrozenFrame() {
  image_.reset(CreateRenderTarget(ScreenPixelWidth, ScreenPixelHeight));
  CaptureDrawTargetToImage(0, 0, ScreenPixelWidth, ScreenPixelHeight, image_.get());
  // Set for the overlay and left so: the game frame sets the brightness it draws with.
  SetDrawBrightness(255, 255, 255);
  SetErrorFont();
}

FrozenFrame::~FrozenFrame() {
  // Without a positive base size the overlay's font size stays.
  if (GameScreen.baseFontSize > 0) SetDefaultFontSize(GameScreen.baseFontSize);
}

void FrozenFrame::DrawDimmed(int alpha) const {
  SetDrawBlend(0, 255);
  DrawImage(0, 0, image_.get(), 0);
  DimScreen(alpha);
}

void DimScreen(int alpha) {
  // Keeps the dimming blend from reaching what the caller draws next.
  ScopedDrawState kept;
  SetDrawBlend(1, alpha);
  DrawRectangle(0, 0, ScreenPixelWidth, ScreenPixelHeight, PackColor(0, 0, 0), 1);
}
