// The title point and the frame routine over games built by the game-data
// builder: what a title point resets, the update order of old and new games,
// the end of a frame after a load or a reset, return to the title in the
// middle of a script, and the per-frame command count.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gamedata/common_event.h"
#include "gamedata/data_reports.h"
#include "gamedata/database.h"
#include "interpreter/common_event_names.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "presentation/game_screen.h"
#include "shell/frame_routine.h"
#include "shell/game_scene.h"
#include "shellstate/game_system.h"
#include "mapworld/game_map.h"
#include "shell/startup.h"
#include "support/game_harness.h"

namespace {

using nlohmann::json;
using script::SetVariable;

// A variable database of one type: number items HP (default 50) and MP, three rows.
json VariableDatabaseFile() {
  return json{{"path", "Data/BasicData/CDataBase"},
              {"format", "database"},
              {"types", json::array({json{{"name", "Stats"},
                                          {"items", json::array({json{{"name", "HP"}, {"kind", "number"}, {"default", 50}},
                                                                 json{{"name", "MP"}, {"kind", "number"}}})},
                                          {"row_count", 3}}})}};
}

class FrameRoutine : public ::testing::Test {
 protected:
  void TearDown() override { SetFrameStepObserverForTests(nullptr); }

  std::vector<FrameStep> StepsOfOneFrame(HeadlessGame& game) {
    std::vector<FrameStep> steps;
    SetFrameStepObserverForTests([&](FrameStep s) { steps.push_back(s); });
    game.RunFrames(1);
    SetFrameStepObserverForTests(nullptr);
    return steps;
  }
};

// The update order of old and new games; a drawn frame ends with the
// string-input boxes, those of the map events under those of the common events.
TEST_F(FrameRoutine, UpdateOrderFollowsTheBehaviourVersion) {
  using S = FrameStep;
  const json idle = json{{"name", "idle"}, {"commands", json::array()}};
  {
    HeadlessGame game(script::Game({idle}, 231));
    ASSERT_TRUE(game.Start());
    game.RunFrames(1);  // the first frame also goes to the start position
    EXPECT_EQ(StepsOfOneFrame(game),
              (std::vector<S>{S::MapUpdate, S::PlayerMovement, S::MapViewScroll, S::DownloadPoll, S::Interpreters,
                              S::PlayerInput, S::Windows, S::PicturesSoundSystemTone, S::SaveFlush, S::Draw,
                              S::EventInputBoxes, S::CommonEventInputBoxes}));
  }
  {
    HeadlessGame game(script::Game({idle}, 230));
    ASSERT_TRUE(game.Start());
    game.RunFrames(1);
    EXPECT_EQ(StepsOfOneFrame(game),
              (std::vector<S>{S::MapUpdate, S::Interpreters, S::PlayerWhole, S::Windows, S::PicturesSoundSystemTone,
                              S::MapViewScroll, S::DownloadPoll, S::SaveFlush, S::Draw, S::EventInputBoxes,
                              S::CommonEventInputBoxes}));
  }
}

TEST_F(FrameRoutine, FirstFrameGoesToTheStartPositionOfTheSystemDatabase) {
  json game = script::Game({json{{"name", "idle"}, {"commands", json::array()}}});
  HeadlessGame g(game);
  ASSERT_TRUE(g.Start());
  EXPECT_EQ(GameMap.mapId, -1);
  EXPECT_EQ(GameSystem.gameState, 1);
  std::vector<FrameStep> steps;
  SetFrameStepObserverForTests([&](FrameStep s) { steps.push_back(s); });
  g.RunFrames(1);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), FrameStep::Transfer);
  EXPECT_EQ(GameMap.mapId, 0);  // type 7, row 0 of the default system database
  EXPECT_EQ(GameSystem.transfer.pending, 0);
  steps.clear();
  g.RunFrames(1);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), FrameStep::Transfer), 0);
}

TEST_F(FrameRoutine, ALoadOrAResetEndsTheFrameAfterTheInterpreters) {
  HeadlessGame game(script::Game({json{{"name", "idle"}, {"commands", json::array()}}}));
  ASSERT_TRUE(game.Start());
  game.RunFrames(1);
  std::vector<FrameStep> steps;
  SetFrameStepObserverForTests([&](FrameStep s) {
    steps.push_back(s);
    if (s == FrameStep::Interpreters) {
      LoadedThisFrame = 1;
      GameSystem.resetInProgress = true;
    }
  });
  const int drawnBefore = game.scene().drawnFlag;
  game.RunFrames(1);
  EXPECT_EQ(steps.back(), FrameStep::FrameEndedEarly);
  EXPECT_EQ(game.scene().drawnFlag, drawnBefore);  // no drawing, the flag kept
  // The next frame completes the reset first and runs whole.
  steps.clear();
  SetFrameStepObserverForTests([&](FrameStep s) { steps.push_back(s); });
  game.RunFrames(1);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), FrameStep::CompleteReset);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), FrameStep::Draw), 1);
  EXPECT_EQ(LoadedThisFrame, 0);
  EXPECT_EQ(GameSystem.resetInProgress, 0);
}

TEST_F(FrameRoutine, ScriptsRunAgainInTheFrameAfterTheCommandCapStoppedThem) {
  json counter = script::AutoStartOnce({SetVariable(2000001, 5)});
  HeadlessGame game(script::Game({counter}));
  ASSERT_TRUE(game.Start());
  // Every script stopped for the rest of the frame before this one began: the
  // map update at the frame's start lets them run again.
  GameSystem.frame.StopAllCommands();
  game.RunFrames(1);
  EXPECT_EQ(game.Number(2000001), 5);
  EXPECT_LT(GameSystem.frame.commandCount, FRAME_STEP_CAP);
}

