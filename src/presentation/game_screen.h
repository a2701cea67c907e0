// The screen record: one live instance, saved and loaded whole with a game
// and replaced by a fresh one at every title point. It holds the frame-rate
// factor, the main interpreter, the stored values of most system variables,
// the screen tone and flash, two stages of full-screen effects drawn through
// a work screen, the map and screen captures, and the music in force.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interpreter/game_interpreter.h"
#include "shellstate/game_input.h"

struct SaveDataBuffer;

// The tile image list of the tile layers, as parallel lists by slot; not saved.
struct Game_TileLayerSettings {
  std::vector<std::string> files;
  std::vector<int32_t> xOffsets, yOffsets, frameCounts;
};
struct Game_TileLayerExtras {
  std::vector<int32_t> frameDurations;
  std::vector<int32_t> sizes;  // width x 10,000 + height
};

// One filter call a screen-effect stage makes on the work screen.
struct ScreenFilterCall {
  int kind = 0;  // KIT filter kind: 1 Gaussian blur, 5 hue/saturation/brightness
  int p1 = 0, p2 = 0, p3 = 0, p4 = 0;
  bool operator==(const ScreenFilterCall&) const = default;
};

constexpr int SCREEN_FILTER_BLUR = 1;
constexpr int SCREEN_FILTER_HSB = 5;
// Capture kinds of CaptureScreenImage.
constexpr int SCREEN_CAPTURE_MAP = 1;
constexpr int SCREEN_CAPTURE_SCREEN = 2;
constexpr int SCREEN_CAPTURE_RESTORE = 99;
// Longest tone or flash a command can ask for: the counters are 16-bit.
constexpr int SCREEN_MAX_FADE_FRAMES = 32767;

// The fields, in the order the save section and the system variables know
// them. Integers are 32-bit unless the field is marked int16 or byte.
struct Game_ScreenFields {
  float speedFactor = 1.0f;  // 1.0, 0.5 or 0.25 by the frame-rate mode
  Game_Interpreter interpreter;  // the main interpreter
  uint8_t spareFlag1 = 0, spareFlag2 = 0;
  int32_t playTimeSeconds = 0;
  int32_t spareValue = 0;
  int32_t playTimeTick = 0;  // milliseconds into the current second of play time
  int32_t currentBgm = -1, currentBgs = -1;
  int32_t programFps = 0, drawFps = 0;
  int32_t faceNumber = 0;
  int32_t messageX = -1, messageY = -1;
  int32_t choiceX = -1, choiceY = -1;
  int32_t choiceDecideSe = -1, choiceMoveSe = -1, choiceCancelSe = -1;
  int32_t nextChoiceRow = 0;
  // Tone and flash: components -255..255; the flash colour is stored + 255.
  int16_t tone[3] = {0, 0, 0};
  int16_t toneTarget[3] = {0, 0, 0};
  int16_t toneStart[3] = {0, 0, 0};
  int16_t toneCounter = -1;  // frames left of the tone change; -1 none
  int16_t toneDuration = -1;
  int16_t flashColor[3] = {0, 0, 0};
  int16_t flashCounter = -1, flashDuration = -1;
  int32_t saveLoadResult = 0;
  int32_t frameSkipLevel = 0;
  int32_t baseFontSize = 0;  // the default font size in force
  int32_t panoramaNumber = -1, panoramaSpeedX = 0, panoramaSpeedY = 0;
  int32_t fogNumber = -1, fogSpeedX = 0, fogSpeedY = 0, fogBlend = 0, fogOpacity = 255;
  int16_t heroShadow = 0;
  // Key repeat, key configuration, pad direction switches and cursor
  // visibility, read every frame by the input state through LiveInputSettings.
  Game_InputSettings inputSettings;
  int32_t currentSaveNumber = -1;
  uint8_t moveDuringEvents = 0;
  int16_t pauseCursorX = 0, pauseCursorY = 0;
  uint8_t mapDrawingOn = 1;  // 0: the frame draws the captured map instead of the map view
  int16_t followerSpacing = 2;
  int32_t keyboardInputState = 0;
  int16_t keyboardInputX = 0, keyboardInputY = 0;
  int32_t messageSpeed = 120;
  int32_t pictureTextSpeed = 1000000;
  int32_t messageDisplayWait = 1;
  uint8_t showChoiceFrame = 1;
  int32_t scrollLocked = 0;  // the camera stays while the player moves
  int32_t textShadow = 0;
  int32_t mouseInput = 0;
  // The set-transition command's source, duration and wait flag, applied again after a load.
  int32_t transitionImage = -1, transitionValue = 20;
  uint8_t transitionFlag = 0;
  std::vector<std::string> partyMembers;
  std::vector<int32_t> followerShadows = std::vector<int32_t>(5, -1);
  int32_t choiceCursorMode = 0;
  int32_t panoramaMode = 0, fogMode = 0;
  int32_t repeatDecideKey = 0, repeatCancelKey = 0;
  int32_t elapsedFrames = 0;  // advanced modulo 10,000,000 each frame
  std::string messagePrefix, messageSuffix;
  int32_t bgmVolumeCorrection = 100, bgsVolumeCorrection = 100, seVolumeCorrection = 100;
  std::string currentBgmFile;
  std::string currentBgsFile;
  int32_t bgmVolume[3] = {0, 0, 0};  // volume, tempo, loop value
  int32_t bgsVolume[3] = {0, 0, 0};
  std::string panoramaFile, fogFile;
  std::string spareText1, spareText2, spareText3;
  uint8_t followersShown = 1;
  int32_t characterDrawOffset = 0;  // system variable 49: pixels every character sprite is drawn lower
  int32_t keyboardInputAntialias = 1;
  int32_t routesRunWhileMoving = 0;  // system variable 50: move routes run on while a step is in progress
  int32_t rubyFontSize = 5;
  int32_t tileDrawMode = 0;  // system variable 121: 0 tileset images, 1 the tile image list
  Game_TileLayerSettings tileLayerSettings;
  int32_t smoothZoom = 0, nextPictureNearest = 0;
  int32_t fontThickness = 5;
  int32_t mapTilesNotSaved = 0;
  int32_t diagonalSpeedX = 100, diagonalSpeedY = 100;  // percent
  int32_t heroCentreX = 0, heroCentreY = 0;            // pixels
  Game_TileLayerExtras tileLayerExtras;
  int32_t zoomExpansion = 1;  // system variable 139: the zoomed-out map is drawn beyond its edge
  // Screen effects: two stages, each a colour filter (hue, saturation,
  // brightness) and a blur, each changing over its own number of frames.
  int32_t workScreen = -1;
  int32_t effectsOn = 0;
  int32_t stage1ColorMode = 0, stage2ColorMode = 0;  // 0 relative hue, 1 absolute
  int32_t stage1ColorTarget[3] = {0, 0, 0}, stage1ColorStart[3] = {0, 0, 0};
  int32_t stage1BlurTarget = 0, stage1BlurStart = 0;
  int32_t stage1ColorCounter = 0, stage1ColorTotal = 0;
  int32_t stage1BlurCounter = 0, stage1BlurTotal = 0;
  int32_t stage2ColorTarget[3] = {0, 0, 0}, stage2ColorStart[3] = {0, 0, 0};
  int32_t stage2BlurTarget = 0, stage2BlurStart = 0;
  int32_t stage2ColorCounter = 0, stage2ColorTotal = 0;
  int32_t stage2BlurCounter = 0, stage2BlurTotal = 0;
  // Captures: soft images and the images made from them that the pictures
  // "<MAP_SCREENSHOT>" and "<SCREENSHOT>" show.
  int32_t mapCaptureSoft = -1, screenCaptureSoft = -1;
  int32_t mapCaptureImage = -1, screenCaptureImage = -1;
  int32_t mapCaptureRequest = 0, screenCaptureRequest = 0;
  int32_t screenCapturedThisFrame = 0, mapCapturedThisFrame = 0;
  int32_t maskOnMap = 0;  // the screen mask applies to the map's tile layers
  int32_t choiceMarginX = 0, choiceMarginY = 0;
  std::string titleExtra;
  std::vector<std::string> fontFaces;  // requested face of game font slots 0..4
  std::string textEntryFace;
  std::vector<int32_t> fontSlotStatus;  // 1 in use, -1 not installed, 0 no request
  int32_t languageSetting = -1;
};

