// The player's frame: steps by the direction keys, the camera, the looping
// wrap, its own and forced routes, the touch and action-key triggers, and the
// followers that repeat its steps.
#include <algorithm>

#include "gamedata/basic_data.h"
#include "gamedata/startup_values.h"
#include "interpreter/game_interpreter.h"
#include "mapworld/game_map.h"
#include "mapworld/game_player.h"
#include "mapworld/map_math.h"
#include "mapworld/page_triggers.h"
#include "presentation/game_screen.h"
#include "shellstate/game_input.h"
#include "shellstate/game_system.h"

namespace {

// A trigger kind is used as a bit number, so one mask can name several kinds and InMask tests them
// all with a single shift.
constexpr int kMaskAction = 1 << kTriggerActionKey;
constexpr int kMaskTouch = (1 << kTriggerTouchByPlayer) | (1 << kTriggerTouchByEvent);
constexpr int kMaskEventTouch = 1 << kTriggerTouchByEvent;
constexpr size_t kPixelHistoryPerSpacing = 18;

// Directions are laid out like a numeric keypad: 1, 4 and 7 go left, 3, 6 and 9 go right, and the
// rest, 0 and 5 included, give 0. Dy does the same for rows, which grow downward.
int32_t Dx(int32_t d, int32_t s) { return (d == 3 || d == 6 || d == 9) ? s : (d == 1 || d == 4 || d == 7) ? -s : 0; }
int32_t Dy(int32_t d, int32_t s) { return (d == 1 || d == 2 || d == 3) ? s : (d == 7 || d == 8 || d == 9) ? -s : 0; }

// The range check comes first because shifting by a negative amount or by the full width of an int
// is undefined.
bool InMask(const Game_Event& e, int mask) { return e.trigger >= 0 && e.trigger < 31 && (mask >> e.trigger) & 1; }

// The key direction the permissions allow: a diagonal falls back to its
// permitted part.
int32_t PermittedDirection(int32_t d, const Game_Input& in) {
  const bool down = in.playerDownEnabled, left = in.playerLeftEnabled, right = in.playerRightEnabled,
             up = in.playerUpEnabled;
  // With up allowed and right forbidden, direction 9 becomes 8; with both forbidden it becomes 0,
  // which UpdateInput takes as no step.
  auto pick = [](bool v, bool h, int32_t both, int32_t vOnly, int32_t hOnly) {
    return v && h ? both : v ? vOnly : h ? hOnly : 0;
  };
  switch (d) {
    case 2: return down ? 2 : 0;
    case 4: return left ? 4 : 0;
    case 6: return right ? 6 : 0;
    case 8: return up ? 8 : 0;
    case 1: return pick(down, left, 1, 2, 4);
    case 3: return pick(down, right, 3, 2, 6);
    case 7: return pick(up, left, 7, 8, 4);
    case 9: return pick(up, right, 9, 8, 6);
    default: return 0;
  }
}

// The events of row r around (ex range) as the trigger tests see them.
bool OnRow(const Game_Event& e, int64_t r, int64_t tp, int64_t extraBelow) {
  // A two-row player (tp = 1) reaches one row up, and a two-row event is also met from the row
  // above its own. With r = 10, tp = 1 and no vertical range, rows 9 and 10 match, and row 11 too
  // for a two-row event.
  const int64_t rv = e.GetContactRange(1);
  return r - tp - rv <= e.y && e.y <= r + rv + (e.twoRowCollision ? 1 : 0) + extraBelow;
}

}  // namespace

// ---- the frame ----------------------------------------------------------------------------------

bool Game_Player::InputAllowed() {
  if (IsMoving() || MainScriptRunning() || routeActive) return false;
  const Game_System& sys = GameSystem;
  return !sys.message.windowShowing && !sys.transition.running && !sys.transition.screenFrozen;
}

