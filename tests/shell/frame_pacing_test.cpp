// The frame loop's pacing on the headless virtual clock: which frames are
// drawn and which intervals are waited, by frames per tick, work per frame and
// frame-rate mode.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_core_for_tests.h"
#include "presentation/game_screen.h"
#include "shell/game_scene.h"
#include "shellstate/game_system.h"
#include "shell/startup.h"
#include "shell/game_reset.h"
#include "support/game_harness.h"

namespace {

struct PacingRun {
  int turns = 0;
  int drawn = 0;
  std::vector<int> waits;
};

class FramePacing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FreshProgramWithKit(), 0);
  }
  void TearDown() override {
    ResetProgramState();
    SetFrameRateMode(0);
  }

  // Runs the frame loop for `turns` turns (or until it returns by itself). Each
  // frame costs `costMs` of virtual time and draws when the loop asks for it.
  PacingRun Run(int framesPerTick, int costMs, int mode, int turns,
                const std::function<void(int turn)>& onTurn = {}) {
    FramesPerTick = framesPerTick;
    SetFrameRateMode(mode);
    GameSystem.gameState = 1;
    RecordKitWaits(true);
    PacingRun run;
    Game_Scene scene;
    scene.frameRoutineOverride = [&](Game_Scene& s) {
      ++run.turns;
      AdvanceVirtualClock(static_cast<int64_t>(costMs) * 1000);
      s.drawnFlag = 0;
      if (s.drawFlag) {
        s.drawnFlag = 1;
        s.frameAccumulator = 0.0f;
        ++run.drawn;
      }
      if (onTurn) onTurn(run.turns);
      if (run.turns == turns) GameSystem.gameState = -1;
    };
    scene.RunFrameLoop();
    run.waits = KitRecordedWaits();
    return run;
  }
};

struct PacingCase {
  int framesPerTick;
  int costMs;
  int mode;
  int turns;
  int drawn;
  std::vector<int> firstWaits;
  size_t totalWaits;
  size_t steadyFrom;  // waits from this index on all equal steadyWait
  int steadyWait;
};

TEST_F(FramePacing, FramesDrawnAndIntervalsWaited) {
  const PacingCase cases[] = {
      // Until a second has been measured the slow path keeps the three-frame
      // budget of 50 ms (waits 33, 17, 0); at 60 measured frames per second the
      // steady path waits 16 ms and spins to 16.65 ms.
      {1, 0, 0, 180, 180, {33, 17, 0, 33, 17, 0}, 179, 59, 16},
      // Work of 5 ms per frame comes off the budget and off the steady wait.
      {1, 5, 0, 180, 180, {28, 12, 0, 23, 12, 0}, 179, 59, 11},
      // Mode 1 draws every second frame; the slow path waits only after a drawn
      // frame, so it runs 80 turns a second until the rate is measured.
      {1, 0, 1, 180, 90, {50, 0, 50, 0, 50, 0}, 140, 39, 16},
      // Mode 2 draws every fourth frame.
      {1, 0, 2, 12, 3, {50, 50}, 2, 2, 0},
      // Two frames per tick: interval 33 ms, budget 100 ms, 30 frames a second.
      {2, 0, 0, 7, 7, {67, 33, 0, 67, 33, 0}, 6, 6, 0},
      // 20 ms of work: the loop falls behind after six frames; from then on a
      // single late turn is not drawn and the second late turn in a row is.
      {1, 20, 0, 20, 13, {13, 0, 0, 0, 0}, 5, 5, 0},
  };
  for (const PacingCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "k=" << c.framesPerTick << " cost=" << c.costMs << " mode=" << c.mode);
    TearDown();
    SetUp();
    const PacingRun run = Run(c.framesPerTick, c.costMs, c.mode, c.turns);
    EXPECT_EQ(run.turns, c.turns);
    EXPECT_EQ(run.drawn, c.drawn);
    ASSERT_EQ(run.waits.size(), c.totalWaits);
    EXPECT_EQ(std::vector<int>(run.waits.begin(), run.waits.begin() + c.firstWaits.size()), c.firstWaits);
    for (size_t i = c.steadyFrom; i < run.waits.size(); ++i) ASSERT_EQ(run.waits[i], c.steadyWait) << "wait " << i;
  }
}

TEST_F(FramePacing, IntervalAndBudgetFollowFramesPerTick) {
  const struct { int k, interval, budget; } cases[] = {{1, 17, 50}, {2, 33, 100}, {3, 50, 149}, {4, 66, 199}};
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    FramesPerTick = c.k;
    GameSystem.gameState = 1;
    Game_Scene scene;
    scene.frameRoutineOverride = [](Game_Scene&) { GameSystem.gameState = -1; };
    scene.RunFrameLoop();
    EXPECT_EQ(scene.normalFrameInterval, c.interval) << c.k;
    EXPECT_EQ(scene.frameInterval, c.interval) << c.k;
    EXPECT_EQ(scene.frameBudget, c.budget) << c.k;
  }
}

