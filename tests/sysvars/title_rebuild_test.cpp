// Writes that ask for the window title to be rebuilt: string 60 and system
// variables 69 and 70 show their effect at the next drawn frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gamedata/basic_data.h"
#include "gamedata/variable_ids.h"
#include "interpreter/variables.h"
#include "platform/kit_core.h"
#include "platform/kit_core_for_tests.h"
#include "shell/game_reset.h"
#include "shell/window_title.h"
#include "shellstate/game_system.h"
#include "support/game_harness.h"
#include "support/temp_folder.h"

namespace {

class TitleRebuild : public testing::Test {
 protected:
  void SetUp() override {
    FreshProgram();
    GameInfo.strings[GISTR_Title] = "Quest";
    UpdateTitleAndFpsText();
  }
  void TearDown() override { ResetProgramState(); }

  TempCurrentFolder here;
};

struct RebuildCase {
  const char* what;
  std::function<void()> write;
};

// The override changes behind the title's back; only a write that asks for a
// rebuild brings it to the window.
TEST_F(TitleRebuild, EachWriteShowsTheTitleAtTheNextFrame) {
  const RebuildCase cases[] = {
      {"string 60", [] { GameVariables.SetString(VARID_SYSTEM_STRING_BASE + 60, "Chapter 2"); }},
      {"variable 69", [] { GameVariables.SetNumber(VARID_SYSTEM_BASE + 69, 0); }},
      {"variable 70", [] { GameVariables.SetNumber(VARID_SYSTEM_BASE + 70, 0); }},
  };
  for (const RebuildCase& c : cases) {
    GameSystem.windowTitleOverride = "stale";
    UpdateTitleAndFpsText();
    const std::string before = KitWindowTitle();
    EXPECT_NE(before, "Chapter 2") << c.what;
    GameSystem.windowTitleOverride = "Chapter 2";
    UpdateTitleAndFpsText();
    EXPECT_EQ(KitWindowTitle(), before) << c.what << ": no rebuild was asked for";
    c.write();
    UpdateTitleAndFpsText();
    EXPECT_EQ(KitWindowTitle(), "Chapter 2") << c.what;
    GameSystem.windowTitleOverride.clear();
    GameSystem.debugInfoMode = -10;
    UpdateTitleAndFpsText();
  }
}

}  // namespace
