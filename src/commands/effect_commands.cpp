// The effect command: effects on a range of pictures, on one character or on
// the whole screen, and the screen mask.
#include "commands/effect_commands.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "commands/command_registry.h"
#include "commands/command_text.h"
#include "gamedata/error_report.h"
#include "interpreter/debug_text.h"
#include "interpreter/game_interpreter.h"
#include "mapworld/game_character.h"
#include "mapworld/game_event.h"
#include "mapworld/game_map.h"
#include "mapworld/game_player.h"
#include "messages/messages.h"
#include "presentation/game_screen.h"
#include "presentation/picture_ranges.h"
#include "presentation/screen_mask.h"

namespace {

PictureEffectStep g_pictureEffectStep = &ApplyPictureEffect;

enum Target : int32_t { kPictures = 0, kCharacter = 1, kScreen = 2, kMask = 3 };

constexpr int32_t kPictureMasked = 1001;
constexpr int32_t kPictureUnmasked = 1002;
// Every picture ID a script can name.
constexpr int32_t kFirstPictureId = std::numeric_limits<int32_t>::min() + 1;
constexpr int32_t kLastPictureId = std::numeric_limits<int32_t>::max() - 1;
constexpr int32_t kScreenEffectsNeutral = -1;
constexpr int32_t kLastFollowerId = CHARACTER_ID_FIRST_FOLLOWER - (PLAYER_FOLLOWER_COUNT - 1);
constexpr int32_t kThisEventId = -1;

// The arguments the targets read, each resolved once (a random-number ID
// draws a new number on every read).
struct EffectArgs {
  int32_t kind = 0;
  int32_t frames = 0;
  int32_t lo = 0, hi = 0;
  int32_t e1 = 0, e2 = 0, e3 = 0;
};

EffectArgs ReadArgs(Game_Interpreter& it, bool withRange) {
  EffectArgs a;
  a.kind = (it.Arg(1) >> 4) & 0xFF;
  a.frames = it.ResolvedArg(2);
  if (withRange) {
    const int32_t first = it.ResolvedArg(3), last = it.ResolvedArg(4);
    a.lo = std::min(first, last);
    a.hi = std::max(first, last);
  }
  a.e1 = it.ResolvedArg(5);
  a.e2 = it.ResolvedArg(6);
  a.e3 = it.ResolvedArg(7);
  return a;
}

// Red, green and blue offsets of -100 to 100, each stored + 100 in one byte of the colour.
int32_t OffsetColour(int32_t r, int32_t g, int32_t b) {
  const auto byte = [](int32_t v) { return std::clamp(v, -100, 100) + 100; };
  return byte(r) * 65536 + byte(g) * 256 + byte(b);
}

// The debug trace of the watched pictures the command reaches.
void TraceWatchRange(int32_t lo, int32_t hi) {
  if (!DebugWindowOpen || WatchedPictures.empty()) return;
  const std::string word = TranslateText("Effect");
  for (auto at = WatchedPictures.lower_bound(lo); at != WatchedPictures.end() && *at <= hi; ++at) {
    AppendDebugLogEntry(FormatReportLine(TranslateText("# PictureWatch=> %d <%s>"), *at, word.c_str()) + "\r\n    " +
                        DebugLocationSuffix());
  }
}

void PictureEffect(const EffectArgs& a) {
  g_pictureEffectStep(a.lo, a.hi, a.kind, a.e1, a.e2, a.e3, a.frames);
  TraceWatchRange(a.lo, a.hi);
}

void CharacterEffect(Game_Interpreter& it, const EffectArgs& a) {
  Game_Character* c = FindCharacter(it.CharacterArgument(it.Arg(3)));
  if (!c) return;
  const int32_t colour = OffsetColour(a.e1, a.e2, a.e3);
  switch (a.kind) {
    case 0: c->StartColorFlash(colour, a.frames); break;
    case 1: c->StartShake(a.e1, a.e2, a.e3, a.frames); break;
    case 2: c->StartColorPulse(colour, 0, a.frames); break;
    case 3: c->StartColorPulse(colour, 1, a.frames); break;
    case 4: c->StartOpacityFade(a.e1, a.frames); break;
    case 5: c->cellOverride = a.e1; break;
    case 6: c->altitude = a.e1; break;
    case 7: c->MoveByPixels(a.e1, a.e2); break;
    // A switch, not a value: the argument is never read as a variable.
    case 8: c->walkInPlace = std::clamp(it.Arg(5), 0, 1); break;
    case 50: c->SetGraphic(ExpandCommandText(it, it.StringArg(0))); break;
    case 51: c->SetLayeredChip(ExpandCommandText(it, it.StringArg(0)), a.e1); break;
    default: break;
  }
}

void ScreenEffect(const EffectArgs& a) {
  switch (a.kind) {
    case 0: GameMap.StartZoom(a.e1, a.e2, std::max(a.e3, 1), a.frames); break;
    case 10: GameScreen.SetEffect(kScreenEffectsNeutral, 0, 0, 0, 0); break;
    case 11:
    case 12:
    case 13:
    case 16:
    case 17:
    case 18: GameScreen.SetEffect(a.kind - 10, a.e1, a.e2, a.e3, a.frames); break;
    default: break;
  }
}

// The masked flag of the followers, the player, this interpreter's own map
// event and the map events whose IDs lie in lo to hi.
void MaskCharacters(Game_Interpreter& it, int32_t lo, int32_t hi, uint8_t flag) {
  for (int32_t id = std::max(lo, kLastFollowerId); id <= std::min(hi, CHARACTER_ID_FIRST_FOLLOWER); ++id)
    if (Game_Character* f = GamePlayer.Follower(CHARACTER_ID_FIRST_FOLLOWER - id)) f->masked = flag;
  if (lo <= CHARACTER_ID_PLAYER && CHARACTER_ID_PLAYER <= hi) GamePlayer.masked = flag;
  if (lo <= kThisEventId && kThisEventId <= hi && it.mapEventId != -1)
    if (Game_Event* own = GameMap.EventById(it.mapEventId)) own->masked = flag;
  for (Game_Event& e : GameMap.events)
    if (e.id >= lo && e.id <= hi) e.masked = flag;
}

void MaskEffect(Game_Interpreter& it, const EffectArgs& a) {
  switch (a.kind) {
    case 0:
      g_pictureEffectStep(kFirstPictureId, kLastPictureId, kPictureUnmasked, 0, 0, 0, 0);
      GameScreenMask.Clear();
      break;
    case 1: g_pictureEffectStep(a.lo, a.hi, kPictureMasked, a.e1, a.e2, a.e3, a.frames); break;
    case 2: g_pictureEffectStep(a.lo, a.hi, kPictureUnmasked, a.e1, a.e2, a.e3, a.frames); break;
    case 3: GameScreenMask.Fill(0); break;
    case 4: GameScreenMask.Fill(1); break;
    case 5:
    case 6:
      // The transparency mode is a choice of the command, never a variable.
      GameScreenMask.DrawFile(a.e1, a.e2, it.Arg(7), a.kind == 6 ? 1 : 0, ExpandCommandText(it, it.StringArg(0), true));
      break;
    case 7: MaskCharacters(it, a.lo, a.hi, 1); break;
    case 8: MaskCharacters(it, a.lo, a.hi, 0); break;
    case 9: GameScreen.maskOnMap = 1; break;
    case 10: GameScreen.maskOnMap = 0; break;
    default: break;
  }
}

bool ExecEffect(Game_Interpreter& it) {
  const int32_t target = it.Arg(1) & 0xF;
  // The character target names its character through args[3] itself.
  const EffectArgs a = ReadArgs(it, target != kCharacter);
  switch (target) {
    case kPictures: PictureEffect(a); break;
    case kCharacter: CharacterEffect(it, a); break;
    case kScreen: ScreenEffect(a); break;
    case kMask: MaskEffect(it, a); break;
    default: break;
  }
  return true;
}

}  // namespace

void SetPictureEffectStepForTests(PictureEffectStep step) { g_pictureEffectStep = step ? step : &ApplyPictureEffect; }

void RegisterEffectHandlers() { RegisterCommandHandler(CMD_EFFECT, &ExecEffect); }
