// Characters on the map: the map events, the player and the five followers.
// The one class hierarchy of the game state: Game_Event and Game_Player
// derive from Game_Character, and `Refresh` is its only virtual operation.
//
// Units: cells in half tiles (a character covers the 2-by-2 block whose
// top-left cell is its position), fine positions in quarter pixels (one half
// tile is 2T quarter pixels, T = ChipSize), directions as numpad codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/event_command.h"

struct SaveDataBuffer;
class Game_CharacterSprite;

// Character ids: map events 0 and above, the player, followers 1..5 below it.
constexpr int32_t CHARACTER_ID_PLAYER = -2;
constexpr int32_t CHARACTER_ID_FIRST_FOLLOWER = -3;
constexpr int32_t CHARACTER_LAYERED_CHIP_SLOTS = 5;
// A shake count from here on never ends.
constexpr int32_t CHARACTER_ENDLESS_SHAKE = 100000;
// The shadow number (contactRange[0]) that draws no shadow.
constexpr int32_t CHARACTER_NO_SHADOW = 255;

// How many times a character's row was written other than by
// Game_Character::SetCell (a plain assignment, and a character made, copied
// or destroyed) or its id was written at all. The map's event index
// (event_row_index.h) rebuilds when it changes. A change stamp, not game
// state: it only grows and no reset puts it back, so an index built before a
// reset never matches again.
extern uint64_t UntrackedRowWrites;

// A character's row (its y cell). It reads as an int32_t; every write but
// Game_Character::SetCell counts in UntrackedRowWrites.
class CharacterRow {
 public:
  // Implicit both ways: a row reads and is written as a plain number.
  CharacterRow(int32_t v = 0) : v_(v) { ++UntrackedRowWrites; }
  CharacterRow(const CharacterRow& o) : v_(o.v_) { ++UntrackedRowWrites; }
  ~CharacterRow() { ++UntrackedRowWrites; }
  CharacterRow& operator=(const CharacterRow& o) { return *this = o.v_; }
  CharacterRow& operator=(int32_t v) {
    v_ = v;
    ++UntrackedRowWrites;
    return *this;
  }
  CharacterRow& operator+=(int32_t d) { return *this = v_ + d; }
  CharacterRow& operator-=(int32_t d) { return *this = v_ - d; }
  operator int32_t() const { return v_; }

 private:
  friend class Game_Character;
  int32_t v_;
};

// A character's id. It reads as an int32_t; every write counts in
// UntrackedRowWrites, as the map's event index finds events by id. Made,
// copied and destroyed only with its character, whose row counts those.
class CharacterIdField {
 public:
  // Implicit both ways: an id reads and is written as a plain number.
  CharacterIdField(int32_t v) : v_(v) {}
  CharacterIdField(const CharacterIdField&) = default;
  CharacterIdField& operator=(const CharacterIdField& o) { return *this = o.v_; }
  CharacterIdField& operator=(int32_t v) {
    v_ = v;
    ++UntrackedRowWrites;
    return *this;
  }
  operator int32_t() const { return v_; }

 private:
  int32_t v_;
};

class Game_Character {
 public:
  Game_Character();
  // Program load: a global built before the basic data exists takes the
  // defaults only (the title point applies the settings).
  struct AtProgramLoad {};
  explicit Game_Character(AtProgramLoad) {}
  virtual ~Game_Character() = default;
  Game_Character(const Game_Character&) = default;
  Game_Character& operator=(const Game_Character&) = default;
  Game_Character(Game_Character&&) = default;
  Game_Character& operator=(Game_Character&&) = default;

  // The one virtual operation: nothing for characters and the player, the
  // page refresh for map events (0 full, other values the appearance only).
  virtual void Refresh(int mode) { (void)mode; }

