// The message window: takes the pending message text, reveals it after an
// open delay, stops at key waits with an animated wait cursor and closes on a
// key, an auto-close code or the close-message request.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gamedata/basic_data.h"
#include "gamedata/database.h"
#include "gamedata/startup_values.h"
#include "platform/kit_draw.h"
#include "platform/int32_range.h"
#include "platform/kit_image.h"
#include "platform/owned_image.h"
#include "presentation/game_screen.h"
#include "presentation/graphic_cache.h"
#include "presentation/message_windows.h"
#include "presentation/window_cursor.h"
#include "presentation/window_images.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_input.h"
#include "shellstate/game_system.h"

Game_MessageWindow* ActiveMessageWindow = nullptr;

namespace {

constexpr int kDelayFromShowVersion = 315;

// Decide and cancel count in every mode, the left mouse button only while mouseInput is 1.
bool KeyClosesOrContinues() {
  const Game_Input& in = GameInput;
  return in.gameDecidePressed || in.gameCancelPressed || (GameScreen.mouseInput == 1 && in.mouseLeftPressed);
}

}  // namespace

void Game_MessageWindow::LoadGraphics() {
  cursorImage.reset();
  isOpen = cursorShown = 0;
  placed = openDelay = 0;
  const std::string name = WindowImageName(0);
  cursorPatterns = WindowImagePatterns(0);
  // The image is loaded whole, without a cell list, because DrawCursor picks the pattern out of it
  // by its source row.
  cursorImage.reset(LoadDividedGraphic(1, 1, nullptr, false, name));
  cursorLoaded = static_cast<bool>(cursorImage);
  text.MarkColorsStale();
  cursorWidth = cursorHeight = 0;
  if (cursorLoaded) GetImageSize(cursorImage.get(), &cursorWidth, &cursorHeight);
  cursorFrame = 0;
}

void Game_MessageWindow::SetText() {
  text.revealSpeed = GameScreen.messageSpeed;
  if (!GameSystem.message.pendingText.empty()) {
    text.lastSourceText.clear();
    text.sourceText = GameSystem.message.pendingText;
  }
  // With a delay of 3, the next three Update calls only count down and the third places the window
  // again; text is drawn from then on and its reveal steps start with the fourth.
  openDelay = GameInfo.BehaviourVersion() >= kDelayFromShowVersion ? GameSystem.message.displayWait
                                                                     : GameScreen.messageDisplayWait;
  text.Draw(0, 0.0, 1.0, 1.0);
}

void Game_MessageWindow::Place() {
  // A script may place the window anywhere in 32 bits: scaled, it stops at the ends.
  const int64_t s = WindowPixelScale();
  // -1 selects the default place: on a 640 x 480 screen that is x 16 and y 304.
  const int x = GameScreen.messageX == -1 ? ScreenPixelWidth / 40 : SaturateInt32(GameScreen.messageX * s);
  const int y = GameScreen.messageY == -1 ? static_cast<int>(std::trunc(ScreenPixelHeight * 9.5 / 15))
                                          : SaturateInt32(GameScreen.messageY * s);
  text.originX = static_cast<float>(x);
  text.originY = static_cast<float>(y);
  placed = 1;
}

void Game_MessageWindow::Update() {
  Game_System& sys = GameSystem;
  // Cleared on each call and set again only by UpdateOpen, so it reads 0 during the delay and
  // while text is still being revealed.
  sys.message.fullyShown = 0;
  sys.message.showing = isOpen ? 1 : 0;
  // 64-bit: a huge pattern count from the database must not overflow the cycle.
  const int64_t cycle = static_cast<int64_t>(kCursorFramesPerPattern) * cursorPatterns;
  cursorFrame = static_cast<int>((cursorFrame + 1) % cycle);
  if (openDelay > 0) {
    // Placing again here picks up a messageX or messageY that changed during the delay.
    if (--openDelay == 0) Place();
    return;
  }
  text.StepReveal();
  if (isOpen) {
    UpdateOpen();
    return;
  }
  // The pending text stays set while the window is open; Close empties it, otherwise the next call
  // would open the same message again.
  if (!sys.message.pendingText.empty()) {
    isOpen = 1;
    sys.message.windowShowing = 1;
    SetText();
    Place();
    placed = 1;
  } else if (placed) {
    placed = 0;
    sys.message.windowShowing = 0;
  }
}

