/*
 * Builds, copies and replaces the screen record and fills in the defaults that depend on the
 * window scale, the ini settings and the behaviour version. The plain fields travel through the
 * base class, while ownership of the two capture soft images is handled apart from them. Copies
 * take the handle numbers only, moves also take ownership, and the destructor deletes whatever is
 * still owned.
 */
#include "presentation/game_screen.h"

#include <algorithm>
#include <utility>

#include "gamedata/basic_data.h"
#include "gamedata/startup_values.h"
#include "platform/kit_image.h"
#include "shellstate/game_ini.h"

Game_Screen GameScreen{Game_Screen::ProgramLoad{}};

namespace {

constexpr float kFrameRateFactors[3] = {1.0f, 0.5f, 0.25f};
constexpr int kFontSlots = 5;
// Choice margins are script-settable only from this behaviour version on.
constexpr int kChoiceMarginVersion = 230;

}  // namespace

Game_Screen::Game_Screen() {
  interpreter.Start(true);
  Initialize();
}

Game_Screen::Game_Screen(ProgramLoad) {}

Game_Screen::Game_Screen(const Game_Screen& other) : Game_ScreenFields(other) {}

Game_Screen::Game_Screen(Game_Screen&& other) noexcept : Game_ScreenFields(std::move(other)) {
  TakeSoftImagesOf(other);
}

Game_Screen& Game_Screen::operator=(const Game_Screen& other) {
  if (this == &other) return *this;
  ReleaseSoftImagesNotIn(other);
  Game_ScreenFields::operator=(other);
  return *this;
}

Game_Screen& Game_Screen::operator=(Game_Screen&& other) noexcept {
  if (this == &other) return *this;
  // Release comes before the take, which overwrites the owner slots; the other way round the old
  // handles would be lost without being deleted.
  ReleaseSoftImagesNotIn(other);
  Game_ScreenFields::operator=(std::move(other));
  TakeSoftImagesOf(other);
  return *this;
}

Game_Screen::~Game_Screen() {
  for (int32_t soft : ownedSoft_)
    if (soft != -1) DeleteSoftImage(soft);
}

// A soft image this record made stays while the record still names it (a
// snapshot of this very record being loaded back); otherwise it goes.
void Game_Screen::ReleaseSoftImagesNotIn(const Game_ScreenFields& incoming) {
  // If this record owns soft image 7 in the first slot, an incoming mapCaptureSoft of 7 keeps it
  // and 9 deletes it.
  const int32_t named[2] = {incoming.mapCaptureSoft, incoming.screenCaptureSoft};
  for (int i = 0; i < 2; ++i) {
    if (ownedSoft_[i] == -1 || ownedSoft_[i] == named[i]) continue;
    DeleteSoftImage(ownedSoft_[i]);
    ownedSoft_[i] = -1;
  }
}

void Game_Screen::TakeSoftImagesOf(Game_Screen& other) {
  for (int i = 0; i < 2; ++i) {
    if (other.ownedSoft_[i] == -1) continue;
    ownedSoft_[i] = other.ownedSoft_[i];
    other.ownedSoft_[i] = -1;
  }
}

void Game_Screen::Initialize() {
  const int scale = std::max(WindowScale, 1);
  const int gameWidth = ScreenPixelWidth / scale;
  // A 1280-pixel screen at scale 2 is 640 game pixels wide, giving font sizes 22 and 10.
  baseFontSize = gameWidth >= 800 ? 28 : gameWidth >= 640 ? 22 : 12;
  rubyFontSize = gameWidth >= 640 ? 10 : 5;

  elapsedFrames = 0;
  bgmVolumeCorrection = bgsVolumeCorrection = seVolumeCorrection = 100;
  characterDrawOffset = 0;

  pauseCursorX = static_cast<int16_t>(ChipSize * 10);
  pauseCursorY = static_cast<int16_t>(ChipSize * 4.3);
  keyboardInputX = static_cast<int16_t>(ChipSize * 4.7);
  keyboardInputY = static_cast<int16_t>(ChipSize * 12.5);

  // The frame-rate mode in force, and its speed factor.
  frameSkipLevel = std::clamp(GameIniSettings.FrameSkip, 0, 2);
  speedFactor = kFrameRateFactors[frameSkipLevel];

  smoothZoom = 0;
  fontThickness = 5;
  nextPictureNearest = 0;
  diagonalSpeedX = diagonalSpeedY = 100;

  SetEffect(-1, 0, 0, 0, 0);
  stage1ColorMode = stage2ColorMode = 0;

  // Integer division, so scale 3 gives 4; older behaviour versions get -999 instead.
  const int margin = GameInfo.BehaviourVersion() >= kChoiceMarginVersion ? 14 / scale : -999;
  choiceMarginX = choiceMarginY = margin;

  languageSetting = -1;
  titleExtra.clear();
  fontFaces.clear();
  // This reserves capacity only: fontFaces stays empty while fontSlotStatus gets five zeros.
  fontFaces.reserve(kFontSlots);
  fontSlotStatus.assign(kFontSlots, 0);
}