  // ---- characters ----------------------------------------------------------------------------
  // Step size, two-row collision and the rest and base patterns from the basic data.
  void ApplyMovementSettings();
  // Stores the chip file name and derives the chip kind from it.
  void SetGraphic(const std::string& name);
  const std::string& GraphicName() const { return graphicName; }
  // Slot 1..5 (clamped); trailing empty names are dropped.
  void SetLayeredChip(const std::string& name, int32_t slot);
  void StartColorFlash(int32_t color, int32_t frames);
  void StartShake(int32_t amplitudeX, int32_t amplitudeY, int32_t count, int32_t halfSwingFrames);
  void StartColorPulse(int32_t color, int32_t mode, int32_t period);
  void StartOpacityFade(int32_t target, int32_t frames);
  // Fine position away from the cell's; stores the answer in movingNow.
  bool IsMoving();
  bool WasMovingRecently() const { return movingNow || movingLastFrame || movingTwoFramesAgo; }
  bool IsJumping() const { return jumpCount > 0; }
  void ResetAnimation();
  bool IsTurnedToPlayer() const { return turnedToPlayer != 0; }
  void TurnToPlayerForEvent();
  void RestoreDirectionAfterEvent();
  // The one write of a position that keeps the map's event row index (every
  // step, jump, pixel move, wrap, transfer and script placing goes here).
  void SetCell(int32_t cellX, int32_t cellY);
  // Places the character at (x, y) in tiles (unit 0) or half tiles (unit 1).
  void MoveTo(int32_t x, int32_t y, int32_t unit);
  int32_t GetScreenX(bool wrap) const;
  int32_t GetScreenY(bool wrap) const;
  int32_t GetSortY() const;
  int32_t GetPriorityBoost() const { return alwaysOnTop ? 999 : 0; }
  int32_t GetTerrainTag() const;
  // The shown-graphic test of the collision rules: a chip name or a graphic number.
  bool ShowsGraphic() const { return !graphicName.empty() || graphicNumber != -1; }
  // The target fine position of the current cell.
  int32_t TargetFineX() const;
  int32_t TargetFineY() const;

  // The save record; ReadSave answers false on a short buffer (overrun flag set).
  void WriteSave(SaveDataBuffer& b) const;
  bool ReadSave(SaveDataBuffer& b);

  // ---- movement and animation ------------------------------------------------------------------
  void Update();
  void UpdateJump();
  void UpdateMove();
  void UpdateStop();
  void ResetStopCount() { stopCount = 0; }
  bool StepDown(bool turnFirst);
  bool StepLeft(bool turnFirst);
  bool StepRight(bool turnFirst);
  bool StepUp(bool turnFirst);
  bool StepDownLeft(bool turnFirst);
  bool StepDownRight(bool turnFirst);
  bool StepUpLeft(bool turnFirst);
  bool StepUpRight(bool turnFirst);
  // A step in numpad direction d (1..9 but 5) with turn first; false for other values.
  bool StepInDirection(int32_t d, bool turnFirst);
  void StepRandom();
  void StepTowardPlayer();
  // Mode 1: toward character `a` (map event, -2 player, -3..-7 follower);
  // mode 0: toward tile (a, b).
  void StepTowardTarget(int32_t mode, int32_t a, int32_t b = 0);
  void StepAwayFromPlayer();
  void StepForward();
  void StepBackward();
  void Jump(int32_t dx, int32_t dy);
  void FaceDown();
  void FaceLeft();
  void FaceRight();
  void FaceUp();
  void FaceDownLeft();
  void FaceDownRight();
  void FaceUpLeft();
  void FaceUpRight();
  void TurnRight();
  void TurnLeft();
  void TurnRandomSide();
  void FaceRandom();
  void FaceTowardPlayer();
  void FaceAwayFromPlayer();
  void FaceVector(int32_t dx, int32_t dy);
  void MoveByPixels(int32_t dx, int32_t dy);

  // ---- passability -----------------------------------------------------------------------------
  // May this character step from (x, y) toward d (0: onto the cell itself)?
  bool CanStep(int32_t x, int32_t y, int32_t d) const;

  // ---- move routes -----------------------------------------------------------------------------
  void StartForcedMoveRoute(const Data_MoveRoute& route);
  bool IsForcedRouteRunning() const { return routeActive != 0; }
  // Runs the current route for one frame with the plain step operations.
  void RunMoveRoute();

  // ---- character information for scripts (built with the map world's events) ------------------
  bool ReadInfoField(int32_t field, int32_t& value) const;
  void WriteInfoField(int32_t field, int32_t value);