void Game_MessageWindow::UpdateOpen() {
  Game_System& sys = GameSystem;
  // While choices belong to the message, a close request is passed over and stays set until Close
  // clears it.
  if (!sys.choice.withMessage && sys.message.closeRequest) {
    Close();
    return;
  }
  if (text.stoppedAtWait) {
    cursorShown = 1;
    // The key only lifts the wait. Returning here keeps the same call from going on to the close
    // check below.
    if (KeyClosesOrContinues()) text.stoppedAtWait = 0;
    return;
  }
  if (!text.IsFullyShown()) return;
  sys.message.fullyShown = 1;
  cursorShown = 1;
  if (sys.choice.withMessage) {
    cursorShown = 0;  // the choices take the input
    if (sys.message.closeWithChoices) Close();
    return;
  }
  if (KeyClosesOrContinues()) {
    Close();
    return;
  }
  // Reached only with the text fully shown, no choices attached and no key pressed.
  if (text.autoClose) Close();
}

void Game_MessageWindow::Close() {
  Game_System& sys = GameSystem;
  cursorShown = 0;
  text.sourceText.clear();
  isOpen = 0;
  // The waiter is released while it is still recorded; SetWaiter below then overwrites it with an
  // empty reference.
  if (sys.message.waiterKind != -1) sys.message.ReleaseWaiter();
  sys.message.closeRequest = 0;
  sys.message.pendingText.clear();
  sys.message.SetWaiter(-1, InterpreterRef{});
  sys.message.windowShowing = 0;
  sys.choice.withMessage = 0;
  sys.message.closeWithChoices = 0;
}

void Game_MessageWindow::DrawCursor() {
  ScopedDrawState kept;
  SetDrawBlend(GameIniSettings.SoftModeFlag ? 1 : 0, GameIniSettings.SoftModeFlag ? 254 : 255);
  const int s = WindowPixelScale();
  // The patterns are stacked vertically: a 96-pixel-high image with 4 patterns has 24-pixel cells,
  // the third starting at row 48.
  const int h = cursorHeight / cursorPatterns;
  const int srcY = cursorFrame / kCursorFramesPerPattern * h;
  // left is in game pixels and is scaled only when drawn, whereas topDrawn already holds screen
  // pixels in both branches below.
  const int left = GameScreen.pauseCursorX - cursorWidth / 2;
  int topDrawn = 0;
  if (GameScreen.messageY == -1) {
    topDrawn = static_cast<int>(std::trunc(ScreenPixelHeight * 14.2 / 15));
  } else {
    const int gameHeight = ScreenPixelHeight / s;
    const int limit = static_cast<int>(std::trunc(gameHeight * 14.5 / 15));
    // On a 480-pixel-high screen at scale 2 the limit is 232, so messageY 200 plus a cursor offset
    // of 68 is held at 232 and drawn at 464. The 64-bit sum keeps a huge messageY from
    // overflowing.
    topDrawn = static_cast<int>(std::clamp<int64_t>(int64_t{GameScreen.messageY} + GameScreen.pauseCursorY, 0,
                                                    std::max(0, limit))) * s;
  }
  // More patterns than pixel rows leave a cell height of 0, and nothing is drawn.
  if (h <= 0) return;
  if (s == 1) {
    DrawImagePart(left, topDrawn, 0, srcY, cursorWidth, h, cursorImage.get(), 1);
    return;
  }
  // The stretched draw takes a whole image, so the current pattern is first cut out as a temporary
  // sub-image.
  const OwnedImage cell(DeriveSubImage(0, srcY, cursorWidth, h, cursorImage.get()));
  if (!cell) return;
  DrawImageStretched(left * s, topDrawn, (left + cursorWidth) * s, topDrawn + h * s, cell.get(), 1);
}

void Game_MessageWindow::Draw() {
  if (cursorLoaded && cursorShown && cursorImage) DrawCursor();
  if (openDelay <= 0) text.Draw(1, 0.0, 1.0, 1.0);
}