class Game_Screen : public Game_ScreenFields {
 public:
  // The fresh record: defaults, the interpreter started as the main one, Initialize.
  Game_Screen();
  // The record at program load, before start-up has read anything: defaults
  // only, since other globals may not be constructed yet.
  struct ProgramLoad {};
  explicit Game_Screen(ProgramLoad);
  // The capture soft images belong to the record that made them: a copy (a
  // save snapshot) owns none of them, so destroying it leaves the live
  // captures alone, and a record that takes other values deletes those of
  // its own it no longer names.
  Game_Screen(const Game_Screen& other);
  Game_Screen(Game_Screen&& other) noexcept;
  Game_Screen& operator=(const Game_Screen& other);
  Game_Screen& operator=(Game_Screen&& other) noexcept;
  ~Game_Screen();

  // The defaults that depend on the screen mode; again at start-up once it is set.
  void Initialize();
  float GetSpeedFactor() const { return speedFactor; }

  // ---- tone and flash (screen_tone.cpp) ----
  void StartToneChange(int r, int g, int b, int frames);
  void StartFlash(int r, int g, int b, int frames);
  // Once per frame at the end of the update: tone, flash and effect counters.
  void UpdateTone();
  // The darkening pass (0, 0) before the map view, the additive pass (1, 0)
  // after it, the reset (0, 1); `out` receives the brightness the darkening
  // pass sets.
  void ApplyTone(int additive, int reset, int* out = nullptr);
  void DrawFlash();

  // ---- screen effects (screen_effects.cpp) ----
  void SetEffect(int type, int a, int b, int c, int frames);
  // Stage 0 before the frame's drawing, 1 after the map layer, 2 at the end.
  void ApplyEffects(int stage);
  // The filter calls stage 1 or 2 would make on the work screen this frame.
  std::vector<ScreenFilterCall> StageFilterCalls(int stage) const;
  void EnsureWorkScreen();

  // ---- the save section (screen_save.cpp) ----
  void WriteSave(SaveDataBuffer& b) const;
  // False after an overrun. `live`: the record is the running game's, and the
  // mouse cursor, the work screen and the message language follow it.
  bool ReadSave(SaveDataBuffer& b, bool live);

  // ---- captures (screen_captures.cpp) ----
  // 1 when the capture of `kind` was taken now.
  int CaptureScreenImage(int kind);

 private:
  bool ReadSavedFixedPart(SaveDataBuffer& b);
  bool ReadSavedVersionedPart(SaveDataBuffer& b, bool live);
  bool ReadSavedEffects(SaveDataBuffer& b);
  void ReleaseSoftImagesNotIn(const Game_ScreenFields& incoming);
  void TakeSoftImagesOf(Game_Screen& other);
  int CaptureInto(int32_t& soft, int32_t& image, int ownerSlot);
  // The soft images this record made (map, screen); -1 none.
  int32_t ownedSoft_[2] = {-1, -1};
};

extern Game_Screen GameScreen;
