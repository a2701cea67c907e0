// The two windows on a 640 x 480 headless screen (window scale 1, chip size
// 32) with the installed Japanese face, window images written by the test
// into the game folder, and every report and system sound recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata/basic_data.h"
#include "gamedata/database.h"
#include "gamedata/error_report.h"
#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"
#include "platform/kit.h"
#include "platform/surface.h"
#include "presentation/font_table.h"
#include "presentation/game_screen.h"
#include "presentation/message_windows.h"
#include "shell/game_reset.h"
#include "shellstate/game_input.h"
#include "shellstate/game_system.h"
#include "support/game_harness.h"
#include "support/game_screen_size.h"
#include "support/recorded_reports.h"
#include "support/temp_folder.h"

namespace windows_test {

inline std::vector<RecordedReport>& Reports() { return RecordedReports(); }

class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FreshProgramWithKit(), 0);
    SetGameScreenAndBackScreen();
    RecordErrorReports();
    const std::string here = here_.folder().path().string();
    SetGameFolder(here);
    BasePath = here + "/";
    GameSystem.gameState = 1;
    ChipSize = 32;
    FramesPerTick = 1;
    GameSystem.systemVersion.platformId = 2;
    SetVersion(300);
    GameInfo.bytes[static_cast<size_t>(GIB_ChipSize)] = 32;
    SelectDefaultFont();
    GameScreen.baseFontSize = 16;
    GameScreen.messageSpeed = 1000000;  // whole texts at once unless a test slows them
    SystemDatabase.kind = DB_KIND_SYSTEM;
    SystemDatabase.EnsureTypeCount(13);
    SystemDatabase.ResizeType(10, 3);
    SystemDatabase.types[10].itemCodes = {2000, 1000};
  }
  void TearDown() override { ResetProgramState(); }

  static void SetVersion(int v) { GameInfo.shorts[GIS_BehaviourVersion] = static_cast<int16_t>(v); }

  // A window image: record 0 the wait cursor, 1 the frame, 2 the choice cursor.
  void WindowImage(int record, int w, int h, int patterns) {
    const std::string name = "win" + std::to_string(record) + ".png";
    std::string why;
    ASSERT_TRUE(WriteSurfacePng(MakeSurface(w, h, true, 0xFF8090A0u), BasePath + name, 1, &why)) << why;
    SystemDatabase.SetString(10, record, 0, name);
    SystemDatabase.SetNumber(10, record, 1, patterns);
  }

  // One frame's input: everything released, then the named presses.
  static void Input(bool decide = false, bool cancel = false, int vertical = 0) {
    GameInput.gameDecidePressed = decide;
    GameInput.gameCancelPressed = cancel;
    GameInput.direction4Repeat = vertical;
    GameInput.mouseLeftPressed = GameInput.mouseRightPressed = 0;
    GameInput.left = GameInput.previousLeft = GameInput.right = GameInput.previousRight = 0;
  }
  // One frame of both windows in the frame's order, with the input set
  // before it; the input is released after it. The drawing pass is part of
  // the frame: it finds the key waits and counts the token bytes.
  void Frame() {
    choice_.Update();
    message_.Update();
    message_.Draw();
    choice_.Draw();
    Input();
  }

  TempCurrentFolder here_;
  Game_MessageWindow message_;
  Game_ChoiceWindow choice_;
};

}  // namespace windows_test
