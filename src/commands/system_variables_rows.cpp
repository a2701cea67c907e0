/*
 * Turns a system variable number into a pair of functions that read and write the value behind it.
 * A sorted constant table holds the pairs, and a binary search finds the row for the caller, which
 * then calls it with a context. Many rows are template instances that reach one field of the
 * context's screen record; the others go to the live screen, the map, input, sound, clock or
 * window. Writes limit or convert their value first where a row needs it, and some also trigger
 * work such as loading an image or changing the screen mode.
 */
#include "commands/system_variables_rows.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <type_traits>

#include "commands/command_numbers.h"
#include "commands/system_variables.h"
#include "gamedata/basic_data.h"
#include "gamedata/startup_values.h"
#include "mapworld/current_map_layers.h"
#include "mapworld/game_map.h"
#include "mapworld/game_player.h"
#include "mapworld/panorama_fog.h"
#include "messages/messages.h"
#include "platform/kit_clock.h"
#include "platform/kit_core.h"
#include "platform/kit_draw.h"
#include "platform/kit_window.h"
#include "presentation/font_table.h"
#include "presentation/game_screen.h"
#include "shellstate/game_download.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_input.h"
#include "shellstate/game_random.h"
#include "shellstate/game_system.h"
#include "sound/game_sound.h"