  // ---- fields, in record order -----------------------------------------------------------------
  std::string graphicName;  // set through SetGraphic
  CharacterIdField id = CHARACTER_ID_PLAYER;  // counted by the map's event index
  int32_t x = 0;
  CharacterRow y = 0;  // written through SetCell
  int32_t fineX = 0, fineY = 0;
  int32_t graphicNumber = -1;
  int16_t opacity = 255;
  int16_t blendMode = 0;
  int16_t direction = 2;
  int16_t pattern = 1;
  int16_t restPattern = 1;
  int16_t pageDirection = 2;
  int16_t chipKind = 0;  // 0 plain, 1 "T", 2 "TX", -1 a single image
  uint8_t routeActive = 0;
  uint8_t through = 0;
  uint8_t isPlayer = 0;
  uint8_t eightDirectionChip = 0;
  int16_t moveType = 0;
  int16_t moveSpeed = 3;
  int16_t animationSpeed = 2;
  int16_t frequency = 6;
  int16_t animationStep = 0;
  int16_t basePattern = 1;
  int32_t stopCount = 0;
  int32_t jumpCount = 0;
  int32_t jumpPeak = 0;
  int32_t waitCount = 0;
  int32_t savedFacing = 0;
  Data_MoveRoute currentRoute;
  Data_MoveRoute savedRoute;
  // Held in 32 bits: a route may hold 65,536 commands, more than 16 bits count.
  int32_t routeIndex = 0;
  int32_t savedRouteIndex = 0;
  uint8_t walkingAnimation = 1;
  uint8_t steppingAnimation = 0;
  uint8_t directionFix = 0;
  uint8_t alwaysOnTop = 0;
  uint8_t turnedToPlayer = 0;
  int32_t stepSize = 1;
  uint8_t twoRowCollision = 0;
  uint8_t slideAlongWalls = 0;
  uint8_t temporarySlide = 0;
  int16_t spriteByteSeen = -1;
  uint8_t erased = 0;
  uint8_t isFollower = 0;
  uint8_t stepped = 0;
  uint8_t movingNow = 0, movingLastFrame = 0;
  int32_t altitude = 0;
  std::vector<int32_t> reservedList;
  int32_t chipCellWidth = 0, chipCellHeight = 0;  // written by the sprite, not saved
  int32_t tintColor = 0, tintDuration = 1, tintRemaining = 0;
  int32_t shakeX = 0, shakeY = 0;
  int32_t shakeCount = 0;
  int32_t shakeHalfSwingFrames = 1;
  int32_t shakeSwingRemaining = 0;
  int32_t shakeOffsetX = 0, shakeOffsetY = 0;
  int32_t pulseColor = 0, pulsePeriod = 0, pulsePhase = 0, pulseMode = 0;
  int32_t lastStepDirection = 0;
  uint8_t movingTwoFramesAgo = 0;
  std::vector<uint8_t> contactRange = {0};  // shadow number, then the touch-range widening
  std::vector<int32_t> stepHistory;         // player only, newest first
  int32_t fadeTarget = 0, fadeStart = 0, fadeRemaining = 0, fadeDuration = 0;
  std::vector<std::string> layeredChips;
  int32_t cellOverride = 0;
  int32_t walkInPlace = 0;
  int32_t layeredChipsChanged = 0;
  uint8_t masked = 0;
  Game_CharacterSprite* sprite = nullptr;  // not owned; the sprite sets it each draw
  int32_t pixelOffsetX = 0, pixelOffsetY = 0;
  int32_t pixelMoving = 0;
  int32_t crossedCell = 0;
  int32_t pixelRequestX = 0, pixelRequestY = 0;
  int32_t movedX = 0, movedY = 0;
  int32_t movedXLast = 0, movedXBefore = 0, movedYLast = 0, movedYBefore = 0;
  std::vector<int32_t> pixelHistoryX, pixelHistoryY;  // player only, newest first
  uint8_t pixelMoved = 0;
  double animationCounter = 0;
  // Set while a map event's steps first test whether they touch the player:
  // its random and approach moves and the plain steps of its own route (not
  // saved).
  uint8_t touchSteps = 0;

 protected:
  // One frame of the current route. A map event's own route (`ownRoute`)
  // always waits for a step to end, and only its plain steps (down .. up-right,
  // random, toward the player, forward) test whether they touch the player.
  void RunRoute(bool ownRoute);

 private:
  // Face operations: nothing with direction fix, else direction and stop count.
  void Face(int32_t d);
  bool StepStraight(int32_t d, bool turnFirst);
  bool StepDiagonal(int32_t d, bool turnFirst);
  void FaceDiagonal(int32_t d);
  void RecordStepForFollowers(int32_t d);
  // A map event's touch test before a step toward d (defined with the events).
  void CheckTouchBeforeStep(int32_t d);
  void StepTowardCell(int32_t tx, int32_t ty);
  bool MoveStraightTowardAxis(bool horizontal, int32_t delta);
  void UpdateAnimation();
  void UpdateEffects();
  void MoveByPixelsX(int32_t dx);
  void MoveByPixelsY(int32_t dy);
  void ScrollWithPixelMove(int32_t oldFineX, int32_t oldFineY);
  // Move routes.
  int32_t ResolveRouteArgument(int32_t value) const;
  bool RunMoveCommand(const Data_MoveCommand& command);
  void SetRouteVariable(const Data_MoveCommand& command, bool add);
};

// Puts the thresholds back to the unscaled table (program reset).
void ResetAnimationThresholds();
// Map-world units read by every character.
int32_t TileSize();
int32_t GameScreenWidth();
int32_t GameScreenHeight();
