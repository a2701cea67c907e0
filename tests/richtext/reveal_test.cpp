// The rich text's state between passes: the font-size clamp, the reveal and
// its speed cap, pauses, waits, instant passages and the colour table.
#include "rich_text_fixture.h"

namespace rich_text_test {
namespace {

// One row of the clamp table: the window scale, behaviour version and platform in force, the size
// asked for and the size that must come back. The oversized requests show the upper limit as 128
// divided by the scale and rounded down: 128 at scale 1, 64 at scale 2, 42 at scale 3.
struct ClampCase {
  int scale, version, platform, requested, expected;
};

TEST_F(RichTextTest, ClampFontSizeByScaleVersionAndPlatform) {
  const ClampCase cases[] = {
      {1, 300, 2, 3, 4},   {1, 300, 2, 8, 8},   {1, 300, 2, 200, 128}, {1, 300, 1, 8, 7},
      {1, 300, 1, 26, 25}, {1, 300, 1, 27, 27}, {1, 300, 1, 10, 9},    {1, 210, 2, 5, 7},
      {1, 210, 2, 300, 128},
      {2, 300, 2, 1, 2},   {2, 300, 2, 70, 64}, {2, 300, 1, 5, 6},     {2, 300, 1, 9, 8},
      {2, 200, 2, 100, 64}, {3, 300, 2, 100, 42}, {2, 300, 1, 4, 3},
  };
  for (const ClampCase& c : cases) {
    // ClampFontSize is handed only the size and takes the rest from program state, so all three
    // settings must be in place before each call.
    WindowScale = c.scale;
    SetVersion(c.version);
    GameSystem.systemVersion.platformId = c.platform;
    EXPECT_EQ(ClampFontSize(c.requested), c.expected)
        << "S " << c.scale << " V " << c.version << " P " << c.platform << " n " << c.requested;
  }
}

// Steps the reveal n times and returns the reveal position.
double Steps(Game_RichText& rt, int n) {
  for (int i = 0; i < n; ++i) rt.StepReveal();
  return rt.revealPosition;
}

// The expected speeds fit 30 * (tokenAt + 1) / frameStep used as an upper limit on the speed
// before. A token at 9 allows 300, so 240 stays; with two frames a tick it allows 150, which then
// applies. At 0 with 60 frames the result would be 0.5 and is raised to 1.
TEST_F(RichTextTest, SpeedTokenCapsTheSpeedAtAReset) {
  struct Case {
    size_t tokenAt;
    int frameStep;
    double before, after;
  } cases[] = {
      {9, 1, 240.0, 240.0}, {9, 2, 240.0, 150.0}, {5, 1, 240.0, 180.0}, {0, 1, 240.0, 30.0},
      {0, 60, 240.0, 1.0},  // never below 1
      {9, 1, 100.0, 100.0},
  };
  for (const Case& c : cases) {
    FramesPerTick = c.frameStep;
    Game_RichText rt;
    rt.revealSpeed = c.before;
    rt.sourceText = std::string(c.tokenAt, 'a') + MakeTextToken(TEXT_CODE_SPEED, 60) + "b";
    rt.ResetReveal();
    EXPECT_DOUBLE_EQ(rt.revealSpeed, c.after) << c.tokenAt << " " << c.frameStep;
  }
  FramesPerTick = 1;
  Game_RichText rt;
  rt.sourceText = "abcdefghijk";
  rt.ResetReveal();
  EXPECT_DOUBLE_EQ(rt.revealSpeed, 240.0) << "no token, no cap";
}

// One text goes through all the phases, so each expected position builds on the one before. At
// speed 30 with one frame a tick, a step moves one unit.
TEST_F(RichTextTest, StepsWaitsPausesAndTheUpperLimit) {
  Game_RichText rt;
  rt.revealSpeed = 30.0;
  EXPECT_DOUBLE_EQ(Steps(rt, 3), 3.0);
  EXPECT_DOUBLE_EQ(rt.previousRevealPosition, 2.0);
  rt.stoppedAtWait = 1;
  EXPECT_DOUBLE_EQ(Steps(rt, 5), 3.0);
  rt.stoppedAtWait = 0;
  // Each step takes FramesPerTick off the counter and stands still while doing so, including the
  // step that brings it to 0.
  rt.pauseCounter = 16;
  EXPECT_DOUBLE_EQ(Steps(rt, 16), 3.0);
  EXPECT_EQ(rt.pauseCounter, 0);
  EXPECT_DOUBLE_EQ(Steps(rt, 1), 4.0) << "moves again on the 17th step";
  FramesPerTick = 4;
  // With four frames a tick the counter goes from 2 to -2 instead of stopping at 0, and that step
  // still does not move the reveal.
  rt.pauseCounter = 2;
  EXPECT_DOUBLE_EQ(Steps(rt, 1), 4.0);
  EXPECT_EQ(rt.pauseCounter, -2);
  // The leftover -2 does not hold the reveal back, and the huge speed runs into the position's
  // limit of 50 million.
  rt.revealSpeed = 1e12;
  EXPECT_DOUBLE_EQ(Steps(rt, 2), 50000000.0);
}

TEST_F(RichTextTest, InstantResetShowsAllAndKeepsThePreviousPosition) {
  Game_RichText rt;
  // Two different starting values, so that a previous position copied from revealPosition (9) or
  // cleared would not pass for one that was kept (7).
  rt.previousRevealPosition = 7.0;
  rt.revealPosition = 9.0;
  rt.instant = 1;
  rt.sourceText = "abc";
  rt.lineRawWidths = {5};
  rt.lineWidths = {5};
  rt.ResetReveal();
  EXPECT_DOUBLE_EQ(rt.revealPosition, 1000000.0);
  EXPECT_DOUBLE_EQ(rt.previousRevealPosition, 7.0);
  EXPECT_TRUE(rt.lineWidths.empty());
  EXPECT_EQ(rt.lineRawWidths, std::vector<int>{5}) << "raw widths stay for the alignment";
  EXPECT_EQ(rt.text, "abc");
}

// The cost follows neither bytes nor characters: a kanji has three bytes but costs 2, so ten need
// 20 units. In "aé" the letter costs 1 and the accented one 2, giving 3.
TEST_F(RichTextTest, MultiByteCharactersCostTwoRevealUnits) {
  struct Case {
    std::string text;
    double shownAt, notYetAt;
  } cases[] = {
      {"漢字漢字漢字漢字漢字", 20, 19},  // ten kanji, 30 bytes
      {"abcdefghij", 10, 9},
      {"aé", 3, 2},
      {MakeTextToken(TEXT_CODE_COLOR, 1) + "ab", 2, 1},  // a token costs nothing once passed
  };
  for (const Case& c : cases) {
    for (const double at : {c.notYetAt, c.shownAt}) {
      Game_RichText rt;
      rt.sourceText = c.text;
      // The first drawing takes up sourceText. The position is set only after that, because a
      // reset of the reveal may set the position itself.
      rt.Draw(1, 0, 1, 1);
      rt.revealPosition = at;
      rt.Draw(1, 0, 1, 1);
      EXPECT_EQ(rt.IsFullyShown(), at == c.shownAt) << c.text << " at " << at;
    }
  }
}

TEST_F(RichTextTest, WillBeFullyShownLooksOneStepBack) {
  Game_RichText rt;
  rt.revealSpeed = 30.0;
  rt.sourceText = "abcd";
  rt.Draw(1, 0, 1, 1);
  rt.revealPosition = 4.0;
  EXPECT_TRUE(rt.IsFullyShown());
  EXPECT_TRUE(rt.WillBeFullyShown());
  // One more step would reach the end at 4.0, yet the answer is already false here: the step still
  // to come is not counted.
  rt.revealPosition = 3.0;
  EXPECT_FALSE(rt.WillBeFullyShown());
}

TEST_F(RichTextTest, ColourTableAndGetColor) {
  rt_.RefreshColors();
  ASSERT_EQ(rt_.colorTable.size(), 20u);
  EXPECT_EQ(rt_.GetColor(19), Entry(19));
  // Indices just outside the 20 entries, on either side, give black.
  EXPECT_EQ(rt_.GetColor(-1), PackColor(0, 0, 0));
  EXPECT_EQ(rt_.GetColor(20), PackColor(0, 0, 0));
  // Writing to the database does not touch the built table. The change shows only after
  // MarkColorsStale followed by RefreshColors.
  SystemDatabase.SetNumber(12, 3, 0, -5);
  rt_.RefreshColors();
  EXPECT_EQ(rt_.GetColor(3), Entry(3)) << "not stale: not rebuilt";
  rt_.MarkColorsStale();
  rt_.RefreshColors();
  EXPECT_EQ(rt_.GetColor(3), PackColor(0, 100, 200)) << "a negative number counts as 0";
}

// The texts drawn frame by frame: how far each frame's drawing reaches.
std::vector<std::string> DrawnPerFrame(Game_RichText& rt, std::vector<RichTextDrawCall>& draws, int frames) {
  std::vector<std::string> shown;
  for (int f = 0; f < frames; ++f) {
    // The recorder's list must be emptied for each frame, or the text of earlier frames would be
    // counted again. Drawing comes before stepping, so entry f shows the text after f steps and
    // entry 0 the untouched start.
    draws.clear();
    rt.Draw(1, 0, 1, 1);
    std::string s;
    for (const RichTextDrawCall& d : draws) s += d.text;
    shown.push_back(s);
    rt.StepReveal();
  }
  return shown;
}

TEST_F(RichTextTest, PauseIsPassedOnlyOnce) {
  rt_.revealSpeed = 30.0;  // one unit a frame
  rt_.sourceText = "a" + MakeTextToken(TEXT_CODE_PAUSE) + "b";
  const auto shown = DrawnPerFrame(rt_, draws_, 22);
  EXPECT_EQ(shown[1], "a");
  EXPECT_EQ(shown[2], "a") << "paused right after the token";
  EXPECT_EQ(shown[17], "a");
  // The token's own bytes gave the next character room before the pause.
  EXPECT_EQ(shown[18], "ab");
  EXPECT_EQ(shown[21], "ab");
  EXPECT_EQ(rt_.pauseCounter, 0);
  EXPECT_DOUBLE_EQ(rt_.revealPosition, 6.0) << "16 steps stood still, the later ones moved on";
}

TEST_F(RichTextTest, WaitStopsBeforeTheNextCharacterUntilReleasedButNotInChoiceMode) {
  for (const uint8_t choice : {0, 1}) {
    Game_RichText rt;
    rt.choiceMode = choice;
    rt.instant = 1;
    rt.sourceText = "a" + MakeTextToken(TEXT_CODE_WAIT_KEY) + "b";
    // The fixture's recorder is not tied to rt_, so the draws of this local text land in draws_ as
    // well.
    draws_.clear();
    rt.Draw(1, 0, 1, 1);
    EXPECT_EQ(draws_.size(), choice ? 2u : 1u);
    EXPECT_EQ(rt.stoppedAtWait, choice ? 0 : 1);
    if (choice) continue;
    rt.stoppedAtWait = 0;  // the owner releases it
    draws_.clear();
    rt.Draw(1, 0, 1, 1);
    EXPECT_EQ(draws_.size(), 2u) << "the same token does not stop again";
  }
}

TEST_F(RichTextTest, InstantPassageShowsAtOnceAndTheRevealJumpsPastIt) {
  rt_.revealSpeed = 30.0;
  rt_.sourceText = "a" + MakeTextToken(TEXT_CODE_INSTANT_BEGIN) + "bcdef" + MakeTextToken(TEXT_CODE_INSTANT_END) + "gh";
  const auto shown = DrawnPerFrame(rt_, draws_, 5);
  EXPECT_EQ(shown[0], "");
  EXPECT_EQ(shown[1], "a");
  // The passage and the end token's marker come at once; the reveal jumps past them.
  EXPECT_EQ(shown[2], "abcdefg");
  EXPECT_EQ(shown[3], "abcdefgh");
  EXPECT_DOUBLE_EQ(rt_.revealPosition, 10.0);  // 7 after frame 2, then one a step
}

TEST_F(RichTextTest, AutoCloseIsSetOnlyByDrawing) {
  rt_.sourceText = "a" + MakeTextToken(TEXT_CODE_AUTO_CLOSE);
  rt_.instant = 1;
  // Measure goes over the same source, token included, and must leave the flag alone, so that
  // measuring a text in advance does not mark it for closing.
  rt_.Measure(nullptr, nullptr);
  EXPECT_EQ(rt_.autoClose, 0);
  rt_.Draw(1, 0, 1, 1);
  EXPECT_EQ(rt_.autoClose, 1);
}

}  // namespace
}  // namespace rich_text_test