TEST_F(FramePacing, ExtraWaitIsAddedOnceAndNeverOwed) {
  // Slow path: the extra wait left after the budget wait is waited at once. A
  // budget wait longer than the extra wait clears it rather than leaving a
  // negative balance that would swallow a later extra wait.
  PacingRun run = Run(1, 0, 0, 3, [](int turn) {
    if (turn == 1) GameSystem.frame.extraWait = 5;
    if (turn == 2) GameSystem.frame.extraWait += 40;
  });
  ASSERT_GE(run.waits.size(), 3u);
  EXPECT_EQ(run.waits[0], 33);  // 5 taken up by the budget wait
  EXPECT_EQ(run.waits[1], 17);
  EXPECT_EQ(run.waits[2], 23);  // 40 - 17
  EXPECT_EQ(GameSystem.frame.extraWait, 0);

  // Steady path: added to the one wait, then cleared.
  TearDown();
  SetUp();
  run = Run(1, 0, 0, 64, [](int turn) {
    if (turn == 62) GameSystem.frame.extraWait = 10;
  });
  ASSERT_EQ(run.waits.size(), 63u);
  EXPECT_EQ(run.waits[60], 16);
  EXPECT_EQ(run.waits[61], 26);  // turn 63
  EXPECT_EQ(run.waits[62], 16);
}

TEST_F(FramePacing, SteadyFramesLastAtLeastTheirMicroseconds) {
  std::vector<int64_t> starts;
  Run(1, 0, 0, 100, [&](int) { starts.push_back(GameSystem.frame.startRing[0]); });
  for (size_t i = 62; i < starts.size(); ++i) EXPECT_GT(starts[i] - starts[i - 1], 16650) << i;
}

TEST_F(FramePacing, QuitAndReturnToTitleEndTheLoop) {
  SetKitFrameLimit(5);  // the window closes after five frames
  EXPECT_EQ(Run(1, 0, 0, 1000).turns, 5);

  TearDown();
  SetUp();
  const PacingRun run = Run(1, 0, 0, 1000, [](int turn) {
    if (turn == 3) GameSystem.gameState = 0;
  });
  EXPECT_EQ(run.turns, 3);
  EXPECT_EQ(GameSystem.gameState, 0);
}

TEST_F(FramePacing, DrawnFramesArePresentedAtTheNextTurn) {
  KeepPresentedFrame(true);
  Run(1, 0, 0, 2, [](int turn) { KitBackScreen().Row(0)[0] = 0xFF000000u | static_cast<uint32_t>(turn); });
  // Turn 2 presented what turn 1 drew; turn 2's own drawing was never shown.
  EXPECT_EQ(KitPresentedFrame().Row(0)[0], 0xFF000001u);
}

TEST_F(FramePacing, FrameStartRingKeepsFiveNewestFirst) {
  Run(1, 0, 0, 7);
  const int64_t* ring = GameSystem.frame.startRing;
  for (int i = 0; i < 4; ++i) EXPECT_GT(ring[i], ring[i + 1]) << i;
  EXPECT_GT(ring[4], 0);
}

TEST_F(FramePacing, FrameRateModeIsClampedAndSetsTheSpeedFactor) {
  const struct { int requested, mode; float factor; } cases[] = {
      {0, 0, 1.0f}, {1, 1, 0.5f}, {2, 2, 0.25f}, {5, 2, 0.25f}, {-1, 0, 1.0f}};
  for (const auto& c : cases) {
    SetFrameRateMode(c.requested);
    EXPECT_EQ(FrameRateMode, c.mode) << c.requested;
    EXPECT_EQ(GameScreen.GetSpeedFactor(), c.factor) << c.requested;
  }
}

TEST_F(FramePacing, CountFrameMeasuresHalfSecondsAndPlayTime) {
  AdvanceVirtualClock(1000000);  // t = 1000 ms
  int fps = 0;
  for (int t = 1000; t <= 2000; t += 10) {
    fps = CountFrame(1);
    if (t < 2000) AdvanceVirtualClock(10000);
  }
  // 1000..1500: 51 frames in the first half second, 1510..2000: 50.
  EXPECT_EQ(fps, 101);
  EXPECT_EQ(GameScreen.programFps, 101);
  EXPECT_EQ(GameScreen.playTimeSeconds, 1);
  EXPECT_EQ(GameScreen.playTimeTick, 0);

  // Uncounted calls measure no frames but keep the play time going.
  AdvanceVirtualClock(2345000);
  EXPECT_EQ(CountFrame(0), 101);
  EXPECT_EQ(GameScreen.playTimeSeconds, 3);
  EXPECT_EQ(GameScreen.playTimeTick, 345);
}

TEST_F(FramePacing, PlayTimeStartsAfreshAfterATitlePoint) {
  AdvanceVirtualClock(5000000);
  CountFrame(1);
  // The title point replaces the system and screen records.
  GameSystem = Game_System{};
  GameScreen = Game_Screen{};
  AdvanceVirtualClock(300000);
  CountFrame(1);
  EXPECT_EQ(GameScreen.playTimeSeconds, 0);
  AdvanceVirtualClock(1000000);
  CountFrame(1);
  EXPECT_EQ(GameScreen.playTimeSeconds, 1);
}

}  // namespace