// The order matters: input may begin a step, the base update carries it out, followers and camera
// then use this frame's displacement, and only afterwards is the position wrapped and are the
// touch triggers tested on the final cell.
void Game_Player::Update(bool input, bool movement) {
  const int32_t startX = x, startY = y;
  const bool wasMoving = IsMoving();
  if (input && InputAllowed()) {
    UpdateInput();
    // InputAllowed is asked again because UpdateInput may just have begun a step, and the action
    // key must not act from a cell the player is leaving.
    if (GameInput.playerDecideEnabled && GameInput.gameDecidePressed && InputAllowed()) {
      CheckTriggersHere(kMaskAction);
      CheckTriggersInFront(kMaskAction);
    }
  }
  if (!movement) return;
  if (GameScreen.heroShadow != spriteByteSeen && !contactRange.empty())
    contactRange[0] = static_cast<uint8_t>(GameScreen.heroShadow & 0xFF);
  // A cell changed by the input is remembered, so the trigger test below counts the player as
  // having moved even if it was at rest when the frame began.
  if (x != startX || y != startY) movedByInput = 1;
  // Taken before the base update so that FollowWithCamera sees just this frame's movement. The
  // wrap comes after it, or a jump of a whole map width would count as movement.
  const int32_t oldFineX = fineX, oldFineY = fineY;
  Game_Character::Update();
  // Must come before UpdateFollowers, which reads the pixelMoved flag set here and clears it.
  RecordPixelMove(movedX, movedY);
  UpdateFollowers();
  if (!GameScreen.scrollLocked) FollowWithCamera(oldFineX, oldFineY);
  WrapOnLoopingMap();
  if (GameScreen.moveDuringEvents || !MainScriptRunning()) {
    const int64_t f = frequency;
    // The wait grows with the square of the frequency value: 3 means more than 180 counts of
    // standing still. The 64-bit product cannot overflow.
    if (stopCount > 20 * f * f && moveType == 1) RunMoveRoute();
  }
  if (routeActive) RunMoveRoute();
  CheckPixelTouch();
  if (!IsMoving() || crossedCell) {
    // On arrival or on crossing into a new cell both touch kinds are tested. A player who simply
    // stands still is tested for the event-touch kind alone, so a player-touch event does not
    // restart every frame under its feet.
    if (wasMoving || movedByInput || crossedCell) {
      movedByInput = 0;
      CheckTriggersHere(kMaskTouch);
    } else {
      CheckTriggersHere(kMaskEventTouch);
    }
  }
  // These fields describe a single frame. CheckPixelTouch and the trigger test above still need
  // them, so they are cleared last.
  pixelMoving = 0;
  crossedCell = 0;
  pixelRequestX = pixelRequestY = 0;
  movedX = movedY = 0;
}

void Game_Player::UpdateInput() {
  const Game_Input& in = GameInput;
  const int32_t d = GameInfo.Byte(GIB_MoveDirections) == 8 ? PermittedDirection(in.direction8, in)
                                                            : PermittedDirection(in.direction4, in);
  // Odd numbers are the diagonals, refused unless eight directions are set.
  if (d == 0 || (GameInfo.Byte(GIB_MoveDirections) != 8 && (d & 1))) return;
  InputStep(d, !directionFix);
}

bool Game_Player::InputStep(int32_t d, bool turnFirst) {
  // The target cell is tested before the step and whatever its outcome, so an event that blocks
  // the way is still touched. Direction 0 leaves out the widening for pixel offsets.
  CheckTouchTriggers(SaturateInt32(int64_t{x} + Dx(d, stepSize)), SaturateInt32(int64_t{y} + Dy(d, stepSize)), 0);
  return StepInDirection(d, turnFirst);
}

void Game_Player::FollowWithCamera(int32_t oldFineX, int32_t oldFineY) {
  const int64_t t = TileSize();
  // The scroll value at which the player's tile sits in the middle, in quarter pixels. With a 640
  // pixel wide screen, 32 pixel tiles and no centre offset it is 2 * 608 = 1216, or 304 pixels, so
  // the tile covers 304 to 336.
  const int64_t tx = 2 * (GameScreenWidth() + 2LL * GameScreen.heroCentreX - t);
  const int64_t ty = 2 * (GameScreenHeight() + 2LL * GameScreen.heroCentreY - t);
  auto distance = [](int64_t fine, int64_t scroll, bool loops, int32_t tiles) {
    int64_t p = fine - scroll;
    // When the view spans the seam, the player may have a smaller coordinate than the scroll. On a
    // map 20 tiles wide with 32 pixel tiles, 100 - 2400 = -2300 becomes 260 after adding 2560.
    if (loops && p < 0) p += 4LL * tiles * TileSize();
    return p;
  };
  const int64_t px = distance(fineX, GameMap.displayX, GameMap.loopX, GameMap.GetWidth());
  const int64_t py = distance(fineY, GameMap.displayY, GameMap.loopY, GameMap.GetHeight());
  const int64_t dx = int64_t{fineX} - oldFineX, dy = int64_t{fineY} - oldFineY;
  // The map scrolls by the player's own movement, and just when the player moves away from the
  // centre point on that side. Walking back toward the centre leaves the view where it is.
  if (dy > 0 && py > ty) GameMap.ScrollDown(SaturateInt32(dy));
  if (dx < 0 && px < tx) GameMap.ScrollLeft(SaturateInt32(-dx));
  if (dx > 0 && px > tx) GameMap.ScrollRight(SaturateInt32(dx));
  if (dy < 0 && py < ty) GameMap.ScrollUp(SaturateInt32(-dy));
}

