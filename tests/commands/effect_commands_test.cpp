// The effect command: the range and values handed to the picture step, the
// character effects, the screen effects and zoom, the screen mask and the
// masked flag of characters.
#include <array>
#include <climits>
#include <string>
#include <tuple>
#include <vector>

#include "commands/effect_commands.h"
#include "interpreter/debug_text.h"
#include "interpreter/interpreter_fixture.h"
#include "mapworld/game_event.h"
#include "mapworld/game_player.h"
#include "platform/kit_draw.h"
#include "platform/kit_image.h"
#include "presentation/screen_mask.h"

namespace interp_test {
namespace {

using PictureCall = std::array<int32_t, 7>;  // first, last, kind, a, b, c, d
// Filled by the recorder below in call order. It outlives a single test, so each user clears it
// before running, or rows of an earlier run would count.
std::vector<PictureCall> g_pictureCalls;

// Installed in place of the picture step, so no picture is needed. The command's frame count
// arrives last, as d: flags for kind 7 with 30 frames and values 1, 2, 3 over pictures 2 to 9 are
// recorded as {2, 9, 7, 1, 2, 3, 30}.
void RecordPictureCall(const int32_t& first, const int32_t& last, const int32_t& kind, const int32_t& a,
                       const int32_t& b, const int32_t& c, const int32_t& d) {
  g_pictureCalls.push_back({first, last, kind, a, b, c, d});
}

enum Target : int32_t { kPictures = 0, kCharacter = 1, kScreen = 2, kMask = 3 };
// The target takes bits 0 to 3 and the kind starts at bit 4: Flags(kMask, 7) is 0x73. A kind above
// 255 is not cut here and spills past bit 11, which one picture case uses on purpose.
int32_t Flags(int32_t target, int32_t kind) { return target | (kind << 4); }

class Effect : public InterpreterTest {
 protected:
  // The base fixture is set up first; the recorder then replaces the real step before any script
  // can run.
  void SetUp() override {
    InterpreterTest::SetUp();
    g_pictureCalls.clear();
    SetPictureEffectStepForTests(&RecordPictureCall);
  }
  // Runs the commands once, as common event 0 on the main interpreter.
  void Run(EventCommandList commands) {
    Common(0, std::move(commands));
    Start(0);
    // One frame has to carry the whole list, as the tests look at the results straight after it.
    Frame();
  }
  // [290, flags, frames, first, last, e1, e2, e3]
  static Data_EventCommand Fx(int32_t flags, int32_t frames, int32_t first, int32_t last, int32_t e1 = 0,
                              int32_t e2 = 0, int32_t e3 = 0, std::vector<std::string> strings = {}) {
    // The command code itself is args[0], so flags is args[1] and e3 is args[7].
    return Cmd(CMD_EFFECT, {flags, frames, first, last, e1, e2, e3}, 0, std::move(strings));
  }
  // The list holds a copy of the local event, and the reference returned is to that copy. Setting
  // a field of the event therefore has to go through the reference or the list.
  static Game_Event& AddEvent(int32_t id) {
    Game_Event e;
    e.id = id;
    GameMap.events.push_back(e);
    return GameMap.events.back();
  }
};

// Picture ids may come in either order and as variables, and the step has to receive them
// ascending and resolved. In the variable row first reads 40 and last reads -3, so the call starts
// {-3, 40}; the frame count, also V0, ends it as 40. Kind 0x10F keeps only its low eight bits and
// arrives as 15. Target kMask turns its kinds 1 and 2 into 1001 and 1002, and its kind 0 ignores
// the given range and values.
TEST_F(Effect, PictureRangesGoSmallestFirstWithResolvedValues) {
  struct Case {
    const char* what;
    int32_t flags, frames, first, last, e1, e2, e3;
    PictureCall call;
  };
  // Variables: V0 = 40, V1 = -3.
  const Case cases[] = {
      {"in order", Flags(kPictures, 7), 30, 2, 9, 1, 2, 3, {2, 9, 7, 1, 2, 3, 30}},
      {"reversed", Flags(kPictures, 7), 30, 9, 2, 1, 2, 3, {2, 9, 7, 1, 2, 3, 30}},
      {"ids and values from variables", Flags(kPictures, 255), V + 0, V + 0, V + 1, V + 1, V + 0, 5,
       {-3, 40, 255, -3, 40, 5, 40}},
      {"the kind is bits 4 to 11 only", Flags(kPictures, 0x10F), 0, 1, 1, 0, 0, 0, {1, 1, 15, 0, 0, 0, 0}},
      {"mask kind 1: masked", Flags(kMask, 1), 4, 20, 10, 5, 6, 7, {10, 20, 1001, 5, 6, 7, 4}},
      {"mask kind 2: unmasked", Flags(kMask, 2), 4, 20, 10, 5, 6, 7, {10, 20, 1002, 5, 6, 7, 4}},
      {"mask kind 0: every picture unmasked", Flags(kMask, 0), 4, 20, 10, 5, 6, 7,
       {INT_MIN + 1, INT_MAX - 1, 1002, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_pictureCalls.clear();
    // The variables are set by the same script just before the effect, so the arguments have to be
    // resolved when the effect runs.
    Run({Set(V + 0, 40), Set(V + 1, -3), Fx(c.flags, c.frames, c.first, c.last, c.e1, c.e2, c.e3)});
    // Comparing the whole list also proves that the command made exactly one call, not one for
    // each picture of the range.
    EXPECT_EQ(g_pictureCalls, std::vector<PictureCall>{c.call});
  }
  // Targets 4 to 15 do nothing at all.
  g_pictureCalls.clear();
  Run({Fx(Flags(4, 1), 1, 1, 2), Fx(Flags(15, 0), 1, 1, 2)});
  EXPECT_TRUE(g_pictureCalls.empty());
}

// The range is given as 9 to 2 and has to be put in order before watched ids are tested against
// it. Both ends count: 5 and 9 are traced, while 1 and 40 lie outside 2 to 9.
TEST_F(Effect, WatchedPicturesInTheRangeAreTracedWhileTheDebugWindowIsOpen) {
  WatchedPictures = {1, 5, 9, 40};
  DebugWindowOpen = true;
  Run({Fx(Flags(kPictures, 3), 0, 9, 2)});
  const std::string& log = GameErrorContext.debugLog;
  EXPECT_NE(log.find("# PictureWatch=> 5 <Effect>\r\n     -->["), std::string::npos) << log;
  EXPECT_NE(log.find("# PictureWatch=> 9 <Effect>"), std::string::npos) << log;
  // Passes also when 9 is missing, since npos is the largest position; the two searches above rule
  // that out.
  EXPECT_LT(log.find("=> 5 <"), log.find("=> 9 <"));
  // The arrow and the bracket around the number keep id 1 from matching inside a longer number.
  EXPECT_EQ(log.find("=> 1 <"), std::string::npos);
  EXPECT_EQ(log.find("=> 40 <"), std::string::npos);
  // Closed window: no trace.
  GameErrorContext.debugLog.clear();
  // The same command runs again on an emptied log, so an empty result can only come from the
  // closed window.
  DebugWindowOpen = false;
  Run({Fx(Flags(kPictures, 3), 0, 9, 2)});
  EXPECT_EQ(GameErrorContext.debugLog, "");
}

// Each row runs one effect on the player, id -2, and checks one field through a member pointer.
// The flash row limits 150, -30, 0 to 100, -30, 0, adds 100 to each and packs 200, 70, 100 as red,
// green and blue. The pulse row does the same: -100, 100, -200 become 0, 200, 0.
TEST_F(Effect, CharacterKinds) {
  struct Case {
    const char* what;
    int32_t kind, frames, e1, e2, e3;
    int32_t Game_Character::*field;
    int32_t expected;
  };
  using C = Game_Character;
  const Case cases[] = {
      {"flash: offsets limited to -100..100", 0, 12, 150, -30, 0, &C::tintColor, 200 * 65536 + 70 * 256 + 100},
      {"flash frames", 0, 12, 0, 0, 0, &C::tintRemaining, 12},
      {"shake", 1, 6, 3, 4, 5, &C::shakeCount, 5},
      {"shake half swing", 1, 6, 3, 4, 5, &C::shakeHalfSwingFrames, 6},
      {"pulse mode 0", 2, 20, -100, 100, -200, &C::pulseColor, 0 * 65536 + 200 * 256 + 0},
      {"pulse mode 1", 3, 20, 0, 0, 0, &C::pulseMode, 1},
      {"pulse period", 3, 20, 0, 0, 0, &C::pulsePeriod, 20},
      {"opacity fade", 4, 9, 77, 0, 0, &C::fadeTarget, 77},
      {"cell override", 5, 0, 3, 0, 0, &C::cellOverride, 3},
      {"altitude", 6, 0, -12, 0, 0, &C::altitude, -12},
      {"walk in place: the argument as given, never a variable", 8, 0, 1000005, 0, 0, &C::walkInPlace, 1},
      {"walk in place below 0", 8, 0, -4, 0, 0, &C::walkInPlace, 0},
      {"kind 9 does nothing", 9, 5, 1, 1, 1, &C::tintColor, 5},
      {"kind 52 does nothing", 52, 5, 1, 1, 1, &C::cellOverride, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Common(0, {Fx(Flags(kCharacter, c.kind), c.frames, -2, 0, c.e1, c.e2, c.e3)});
    Begin();
    // The field starts at 5, the value the rows for kinds 9 and 52 expect back, so a write by a
    // kind that should do nothing shows up.
    GamePlayer.*c.field = 5;
    // Reserves common event 0 by hand, since the field had to be preset between Begin and the
    // frame.
    GameSystem.reservedCommonEvent = 0;
    Frame();
    EXPECT_EQ(GamePlayer.*c.field, c.expected);
  }
}

// Follower ids count down from -3, so -3 is followers[0] and -4 is followers[1]. Kind 51 takes the
// layer number in e1: setting layer 2 of an empty list fills layer 1 with an empty name. Both file
// names have \v[0] replaced by 7.
TEST_F(Effect, CharacterImagesAreExpandedAndAMissingCharacterIsNoError) {
  Run({Set(V + 0, 7), Fx(Flags(kCharacter, 50), 0, -3, 0, 0, 0, 0, {"chip\\v[0].png"}),
       Fx(Flags(kCharacter, 51), 0, -4, 0, 2, 0, 0, {"layer\\v[0].png"})});
  EXPECT_EQ(GamePlayer.followers[0].GraphicName(), "chip7.png");
  EXPECT_EQ(GamePlayer.followers[1].layeredChips, (std::vector<std::string>{"", "layer7.png"}));
  // Event 55 does not exist; -1 without a map event is nobody.
  GameErrorContext.lastErrorText.clear();
  // The last command sets V1, which shows that the two effects without a character neither stopped
  // the script nor left a report.
  Run({Fx(Flags(kCharacter, 5), 0, 55, 0, 3), Fx(Flags(kCharacter, 5), 0, -1, 0, 3), Set(V + 1, 1)});
  EXPECT_EQ(Var(1), 1);
  EXPECT_TRUE(GameErrorContext.lastErrorText.empty()) << GameErrorContext.lastErrorText;
}

// Zoom takes its centre from e1 and e2 and its percentage from e3. Kinds 11 to 18 are effect
// numbers 1 to 8 plus 10, with 14 and 15 unused, and each touches only the stage and the target
// named in its row.
TEST_F(Effect, ScreenKinds) {
  // Zoom: a percentage of 0 becomes 1, never 0.
  Run({Fx(Flags(kScreen, 0), 0, 0, 0, 160, 120, 0)});
  EXPECT_EQ(GameMap.zoomTarget, 1);
  EXPECT_EQ(GameMap.zoomTargetX, 160);
  EXPECT_EQ(GameMap.zoomTargetY, 120);
  Run({Fx(Flags(kScreen, 0), 9, 0, 0, 160, 120, 250)});
  EXPECT_EQ(GameMap.zoomTarget, 250);
  EXPECT_EQ(GameMap.zoomDuration, 9);

  struct Case {
    const char* what;
    int32_t kind;
    int32_t effectsOn, stage1Colour, stage1Blur, stage2Colour, stage2Blur;
  };
  const Case cases[] = {
      {"effect 1: stage 1 colour", 11, 1, 30, 0, 0, 0},  {"effect 2: stage 1 colour", 12, 1, 30, 0, 0, 0},
      {"effect 3: stage 1 blur", 13, 1, 0, 30, 0, 0},    {"effect 6: stage 2 colour", 16, 1, 0, 0, 30, 0},
      {"effect 7: stage 2 colour", 17, 1, 0, 0, 30, 0},  {"effect 8: stage 2 blur", 18, 1, 0, 0, 0, 30},
      {"kind 14 does nothing", 14, 0, 0, 0, 0, 0},       {"kind 15 does nothing", 15, 0, 0, 0, 0, 0},
      {"kind 19 does nothing", 19, 0, 0, 0, 0, 0},       {"kind 5 does nothing", 5, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts the previous row's effect back to neutral first; without it the rows expecting 0 would
    // see the 30 left by an earlier one.
    GameScreen.SetEffect(-1, 0, 0, 0, 0);
    Run({Fx(Flags(kScreen, c.kind), 0, 0, 0, 30, 40, 50)});
    EXPECT_EQ(GameScreen.effectsOn, c.effectsOn);
    EXPECT_EQ(GameScreen.stage1ColorTarget[0], c.stage1Colour);
    EXPECT_EQ(GameScreen.stage1BlurTarget, c.stage1Blur);
    EXPECT_EQ(GameScreen.stage2ColorTarget[0], c.stage2Colour);
    EXPECT_EQ(GameScreen.stage2BlurTarget, c.stage2Blur);
  }
  // Kind 10 puts every effect back to neutral.
  Run({Fx(Flags(kScreen, 11), 0, 0, 0, 30, 40, 50), Fx(Flags(kScreen, 18), 0, 0, 0, 9), Fx(Flags(kScreen, 10), 5, 0, 0, 1)});
  EXPECT_EQ(GameScreen.effectsOn, 0);
  EXPECT_EQ(GameScreen.stage1ColorTarget[1], 0);
  EXPECT_EQ(GameScreen.stage2BlurTarget, 0);
}

// Every history row is x, y and mode, with F in place of x for a fill. A fill empties the history
// before adding its row, so the second fill leaves one row, while image draws are added behind it.
TEST_F(Effect, MaskFillsDrawsAndTilesSetting) {
  using Row = std::array<int32_t, 3>;
  constexpr int32_t F = SCREEN_MASK_FILL_ROW;
  const int image = CreateRenderTarget(8, 6, 0);
  SetDrawTarget(image);
  DrawRectangle(0, 0, 8, 6, 0xFFFFFF, 1);
  // Drawing goes back to the screen before the image is saved and deleted, so no later draw aims
  // at a deleted target.
  SetDrawTarget(KIT_BACK_SCREEN);
  // The name matches what "mask\v[0].png" gives with V0 = 3. An assert, since the draws below need
  // the file.
  ASSERT_EQ(SaveRenderTargetPng(image, 0, 0, 8, 6, "mask3.png"), 0);
  DeleteImage(image);

  Run({Fx(Flags(kMask, 4), 0, 0, 0)});
  EXPECT_EQ(GameScreenMask.history, (std::vector<Row>{{F, -1, 1}}));
  Run({Fx(Flags(kMask, 3), 0, 0, 0)});
  EXPECT_EQ(GameScreenMask.history, (std::vector<Row>{{F, -1, 0}}));
  // The position is a value, the transparency mode args[7] as given, the file name expanded.
  Run({Set(V + 0, 3), Set(V + 1, 20), Fx(Flags(kMask, 5), 0, 0, 0, V + 1, 10, 1, {"mask\\v[0].png"}),
       Fx(Flags(kMask, 6), 0, 0, 0, 20, 10, 0, {"mask\\v[0].png"})});
  // Kind 5 puts the image's corner at 20, 10. Kind 6 centres the 8 by 6 image there: 20 - 4 = 16
  // and 10 - 3 = 7.
  EXPECT_EQ(GameScreenMask.history, (std::vector<Row>{{F, -1, 0}, {20, 10, 1}, {16, 7, 0}}));
  // Reset: every picture unmasked and the mask cleared.
  Run({Fx(Flags(kMask, 0), 0, 0, 0)});
  EXPECT_EQ(GameScreenMask.history, (std::vector<Row>{{F, -1, 0}}));
  EXPECT_TRUE(GameScreenMask.maskImages.empty());

  Run({Fx(Flags(kMask, 9), 0, 0, 0)});
  EXPECT_EQ(GameScreen.maskOnMap, 1);
  // Kind 11 runs while the flag is 1, so a wrong clearing would be seen before kind 10 really
  // clears it.
  Run({Fx(Flags(kMask, 11), 0, 0, 0)});
  EXPECT_EQ(GameScreen.maskOnMap, 1);
  Run({Fx(Flags(kMask, 10), 0, 0, 0)});
  EXPECT_EQ(GameScreen.maskOnMap, 0);
}

// One id range covers followers, the player, the script's own event and map events. In the first
// row -7 to 5 includes -1, which stands for own event 9, so 9 is masked although it lies outside
// the range, while 7 and 12 stay clear.
TEST_F(Effect, MaskingCharactersByIdRange) {
  struct Case {
    const char* what;
    int32_t first, last;
    int32_t ownEvent;  // the map event the script runs for, -1 none
    std::vector<int32_t> masked;  // character ids: followers -3..-7, the player -2, events 0 and up
  };
  const Case cases[] = {
      {"followers, player, own event and events 0 to 5", -7, 5, 9, {-7, -6, -5, -4, -3, -2, 0, 1, 2, 3, 4, 5, 9}},
      {"reversed ids name events 1 to 3", 3, 1, -1, {1, 2, 3}},
      {"followers 2 to 4 only", -6, -4, 9, {-6, -5, -4}},
      {"-1 without a map event masks nobody", -1, -1, -1, {}},
      {"-1 with a map event masks it", -1, -1, 7, {7}},
      {"ids below the followers", -20, -8, 7, {}},
  };
  const std::vector<int32_t> eventIds = {0, 1, 2, 3, 4, 5, 7, 9, 12};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameMap.events.clear();
    for (int32_t id : eventIds) AddEvent(id);
    Common(0, {Fx(Flags(kMask, 7), 0, c.first, c.last)});
    Begin();
    // Setup names the map event the script belongs to, which gives -1 its meaning; the reserved
    // route starts the event without one.
    if (c.ownEvent >= 0)
      MainInterpreter().Setup(&CommonEventList[0].commands, c.ownEvent, -1);
    else
      GameSystem.reservedCommonEvent = 0;
    Frame();
    std::vector<int32_t> masked;
    // Follower id -3 maps to index 0 and -7 to index 4, as -3 - id.
    for (int32_t id = -7; id <= -3; ++id)
      if (GamePlayer.followers[static_cast<size_t>(-3 - id)].masked) masked.push_back(id);
    if (GamePlayer.masked) masked.push_back(-2);
    for (const Game_Event& e : GameMap.events)
      if (e.masked) masked.push_back(e.id);
    std::sort(masked.begin(), masked.end());
    EXPECT_EQ(masked, c.masked);

    // Kind 8 over the same range takes every flag off again.
    Common(0, {Fx(Flags(kMask, 8), 0, c.first, c.last)});
    // Started the same way as the first pass: -1 must name the same map event again, or its flag
    // would stay on.
    if (c.ownEvent >= 0)
      MainInterpreter().Setup(&CommonEventList[0].commands, c.ownEvent, -1);
    else
      GameSystem.reservedCommonEvent = 0;
    Frame();
    // Looks at every follower and event, not only those in the range, so a flag set outside it is
    // caught too.
    for (const Game_Character& f : GamePlayer.followers) EXPECT_EQ(f.masked, 0);
    EXPECT_EQ(GamePlayer.masked, 0);
    for (const Game_Event& e : GameMap.events) EXPECT_EQ(e.masked, 0) << e.id;
  }
}

}  // namespace
}  // namespace interp_test