namespace {

using Ctx = SysVarContext;

// Narrow fields keep the low bits of a write and read back sign-extended.
int32_t Widen(int32_t v) { return v; }
int32_t Widen(int16_t v) { return v; }
// The byte is read as signed, so a stored 200 comes back as -56 and a stored 255 as -1.
int32_t Widen(uint8_t v) { return static_cast<int8_t>(v); }

template <typename T>
void Narrow(T& field, int32_t v) {
  // Going through the unsigned type drops the high bits: 70000 written to a 16-bit field is kept
  // as 4464, and 40000 reads back as -25536.
  field = static_cast<T>(static_cast<std::make_unsigned_t<T>>(static_cast<uint32_t>(v)));
}

// ---- fields of the store's screen record -----------------------------------
template <auto F>
int32_t Get(const Ctx& c) { return Widen(c.screen->*F); }
template <auto F>
void Put(const Ctx& c, int32_t v) { Narrow(c.screen->*F, v); }
// The clamp has to come before the narrowing. In an 8-bit field 256 alone would wrap to 0, but
// with the limits 0 and 1 it is stored as 1.
template <auto F, int32_t Lo, int32_t Hi>
void PutClamped(const Ctx& c, int32_t v) { Narrow(c.screen->*F, std::clamp(v, Lo, Hi)); }

// ---- fields of the live screen record, whichever store asks -----------------
template <auto F>
int32_t GetLive(const Ctx&) { return Widen(GameScreen.*F); }
template <auto F>
void PutLive(const Ctx&, int32_t v) { Narrow(GameScreen.*F, v); }

// ---- the key repeat and configuration of the record -------------------------
template <auto F>
int32_t GetInput(const Ctx& c) { return Widen(c.screen->inputSettings.*F); }
// Zero and negative values are raised to 1; there is no upper limit.
template <auto F>
void PutRepeat(const Ctx& c, int32_t v) { c.screen->inputSettings.*F = std::max(v, 1); }
template <int Slot, int Keyboard>
int32_t GetKey(const Ctx& c) { return GetKeyConfig(Slot, Keyboard, &c.screen->inputSettings); }
// SetKeyConfig takes the keyboard flag first and the slot third, while GetKeyConfig starts with
// the slot. All are plain integers, so the compiler does not notice a swap.
template <int Slot, int Keyboard>
void PutKey(const Ctx& c, int32_t v) { SetKeyConfig(Keyboard, v, Slot, &c.screen->inputSettings); }

// The list may be shorter than the follower's place in it; a missing entry reads as -1, the same
// value that fills gaps when a write grows the list.
template <int Follower>
int32_t GetFollowerShadow(const Ctx&) {
  const auto& s = GameScreen.followerShadows;
  return Follower < static_cast<int>(s.size()) ? s[Follower] : -1;
}
// Grows the list just far enough. Writing follower 3 into an empty list makes four entries, of
// which 0 to 2 hold -1; entries that were already there keep their values.
template <int Follower>
void PutFollowerShadow(const Ctx&, int32_t v) {
  auto& s = GameScreen.followerShadows;
  if (s.size() <= Follower) s.resize(Follower + 1, -1);
  s[Follower] = v;
}

// ---- window places: -1 puts the window back to its default place ------------
int32_t Scale() { return std::max(WindowScale, 1); }
// A written -1 is never stored as such: the default is worked out at that moment and kept. The
// place therefore reads back as an ordinary coordinate and does not follow a later change of
// ChipSize or WindowScale.
template <auto F, int32_t (*Default)()>
void PutPlace(const Ctx& c, int32_t v) { c.screen->*F = v == -1 ? Default() : v; }
int32_t MessageXDefault() { return ChipSize / 2; }
// With 32-pixel chips the message defaults are x 16 and y 304, and the choice default is x 320.
int32_t MessageYDefault() { return SaturateInt32(static_cast<int64_t>(ChipSize * 9.5)); }
int32_t ChoiceXDefault() { return SaturateInt32(int64_t{ChipSize} * 10); }
// At window scale 2 this gives 85. Scale() never returns less than 1, so the division cannot fail.
int32_t ChoiceYDefault() { return 170 / Scale(); }

// Below behaviour version 230 the write is dropped without a sign, while the row's read still
// returns the field.
template <auto F>
void PutFromVersion230(const Ctx& c, int32_t v) {
  if (GameInfo.BehaviourVersion() >= 230) c.screen->*F = v;
}

// ---- timing ----------------------------------------------------------------
int32_t MillisecondsIntoSecond(const Ctx&) {
  // The tick wraps; the difference is taken modulo 2^32 and held in 0..1,999.
  const uint32_t diff = static_cast<uint32_t>(GetTickMs()) - static_cast<uint32_t>(GameSystem.frame.secondMark);
  // With the mark at 4294967290 and the tick at 5 the difference is 11, although the tick has
  // wrapped. A mark later than the tick gives a huge unsigned difference, which the limit turns
  // into 1999.
  return static_cast<int32_t>(std::min<uint32_t>(diff, 1999));
}

void PutFrameSkip(const Ctx& c, int32_t v) {
  c.screen->frameSkipLevel = v;
  // The hook is null until start-up sets it; the level is stored in the record either way.
  if (InstalledSystemVariableShellHooks.setFrameRateMode) InstalledSystemVariableShellHooks.setFrameRateMode(v);
}

// ---- sound -----------------------------------------------------------------
void PutBgmCorrection(const Ctx& c, int32_t v) {
  c.screen->bgmVolumeCorrection = std::max(v, 0);
  // Only the live record may touch the sound that is playing. For another store's record the write
  // changes its field and nothing else.
  if (c.live) GameSound.ApplyVolumeCorrection(SOUND_KIND_BGM, v);
}
void PutBgsCorrection(const Ctx& c, int32_t v) {
  c.screen->bgsVolumeCorrection = std::max(v, 0);
  if (c.live) GameSound.ApplyVolumeCorrection(SOUND_KIND_BGS, v);
}

// ---- the map scroll in pixels ----------------------------------------------
int32_t ReadScroll(int32_t quarterPixels, int32_t cells, double shownCells) {
  // The product is taken in 64 bits, since map size times chip size need not fit an int32.
  const int64_t span = int64_t{cells} * ChipSize;
  if (span <= 0) return 0;  // no map: nothing to divide by
  // Quarter pixels become whole pixels within one map length, then positions past the last full
  // view are shown as negative ones. On a 20-tile looping map with 32-pixel chips the span is 640
  // and the limit 320, so a stored 2400 gives 600 and then -40. The loop ends because span is
  // positive here.
  int64_t p = (quarterPixels / 4) % span;
  while (p > (cells - shownCells) * ChipSize) p -= span;
  return SaturateInt32(p);
}
int32_t ReadScrollX(const Ctx&) { return ReadScroll(GameMap.displayX, GameMap.width, 10.0); }
int32_t ReadScrollY(const Ctx&) { return ReadScroll(GameMap.displayY, GameMap.height, 7.5); }

// Scrolls the map only for the live record, and only when a map with a positive size is loaded.
// The value arrives in pixels and displayX holds quarter pixels, hence the factor 4 at the end.
void WriteScrollX(const Ctx& c, int32_t v) {
  const int64_t t = ChipSize, w = GameMap.width;
  if (!c.live || w <= 0 || t <= 0) return;
  int64_t x = v;
  if (GameMap.loopX) {
    // With 20 tiles of 32 pixels the range is -319 to 320. These are exactly the values ReadScroll
    // can return for such a map, so a position inside the range reads back as written.
    x = std::max<int64_t>(x, 1 - 10 * t);
    if (x >= (w - 10) * t) x = (w - 10) * t;
  } else {
    // The upper limit is applied last and wins on a map narrower than 20 tiles: with 15 tiles of
    // 32 pixels it is -160, so any write ends there. std::clamp must not be used here, as it
    // requires the lower limit not to exceed the upper one.
    x = std::min<int64_t>(std::max<int64_t>(x, 0), (w - 20) * t);
  }
  GameMap.displayX = SaturateInt32(x * 4);
}
void WriteScrollY(const Ctx& c, int32_t v) {
  const int64_t t = ChipSize, h = GameMap.height;
  if (!c.live || h <= 0 || t <= 0) return;
  int64_t y = v;
  if (GameMap.loopY) {
    // The half view is 7.5 tiles high, so the limits go through double and are cut to whole
    // pixels. For 20 tiles of 32 pixels they are -241 and 401.
    y = std::max<int64_t>(y, -static_cast<int64_t>(7.5 * t) - 1);
    const int64_t top = static_cast<int64_t>((h - 7.5) * t + 1);
    if (y >= top) y = top;
  } else {
    // As for x, the upper limit is applied last and wins on a low map. With 20 tiles of 32 pixels
    // the range is 0 to 161.
    y = std::min<int64_t>(std::max<int64_t>(y, 0), (h - 15) * t + 1);
  }
  GameMap.displayY = SaturateInt32(y * 4);
}

// ---- mouse -----------------------------------------------------------------
// The pointer moves in back-screen pixels, the game counts game pixels.
int ToScreenPixels(int32_t v) { return SaturateInt32(int64_t{v} * Scale()); }
// The other axis is taken from the last known game position, so only x changes. Current and
// previous x are both set, which leaves no difference between them after the jump.
void PutMouseX(const Ctx&, int32_t v) {
  MoveMouseCursor(ToScreenPixels(v), ToScreenPixels(GameInput.mouseY));
  GameInput.mouseX = v;
  GameInput.previousMouseX = v;
}
// The mirror of PutMouseX: x comes from the last known position, and both y values are set.
void PutMouseY(const Ctx&, int32_t v) {
  MoveMouseCursor(ToScreenPixels(GameInput.mouseX), ToScreenPixels(v));
  GameInput.mouseY = v;
  GameInput.previousMouseY = v;
}

// The setting is stored as 0 or 1 in every case, but the real cursor follows it only while the
// window is active and cursorShownState is not negative. Otherwise the cursor is shown, even when
// 0 was just written.
void PutMousePointer(const Ctx& c, int32_t v) {
  c.screen->inputSettings.mousePointerShown = v != 0 ? 1 : 0;
  const bool follow = IsWindowActive() && GameInput.cursorShownState >= 0;
  ShowMouseCursor(follow ? c.screen->inputSettings.mousePointerShown : 1);
}

// ---- the clock -------------------------------------------------------------
std::tm ClockNow() {
  // The offset is added in seconds before the time is split into fields, so 3600 moves the clock
  // one hour ahead and carries into day, month and year. Rows 77 to 82 each take the time anew, so
  // values read one after another can lie on both sides of a second's change.
  const std::time_t t = static_cast<std::time_t>(GetWallClockSeconds() + GameSystem.clock.offset);
  std::tm out{};
  if (GameSystem.clock.mode == 1) gmtime_r(&t, &out);
  else localtime_r(&t, &out);
  return out;
}
// Uses the real local time, without the clock offset or mode. A negative tm_isdst means the
// information is not available and counts as 0.
int32_t DaylightSaving(const Ctx&) {
  const std::time_t t = static_cast<std::time_t>(GetWallClockSeconds());
  std::tm out{};
  localtime_r(&t, &out);
  return out.tm_isdst > 0 ? 1 : 0;
}

// ---- the screen ------------------------------------------------------------
int32_t ScreenSizeCode(const Ctx&) {
  // The comparison is with the size in the game data, not the window's; a size such as 1280 by 720
  // answers -1.
  const int w = GameInfo.ScreenWidth(), h = GameInfo.ScreenHeight();
  if (w == 320 && h == 240) return 0;
  if (w == 640 && h == 480) return 1;
  if (w == 800 && h == 600) return 2;
  return -1;
}
// A 640-pixel screen at window scale 2 is 320 game pixels wide.
int32_t GameWidth() { return ScreenPixelWidth / Scale(); }
int32_t GameHeight() { return ScreenPixelHeight / Scale(); }

int32_t ReadWindowScale(const Ctx&) {
  // The small addition makes up for binary fractions: 1.15 * 100 comes out just under 115 and
  // would be cut to 114. The clamp keeps the product in range for the conversion to an integer.
  return SaturateInt32(static_cast<int64_t>(std::clamp((GetWindowScale() + 0.001) * 100.0, -2e9, 2e9)));
}
// The largest scale in percent at which the game fits the display; a display
// of unknown size sets no limit.
int64_t FitPercent() {
  KitRect r;
  if (!GetDisplayRect(GetDisplayUnderMouse(), &r)) return std::numeric_limits<int32_t>::max();
  const int64_t dw = int64_t{r.right} - r.left, dh = int64_t{r.bottom} - r.top;
  if (dw <= 0 || dh <= 0 || GameWidth() <= 0 || GameHeight() <= 0) return std::numeric_limits<int32_t>::max();
  // The tighter direction decides. A 640 by 480 game on a 1920 by 1080 display allows 300 percent
  // across and 225 down, so 225 is returned.
  return std::min(dw * 100 / GameWidth(), dh * 100 / GameHeight());
}
void WriteWindowScale(const Ctx&, int32_t v) {
  // The floor of 25 is applied first and the display's limit second, so the limit wins if it is
  // smaller. With a limit of 225, a write of 400 becomes 225 and a write of 10 becomes 25.
  const int64_t s = std::min(std::max<int64_t>(v, 25), FitPercent());
  // A scale is a window's: a virtual full screen is restored first, and with
  // it screen mode 138 reads a window again.
  MainWindowMaximised = 0;
  RestoreMainWindow();
  // Set twice so the window is resized even when the scale does not change.
  SetWindowStyleKind(7);
  // For 100 percent the calls set 1.01 and then 1.00, so the second one is a real change.
  SetWindowScale(s / 100.0 + 0.01, -1);
  SetWindowStyleKind(7);
  SetWindowScale(s / 100.0, -1);
}

// Screen mode: 0 window, 1 virtual full screen (a maximised borderless
// window), 2 full screen.
int32_t ReadScreenMode(const Ctx&) {
  // The flag has to be tested first: going from virtual full screen to full screen leaves
  // MainWindowMaximised at 1, and the other order would then report 1 instead of 2.
  if (GameIniSettings.WindowModeFlag == 0) return 2;
  return MainWindowMaximised == 1 ? 1 : 0;
}
void RebuildScreen() {
  // Without the hook the mode still changes, but no resources are rebuilt.
  if (InstalledSystemVariableShellHooks.rebuildScreenResources) InstalledSystemVariableShellHooks.rebuildScreenResources();
}
// Back to a window at the scale it had (1.0 after a full or virtual full
// screen), kept on the desktop.
void ToWindow(bool wasFullScreen, int pointer) {
  double scale = GetWindowScale();
  // This must run before MainWindowMaximised is cleared below, because it decides whether the
  // current scale belongs to a window. A scale of 0.01 or less is also replaced by 1.0.
  if (scale <= 0.01 || wasFullScreen || MainWindowMaximised == 1) scale = 1.0;
  GameIniSettings.WindowModeFlag = 1;
  MainWindowMaximised = 0;
  ChangeWindowMode(1);
  SetDrawTarget(KIT_BACK_SCREEN);
  RestoreMainWindow();
  ShowMouseCursor(pointer);
  // Only leaving full screen rebuilds the resources; a change from virtual full screen to a window
  // does not.
  if (wasFullScreen) RebuildScreen();
  SetWindowStyleKind(7);
  // The scale is set slightly larger and then to its true value, the same double step as in
  // WriteWindowScale.
  SetWindowScale(scale + 0.01, -1);
  SetWindowStyleKind(7);
  SetWindowScale(scale, -1);
  int x = 0, y = 0;
  GetMainWindowPos(&x, &y);
  // Only a negative y is corrected, to 0; x is kept as it is.
  if (y < 0) MoveMainWindow(x, 0);
}
void WriteScreenMode(const Ctx&, int32_t v) {
  // Both values are taken before any branch changes the mode. The pointer setting comes from the
  // live input settings, whichever store asks, and each branch applies it again after the change.
  // A value other than 0, 1 or 2 changes nothing.
  const bool wasFullScreen = GameIniSettings.WindowModeFlag == 0;
  const int pointer = LiveInputSettings().mousePointerShown;
  if (v == 0) {
    ToWindow(wasFullScreen, pointer);
  } else if (v == 1) {
    // The flag says window here as well; MainWindowMaximised is what makes ReadScreenMode answer 1
    // instead of 0.
    GameIniSettings.WindowModeFlag = 1;
    MainWindowMaximised = 1;
    ChangeWindowMode(1);
    SetDrawTarget(KIT_BACK_SCREEN);
    SetWindowStyleKind(2);
    MaximiseMainWindow();
    ShowMouseCursor(pointer);
    if (wasFullScreen) RebuildScreen();
  } else if (v == 2) {
    GameIniSettings.WindowModeFlag = 0;
    ChangeWindowMode(0);
    SetDrawTarget(KIT_BACK_SCREEN);
    // Unlike the other two modes, this one rebuilds on every write, even when the program was
    // already in full screen.
    RebuildScreen();
    ShowMouseCursor(pointer);
  }
}

// ---- language --------------------------------------------------------------
void WriteLanguage(const Ctx& c, int32_t v) {
  // -1 has to be caught before the clamp, which would turn it into 0. The record keeps -1, while
  // variable 141 reads MessageLanguage and so returns the language in use.
  if (v == -1) {
    c.screen->languageSetting = -1;
    // The setting as loading the game data takes it, unlimited: a language
    // the catalogue does not hold finds no text there either way.
    MessageLanguage = GameInfo.Byte(GIB_MessageLanguage);
    return;
  }
  // Other values are forced to 0 or 1: 5 becomes 1 and -7 becomes 0.
  const int32_t language = std::clamp(v, 0, 1);
  c.screen->languageSetting = language;
  MessageLanguage = language;
}

int32_t Zero(const Ctx&) { return 0; }

using S = Game_ScreenFields;
using I = Game_InputSettings;

// Every row: index, read, write (null: ignored), lives in the store's screen record.
constexpr SysVarRow kRows[] = {
    {0, Get<&S::faceNumber>, Put<&S::faceNumber>, true},
    {1, Get<&S::messageX>, PutPlace<&S::messageX, MessageXDefault>, true},
    {2, Get<&S::messageY>, PutPlace<&S::messageY, MessageYDefault>, true},
    {3, Get<&S::choiceX>, PutPlace<&S::choiceX, ChoiceXDefault>, true},
    {4, Get<&S::choiceY>, PutPlace<&S::choiceY, ChoiceYDefault>, true},
    {5, Get<&S::pauseCursorX>, Put<&S::pauseCursorX>, true},
    {6, Get<&S::pauseCursorY>, Put<&S::pauseCursorY>, true},
    {7, Get<&S::nextChoiceRow>, Put<&S::nextChoiceRow>, true},
    {8, Get<&S::baseFontSize>, Put<&S::baseFontSize>, true},
    {9, Get<&S::messageSpeed>, Put<&S::messageSpeed>, true},
    {10, Get<&S::messageDisplayWait>, Put<&S::messageDisplayWait>, true},
    {11, Get<&S::pictureTextSpeed>, Put<&S::pictureTextSpeed>, true},
    {12, [](const Ctx&) { return GameSystem.message.showing; }, nullptr, false},
    {13, [](const Ctx&) -> int32_t { return GameScreen.interpreter.IsRunning() ? 1 : 0; }, nullptr, false},
    {14, Get<&S::showChoiceFrame>, Put<&S::showChoiceFrame>, true},
    {15, GetInput<&I::keyRepeatFirst>, PutRepeat<&I::keyRepeatFirst>, true},
    {16, GetInput<&I::keyRepeatNext>, PutRepeat<&I::keyRepeatNext>, true},
    {17, Get<&S::choiceDecideSe>, Put<&S::choiceDecideSe>, true},
    {18, Get<&S::choiceMoveSe>, Put<&S::choiceMoveSe>, true},
    {19, Get<&S::choiceCancelSe>, Put<&S::choiceCancelSe>, true},
    {20, [](const Ctx&) { return GameSystem.choice.selected; }, nullptr, false},
    {21, GetLive<&S::textShadow>, PutLive<&S::textShadow>, false},
    {22, GetLive<&S::choiceCursorMode>, [](const Ctx&, int32_t v) { GameScreen.choiceCursorMode = std::clamp(v, 0, 3); }, false},
    {23, GetLive<&S::rubyFontSize>, [](const Ctx&, int32_t v) { GameScreen.rubyFontSize = std::max(v, 0); }, false},
    {24, Get<&S::saveLoadResult>, nullptr, true},
    {25, Get<&S::currentSaveNumber>, Put<&S::currentSaveNumber>, true},
    {26, Get<&S::choiceMarginX>, PutFromVersion230<&S::choiceMarginX>, true},
    {27, Get<&S::choiceMarginY>, PutFromVersion230<&S::choiceMarginY>, true},
    {28, Get<&S::elapsedFrames>, Put<&S::elapsedFrames>, true},
    {29, Get<&S::playTimeSeconds>, Put<&S::playTimeSeconds>, true},
    {30, MillisecondsIntoSecond, Put<&S::playTimeTick>, true},
    {31, Get<&S::programFps>, nullptr, true},
    {32, Get<&S::drawFps>, nullptr, true},
    {33, Get<&S::frameSkipLevel>, PutFrameSkip, true},
    {35, [](const Ctx&) -> int32_t {
       // The party may have no member 0; the variable then reads 0.
       Game_Character* player = GamePlayer.PartyMember(0);
       return player && player->IsMoving() ? 1 : 0;
     }, nullptr, false},
    {36, Get<&S::heroShadow>, Put<&S::heroShadow>, true},
    {37, Get<&S::followerSpacing>, Put<&S::followerSpacing>, true},
    // The program's own text entry reports its result here through the store;
    // the store ignores a script's write (Game_Variables::SetNumber).
    {39, Get<&S::keyboardInputState>, Put<&S::keyboardInputState>, true},
    {40, Get<&S::keyboardInputX>, Put<&S::keyboardInputX>, true},
    {41, Get<&S::keyboardInputY>, Put<&S::keyboardInputY>, true},
    {42, Get<&S::keyboardInputAntialias>, PutClamped<&S::keyboardInputAntialias, 0, 3>, true},
    {43, [](const Ctx&) { return PublishedDownload.received; }, nullptr, false},
    {44, [](const Ctx&) { return PublishedDownload.total; }, nullptr, false},
    {45, [](const Ctx&) { return PublishedDownload.speed; }, nullptr, false},
    {46, [](const Ctx&) { return PublishedDownload.elapsed; }, nullptr, false},
    {47, [](const Ctx&) { return PublishedDownload.remaining; }, nullptr, false},
    {48, [](const Ctx&) { return PublishedDownload.result; },
     [](const Ctx&, int32_t v) { if (v == -1) StopDownload(); }, false},
    {49, Get<&S::characterDrawOffset>, Put<&S::characterDrawOffset>, true},
    {50, Get<&S::routesRunWhileMoving>, Put<&S::routesRunWhileMoving>, true},
    // The last download's HTTP status, -1 while a request has none yet.
    {51, [](const Ctx&) -> int32_t { return GameSystem.httpStatus; }, nullptr, false},
    {52, GetKey<KEYCFG_DECIDE, 1>, PutKey<KEYCFG_DECIDE, 1>, true},
    {53, GetKey<KEYCFG_CANCEL, 1>, PutKey<KEYCFG_CANCEL, 1>, true},
    {54, GetKey<KEYCFG_SUB, 1>, PutKey<KEYCFG_SUB, 1>, true},
    {55, GetKey<KEYCFG_DECIDE, 0>, PutKey<KEYCFG_DECIDE, 0>, true},
    {56, GetKey<KEYCFG_CANCEL, 0>, PutKey<KEYCFG_CANCEL, 0>, true},
    {57, GetKey<KEYCFG_SUB, 0>, PutKey<KEYCFG_SUB, 0>, true},
    {59, Get<&S::repeatDecideKey>, Put<&S::repeatDecideKey>, true},
    {60, Get<&S::repeatCancelKey>, Put<&S::repeatCancelKey>, true},
    {61, Get<&S::fogNumber>, [](const Ctx& c, int32_t v) {
       // LoadImage gets no argument, so the new number is stored before it is called. Without a
       // fog layer only the number is kept.
       c.screen->fogNumber = v;
       if (CurrentMapLayers.fog) CurrentMapLayers.fog->LoadImage();
     }, true},
    {62, Get<&S::fogSpeedX>, Put<&S::fogSpeedX>, true},
    {63, Get<&S::fogSpeedY>, Put<&S::fogSpeedY>, true},
    {64, Get<&S::fogBlend>, Put<&S::fogBlend>, true},
    {65, Get<&S::fogOpacity>, Put<&S::fogOpacity>, true},
    {66, Get<&S::panoramaNumber>, [](const Ctx& c, int32_t v) {
       // The same order as for the fog: first the number, then the image, if a panorama layer
       // exists.
       c.screen->panoramaNumber = v;
       if (CurrentMapLayers.panorama) CurrentMapLayers.panorama->LoadImage();
     }, true},
    {67, Get<&S::panoramaSpeedX>, Put<&S::panoramaSpeedX>, true},
    {68, Get<&S::panoramaSpeedY>, Put<&S::panoramaSpeedY>, true},
    {69, [](const Ctx&) { return GameSystem.cursor.confinementAllowed; }, [](const Ctx&, int32_t v) {
       // The permission is set before Confine runs, so the call already finds the new value.
       GameSystem.cursor.confinementAllowed = v;
       GameSystem.cursor.Confine(-1);
       GameSystem.debugInfoMode = -10;  // the window title is rebuilt on the next frame
     }, false},
    {70, [](const Ctx&) { return GameSystem.cursor.confinementOn; }, [](const Ctx&, int32_t v) {
       // The value is only passed on; a later read returns whatever confinementOn holds after
       // Confine.
       GameSystem.cursor.Confine(v);
       GameSystem.debugInfoMode = -10;
     }, false},
    {71, [](const Ctx&) { return GameInput.mouseX; }, PutMouseX, false},
    {72, [](const Ctx&) { return GameInput.mouseY; }, PutMouseY, false},
    {73, Get<&S::mouseInput>, Put<&S::mouseInput>, true},
    {74, [](const Ctx& c) -> int32_t { return c.screen->inputSettings.mousePointerShown != 0 ? 1 : 0; },
     PutMousePointer, true},
    {75, [](const Ctx&) { return GameSystem.clock.mode; }, [](const Ctx&, int32_t v) { GameSystem.clock.mode = v; }, false},
    {76, DaylightSaving, nullptr, false},
    {77, [](const Ctx&) { return ClockNow().tm_year + 1900; }, nullptr, false},
    {78, [](const Ctx&) { return ClockNow().tm_mon + 1; }, nullptr, false},
    {79, [](const Ctx&) { return ClockNow().tm_mday; }, nullptr, false},
    {80, [](const Ctx&) { return ClockNow().tm_hour; }, nullptr, false},
    {81, [](const Ctx&) { return ClockNow().tm_min; }, nullptr, false},
    {82, [](const Ctx&) { return ClockNow().tm_sec; }, nullptr, false},
    {83, [](const Ctx&) { return GameSystem.clock.offset; }, [](const Ctx&, int32_t v) { GameSystem.clock.offset = v; }, false},
    {84, ScreenSizeCode, nullptr, false},
    // The kit renders in software only.
    {85, [](const Ctx&) -> int32_t { return 1; }, nullptr, false},
    {87, GetFollowerShadow<0>, PutFollowerShadow<0>, false},
    {88, GetFollowerShadow<1>, PutFollowerShadow<1>, false},
    {89, GetFollowerShadow<2>, PutFollowerShadow<2>, false},
    {90, GetFollowerShadow<3>, PutFollowerShadow<3>, false},
    {91, GetFollowerShadow<4>, PutFollowerShadow<4>, false},
    {95, [](const Ctx&) { return GameScreen.bgmVolume[0]; }, [](const Ctx&, int32_t v) { GameSound.SetVolume(SOUND_KIND_BGM, v); }, false},
    {96, [](const Ctx&) { return GameSound.music.tempo; }, [](const Ctx&, int32_t v) { GameSound.SetTempo(SOUND_KIND_BGM, v); }, false},
    {97, [](const Ctx&) { return GameScreen.bgsVolume[0]; }, [](const Ctx&, int32_t v) { GameSound.SetVolume(SOUND_KIND_BGS, v); }, false},
    {98, [](const Ctx&) { return GameSound.backgroundSound.tempo; }, [](const Ctx&, int32_t v) { GameSound.SetTempo(SOUND_KIND_BGS, v); }, false},
    {100, Get<&S::bgmVolumeCorrection>, PutBgmCorrection, true},
    {101, Get<&S::bgsVolumeCorrection>, PutBgsCorrection, true},
    {102, Get<&S::seVolumeCorrection>, Put<&S::seVolumeCorrection>, true},
    {104, ReadScrollX, WriteScrollX, false},
    {105, ReadScrollY, WriteScrollY, false},
    {108, [](const Ctx&) { return GameSystem.frame.commandCount; }, nullptr, false},
    {110, [](const Ctx&) { return static_cast<int32_t>(GameRandomState.seed); },
     [](const Ctx&, int32_t v) { GameRandom(2, static_cast<uint32_t>(v)); }, false},
    {111, [](const Ctx&) -> int32_t { return IsWindowActive() ? 1 : 0; }, nullptr, false},
    {112, [](const Ctx&) -> int32_t { return TestPlayMode == 1 ? 1 : 0; }, nullptr, false},
    {113, Zero, nullptr, false},
    {114, Zero, nullptr, false},
    {115, [](const Ctx&) -> int32_t { return 319; }, nullptr, false},
    {116, [](const Ctx&) { return GameWidth(); }, nullptr, false},
    {117, [](const Ctx&) { return GameHeight(); }, nullptr, false},
    {118, [](const Ctx&) -> int32_t { return static_cast<int8_t>(GameInfo.ChipSize()); }, nullptr, false},
    {119, [](const Ctx&) { return WindowScale; }, nullptr, false},
    {120, [](const Ctx&) { return ResetHistory; }, [](const Ctx&, int32_t v) { ResetHistory = std::clamp(v, 0, 2); }, false},
    {121, Get<&S::tileDrawMode>, Put<&S::tileDrawMode>, true},
    {122, Get<&S::smoothZoom>, PutClamped<&S::smoothZoom, 0, 1>, true},
    {123, Get<&S::nextPictureNearest>, PutClamped<&S::nextPictureNearest, 0, 1>, true},
    {125, Get<&S::fontThickness>, [](const Ctx& c, int32_t v) {
       // The old thickness is saved before the field is overwritten. Writing the same value from 1
       // to 10 again therefore keeps the font handles.
       const int32_t previous = c.screen->fontThickness;
       c.screen->fontThickness = std::clamp(v, 1, 10);
       if (previous != v) GameFontTable.ClearHandles();
     }, true},
    {127, Get<&S::mapTilesNotSaved>, PutClamped<&S::mapTilesNotSaved, 0, 1>, true},
    {129, Get<&S::diagonalSpeedX>, PutClamped<&S::diagonalSpeedX, 0, 10000>, true},
    {130, Get<&S::diagonalSpeedY>, PutClamped<&S::diagonalSpeedY, 0, 10000>, true},
    {131, Get<&S::heroCentreX>, PutClamped<&S::heroCentreX, -99999, 99999>, true},
    {132, Get<&S::heroCentreY>, PutClamped<&S::heroCentreY, -99999, 99999>, true},
    {134, GetInput<&I::povAsDirection>, [](const Ctx& c, int32_t v) {
       // Clamped before the cast to a byte, which would otherwise turn 256 into 0.
       c.screen->inputSettings.povAsDirection = static_cast<uint8_t>(std::clamp(v, 0, 1));
     }, true},
    {135, GetInput<&I::stickAsDirection>, [](const Ctx& c, int32_t v) {
       c.screen->inputSettings.stickAsDirection = static_cast<uint8_t>(std::clamp(v, 0, 1));
     }, true},
    {137, ReadWindowScale, WriteWindowScale, false},
    {138, ReadScreenMode, WriteScreenMode, false},
    {139, Get<&S::zoomExpansion>, PutClamped<&S::zoomExpansion, 0, 1>, true},
    {141, [](const Ctx&) -> int32_t { return MessageLanguage; }, WriteLanguage, true},
};

// Equal neighbours fail as well as descending ones, so this also rules out two rows with the same
// index. A new row has to go in at its place by number, or the build stops.
constexpr bool SortedByIndex() {
  for (size_t i = 1; i < std::size(kRows); ++i)
    if (kRows[i - 1].index >= kRows[i].index) return false;
  return true;
}
static_assert(SortedByIndex(), "the rows must stay sorted by index");

}  // namespace

// Returns a pointer into the constant table, valid for the whole run and not to be freed, or null
// for a number without a row. The search gives the first row not below the index: 34 lands on row
// 35 and is refused by the comparison, and 200 lands on the end, which must be tested before the
// row is read.
const SysVarRow* FindSystemVariableRow(int32_t index) {
  const auto* it = std::lower_bound(std::begin(kRows), std::end(kRows), index,
                                    [](const SysVarRow& row, int32_t i) { return row.index < i; });
  return it != std::end(kRows) && it->index == index ? it : nullptr;
}