void Game_Player::WrapOnLoopingMap() {
  const int64_t t2 = 2LL * TileSize();
  const bool locked = GameScreen.scrollLocked != 0;
  // By division: one move however far outside the player stands.
  if (GameMap.loopX && GameMap.GetWidth() > 0 && fineX == x * t2) {
    const int64_t n = 2LL * GameMap.GetWidth();
    if (x < 0 || x >= n) {
      // The view moves by the same whole laps as the player, which keeps the picture still. With n
      // = 40, x = -1 becomes 39 and laps is 1; x = 41 becomes 1 and laps is -1.
      const int64_t laps = (WrapIndex(x, n) - x) / n;
      SetCell(static_cast<int32_t>(WrapIndex(x, n)), y);
      fineX = SaturateInt32(x * t2);
      if (!locked) GameMap.displayX = SaturateInt32(GameMap.displayX + laps * n * t2);
    }
  }
  if (GameMap.loopY && GameMap.GetHeight() > 0 && fineY == y * t2) {
    const int64_t n = 2LL * GameMap.GetHeight();
    if (y < 0 || y >= n) {
      const int64_t laps = (WrapIndex(y, n) - y) / n;
      SetCell(x, static_cast<int32_t>(WrapIndex(y, n)));
      fineY = SaturateInt32(y * t2);
      if (!locked) GameMap.displayY = SaturateInt32(GameMap.displayY + laps * n * t2);
    }
  }
}

void Game_Player::CheckPixelTouch() {
  if (pixelRequestX == 0 && pixelRequestY == 0) return;
  // A player shifted right within its cell already overlaps the next column, so its left neighbour
  // is column x itself and not x - 1. The same holds for rows.
  const int32_t ox = pixelOffsetX >= 1 ? 1 : 0, oy = pixelOffsetY >= 1 ? 1 : 0;
  const int64_t right = int64_t{x} + 1, left = int64_t{x} - 1 + ox;
  const int64_t down = int64_t{y} + 1, up = int64_t{y} - 1 + oy;
  const int sx = pixelRequestX > 0 ? 1 : pixelRequestX < 0 ? -1 : 0;
  const int sy = pixelRequestY > 0 ? 1 : pixelRequestY < 0 ? -1 : 0;
  const int64_t cx = sx > 0 ? right : sx < 0 ? left : x;
  const int64_t cy = sy > 0 ? down : sy < 0 ? up : int64_t{y};
  // Indexed by the signs of the request plus one: right and up (1, -1) reads row 0, column 2,
  // which is 9. The middle 5 is not reached, as an empty request has already returned.
  static constexpr int32_t kDirection[3][3] = {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}};
  CheckTouchTriggers(SaturateInt32(cx), SaturateInt32(cy), kDirection[sy + 1][sx + 1]);
  FaceVector(pixelRequestX, pixelRequestY);
}

// ---- triggers -----------------------------------------------------------------------------------

bool Game_Player::CheckTriggersHere(int mask) {
  if (MainScriptRunning()) return false;
  const int64_t tp = twoRowCollision ? 1 : 0;
  bool started = false;
  for (size_t i = 0; i < GameMap.events.size(); ++i) {
    Game_Event& e = GameMap.events[i];
    if (!InMask(e, mask) || e.IsJumping() || !OnRow(e, y, tp, 0)) continue;
    // Event-touch events reach one half tile further to each side. With x = 10 and no range, they
    // match in columns 9 to 11, others in column 10 alone.
    const int64_t rh = e.GetContactRange(0) + (e.trigger == kTriggerTouchByEvent ? 1 : 0);
    if (x - rh <= e.x && e.x <= x + rh) {
      e.RequestStart();
      started = true;
    }
  }
  return started;
}