TEST_F(FrameRoutine, ReturnToTitleMidScriptResetsTheGameAndStartsItAgain) {
  json script = script::AutoStartOnce({
      SetVariable(2000001, 1),
      SetVariable(2000003, 41),
      script::Command(121, {1100000000, 9, 0, 0, 0, 0, 0}),  // variable database type 0, row 0, item 0
      script::ReturnToTitle(),
      SetVariable(2000002, 1),  // never reached
  });
  json description = script::Game({script});
  description["files"].push_back(VariableDatabaseFile());
  HeadlessGame game(description);
  ASSERT_TRUE(game.Start());
  EXPECT_EQ(game.TitlePoints(), 1);

  std::vector<int32_t> seenAtReset;
  SetFrameStepObserverForTests([&](FrameStep s) {
    if (s == FrameStep::CompleteReset)
      seenAtReset.push_back(GameVariables.GetNumber(2000001) + GameVariables.GetNumber(1100000000));
  });
  game.RunFrames(1);
  EXPECT_EQ(GameSystem.gameState, 0);
  EXPECT_EQ(game.Number(2000001), 1);
  EXPECT_EQ(game.Number(2000003), 41);
  EXPECT_EQ(game.Number(2000002), 0);
  EXPECT_EQ(game.Number(1100000000), 9);

  // The next frame passes the title point: fresh variables and the variable
  // database from its file (default 50) when the reset completes, then the
  // script runs again from its start and returns to the title again.
  game.RunFrames(1);
  EXPECT_EQ(game.TitlePoints(), 2);
  EXPECT_EQ(seenAtReset, (std::vector<int32_t>{50}));
  EXPECT_EQ(game.Number(2000002), 0);
  EXPECT_EQ(GameSystem.gameState, 0);
  game.RunFrames(3);
  EXPECT_EQ(game.TitlePoints(), 5);
}

TEST_F(FrameRoutine, TitlePointPutsEveryGameStateRecordBack) {
  json script = script::AutoStartOnce({SetVariable(2000001, 3), script::Wait(100000)});
  HeadlessGame game(script::Game({script}));
  ASSERT_TRUE(game.Start());
  game.RunFrames(2);
  EXPECT_EQ(game.Number(2000001), 3);
  EXPECT_TRUE(MainInterpreter().IsRunning());
  GameSystem.reservedCommonEvent = 0;
  GameScreen.elapsedFrames = 1234;
  GameVariables.SetString(3000001, "left over");
  UserDatabase.SetString(0, 0, 0, "edited");
  CommonEventNameIndex["stale"] = 7;

  GameSystem.gameState = 0;  // as the return-to-title command or F12 leave it
  std::vector<int32_t> atReset;
  SetFrameStepObserverForTests([&](FrameStep s) {
    if (s == FrameStep::CompleteReset) {
      atReset = {GameVariables.GetNumber(2000001), GameScreen.elapsedFrames, GameSystem.reservedCommonEvent,
                 MainInterpreter().IsRunning() ? 1 : 0};
    }
  });
  game.RunFrames(1);
  EXPECT_EQ(game.TitlePoints(), 2);
  EXPECT_EQ(atReset, (std::vector<int32_t>{0, 0, -1, 0}));
  EXPECT_EQ(GameVariables.GetString(3000001), "");
  // The second title point reads the user database again.
  EXPECT_NE(UserDatabase.GetString(0, 0, 0), "edited");
  EXPECT_EQ(CommonEventNameIndex.count("stale"), 0u);
  EXPECT_EQ(GameSystem.gameState, 1);
  EXPECT_EQ(game.Number(2000001), 3);  // the script started again
}

TEST_F(FrameRoutine, OnlyTheFirstTitlePointOutsideTestPlayKeepsTheDatabasesStartUpRead) {
  for (const char* commandLine : {"", "Test_Of_Main"}) {
    SCOPED_TRACE(commandLine);
    const std::vector<std::string> arguments = *commandLine ? std::vector<std::string>{commandLine} : std::vector<std::string>{};
    HeadlessGame game(script::Game({json{{"name", "Named"}, {"commands", json::array()}}}));
    ASSERT_TRUE(game.Start(arguments));
    EXPECT_EQ(FindCommonEventByName("Named"), 0);
    // A run's first title point, as after start-up.
    UserDatabase.SetString(0, 0, 0, "edited");
    game.scene().firstDatabasePass = 1;
    ASSERT_TRUE(EnterTitlePoint(game.scene()));
    EXPECT_EQ(UserDatabase.GetString(0, 0, 0) == "edited", std::string(commandLine).empty());
    // Every later one reads them again.
    UserDatabase.SetString(0, 0, 0, "edited");
    ASSERT_TRUE(EnterTitlePoint(game.scene()));
    EXPECT_NE(UserDatabase.GetString(0, 0, 0), "edited");
  }
}

TEST_F(FrameRoutine, UnreadableCommonEventsEndTheRun) {
  json game = script::Game({});
  game["files"][1] = json{{"path", "Data/BasicData/CommonEvent.dat"},
                          {"format", "envelope"},
                          {"kind", "common_event"},
                          {"body", json::array({1, 2, 3})}};
  HeadlessGame g(game);
  EXPECT_FALSE(g.Start());
}

}  // namespace