void Game_Player::CheckTouchTriggers(int32_t tx, int32_t ty, int32_t d) {
  if (MainScriptRunning()) return;
  const int64_t tp = twoRowCollision ? 1 : 0;
  // A player moving sideways while shifted down covers part of the row below, so events there
  // count too. The next line does the same for the column to the right in vertical movement.
  const int64_t below = (d == 4 || d == 6) && pixelOffsetY > 0 ? 1 : 0;
  const int64_t rightMore = (d == 2 || d == 8) && pixelOffsetX > 0 ? 1 : 0;
  for (size_t i = 0; i < GameMap.events.size(); ++i) {
    Game_Event& e = GameMap.events[i];
    if (!InMask(e, kMaskTouch) || e.IsJumping() || !OnRow(e, ty, tp, below)) continue;
    const int64_t rh = e.GetContactRange(0);
    // Characters are two half tiles wide, so a neighbouring column already overlaps: tx = 10
    // without range matches 9 to 11. Events that can be stepped on are left to CheckTriggersHere.
    if (tx - rh - 1 <= e.x && e.x <= tx + rh + 1 + rightMore && !e.IsSteppable()) e.RequestStart();
  }
}

bool Game_Player::CheckTriggersInFront(int mask) {
  if (MainScriptRunning()) return false;
  const int32_t d = direction;
  const int64_t s = stepSize;
  int64_t bx = int64_t{x} + Dx(d, static_cast<int32_t>(s));
  // Facing up, a two-row player looks two rows above its own whatever the step size, since its
  // upper row is already y - 1.
  int64_t by = (d == 7 || d == 8 || d == 9) && twoRowCollision ? int64_t{y} - 2 : int64_t{y} + Dy(d, static_cast<int32_t>(s));
  // A pixel offset to the right or down brings the cell on the left or above one half tile nearer.
  if ((d == 1 || d == 4 || d == 7) && pixelOffsetX >= 1) ++bx;
  if ((d == 7 || d == 8 || d == 9) && pixelOffsetY > 0) ++by;
  const int64_t w2 = 2LL * GameMap.GetWidth(), h2 = 2LL * GameMap.GetHeight();
  if (GameMap.loopX && w2 > 0) bx = bx >= w2 - 1 ? bx + 1 - w2 : bx < 0 ? bx + w2 : bx;
  if (GameMap.loopY && h2 > 0) by = by >= h2 - 1 ? by + 1 - h2 : by < 0 ? by + h2 : by;
  // Facing sideways, the upper row of a two-row player can also meet an event.
  const int64_t o = (d == 4 || d == 5 || d == 6) && twoRowCollision ? 1 : 0;
  const int64_t below = (d == 4 || d == 6) && pixelOffsetY > 0 ? 1 : 0;
  const int64_t rightMore = (d == 2 || d == 8) && pixelOffsetX > 0 ? 1 : 0;
  // Starts the first match in list order, so one key press starts at most one event in front.
  auto startFirst = [&](int64_t cx, int64_t row, int64_t up, int64_t down, int64_t right) {
    for (size_t i = 0; i < GameMap.events.size(); ++i) {
      Game_Event& e = GameMap.events[i];
      if (!InMask(e, mask) || e.IsJumping() || e.IsSteppable()) continue;
      const int64_t rv = e.GetContactRange(1), rh = e.GetContactRange(0);
      if (e.y < row - up - rv || e.y > row + rv + (e.twoRowCollision ? 1 : 0) + down) continue;
      if (e.x < cx - rh - 1 || e.x > cx + rh + 1 + right) continue;
      e.RequestStart();
      return true;
    }
    return false;
  };
  if (startFirst(bx, by, o, below, rightMore)) return true;
  if (!GameMap.IsCounterCell(SaturateInt32(bx), SaturateInt32(by))) return false;
  // Nothing was found in front but the cell is a counter, so the search goes on two half tiles,
  // one full tile, beyond it. This second search has no extra reach for offsets or the upper row.
  const int64_t acrossX = bx + Dx(d, 2);
  const int64_t row = by + Dy(d, 2);
  return startFirst(acrossX, row, 0, 0, 0);
}

// ---- followers ----------------------------------------------------------------------------------

void Game_Player::RecordPixelMove(int32_t dx, int32_t dy) {
  pixelMoved = 0;
  if (dx == 0 && dy == 0) return;
  // The newest movement goes to the front, so an index is an age in moving frames; frames without
  // movement add nothing. Both lists grow together, even if one part is 0, to keep their indices
  // matched.
  pixelHistoryX.insert(pixelHistoryX.begin(), dx);
  pixelHistoryY.insert(pixelHistoryY.begin(), dy);
  pixelMoved = 1;
}

void Game_Player::UpdateFollowers() {
  const bool follow = GameScreen.followersShown != 0;
  const int64_t spacing = std::max<int64_t>(GameScreen.followerSpacing, 1);
  const int64_t t2 = 2LL * TileSize();
  for (size_t i = 0; i < followers.size(); ++i) {
    Game_Character& f = followers[i];
    if (follow) f.moveSpeed = moveSpeed;
    // A shadow list shorter than the followers counts as -1 (the player's shadow).
    const int32_t shadow = i < GameScreen.followerShadows.size() ? GameScreen.followerShadows[i] : -1;
    if (f.contactRange.empty()) f.contactRange.push_back(0);
    // -1 copies the player's shadow and -2 or less means none; other values keep their low byte.
    f.contactRange[0] = static_cast<uint8_t>(shadow == -1 ? GameScreen.heroShadow & 0xFF : shadow <= -2 ? CHARACTER_NO_SHADOW : shadow & 0xFF);
    if (follow) {
      if (stepped) {
        // Each follower repeats an older step than the one before it: with spacing 2, the first
        // reads entry 2 and the second entry 4. Where the history is too short the step is 0 and
        // the follower waits.
        const size_t at = static_cast<size_t>((static_cast<int64_t>(i) + 1) * spacing);
        const int32_t d = followInStep ? pendingStep : at < stepHistory.size() ? stepHistory[at] : 0;
        if (d >= 1 && d <= 9 && d != 5) f.StepInDirection(d, true);
      }
      if (pixelMoved) {
        int32_t px = 0, py = 0;
        // Pixel movement counts three history entries for each unit of spacing, so spacing 2 puts
        // the first follower at entry 6 and the second at entry 12.
        const int64_t every = GameScreen.followerSpacing < 1 ? 1 : int64_t{GameScreen.followerSpacing} * 3;
        const size_t at = followInStep ? 0 : static_cast<size_t>((static_cast<int64_t>(i) + 1) * every);
        const bool have = followInStep ? pixelHistoryX.size() >= 2 : at < pixelHistoryX.size();
        if (have && at < pixelHistoryY.size()) {
          px = pixelHistoryX[at];
          py = pixelHistoryY[at];
        }
        f.MoveByPixels(px, py);
        f.FaceVector(px, py);
      }
    }
    // Runs even when followers are not shown, so a movement already begun still proceeds.
    f.Update();
    // The same wrap as the player's, but without moving the view, which follows the player alone.
    if (GameMap.loopX && GameMap.GetWidth() > 0 && f.fineX == f.x * t2) {
      const int64_t n = 2LL * GameMap.GetWidth();
      if (f.x < 0 || f.x >= n) {
        f.SetCell(static_cast<int32_t>(WrapIndex(f.x, n)), f.y);
        f.fineX = SaturateInt32(f.x * t2);
      }
    }
    if (GameMap.loopY && GameMap.GetHeight() > 0 && f.fineY == f.y * t2) {
      const int64_t n = 2LL * GameMap.GetHeight();
      if (f.y < 0 || f.y >= n) {
        f.SetCell(f.x, static_cast<int32_t>(WrapIndex(f.y, n)));
        f.fineY = SaturateInt32(f.y * t2);
      }
    }
  }
  // The history keeps its length; an empty one has nothing to drop.
  if (stepped && !followInStep && !stepHistory.empty()) stepHistory.pop_back();
  // Drops the oldest movement once the list exceeds 18 entries per unit of spacing: with spacing 2
  // it settles at 36.
  if (pixelMoved && !followInStep && static_cast<int64_t>(pixelHistoryX.size()) >
                                             static_cast<int64_t>(kPixelHistoryPerSpacing) * GameScreen.followerSpacing) {
    pixelHistoryX.pop_back();
    if (!pixelHistoryY.empty()) pixelHistoryY.pop_back();
  }
  // Cleared after the loop so that every follower sees the same step, and the next frame does not
  // repeat it.
  stepped = 0;
  pixelMoved = 0;
}
