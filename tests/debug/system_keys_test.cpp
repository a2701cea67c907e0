// The system keys, one table: a key pressed in or outside test play, with the
// game's setting byte and the player's "Game.ini" switch, against what the
// window and the game state show afterwards.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "debug_test_support.h"
#include "gamedata/startup_values.h"
#include "platform/kit.h"
#include "platform/kit_core_for_tests.h"
#include "platform/kit_side_window_for_tests.h"
#include "platform/kit_window.h"
#include "platform/kit_side_window.h"
#include "platform/kit_window_for_tests.h"
#include "presentation/picture.h"
#include "presentation/picture_list.h"
#include "shell/game_scene.h"
#include "shell/system_keys.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_system.h"

namespace {

// The defaults describe a key that did nothing, so a forbidden key is expected to give a plain
// Outcome{}. KeyChangesWindowAndGameState sets infoMode's -10 and resetInProgress's 0 itself
// before the press; the other values are those the started game already shows.
struct Outcome {
  double scale = 1.0;
  int maximised = 0;
  bool kitWindowed = true;
  int frameRateMode = 0;
  int infoMode = -10;
  int resetInProgress = 0;
  int gameState = 1;
};

// Rows in kCases fill these fields by position, so a new field or a changed order must be carried
// through every row.
struct KeyCase {
  const char* what;
  int key;
  bool shift;
  bool testPlay;
  const char* settingByte;  // set to `byteValue`; null: the builder's default (allowed)
  int byteValue;
  // Copied into GameIniSettings.F12_Reset, the player's switch; 0 must disable F12 even where the
  // game's own byte allows it.
  int f12Reset;
  Outcome expected;
};

Outcome Observed() {
  Outcome o;
  o.scale = GetWindowScale();
  o.maximised = MainWindowMaximised;
  o.kitWindowed = KitWindowed();
  o.frameRateMode = FrameRateMode;
  o.infoMode = GameSystem.debugInfoMode;
  o.resetInProgress = GameSystem.resetInProgress;
  o.gameState = GameSystem.gameState;
  return o;
}

// Starts from the do-nothing Outcome and lets the row change only what its key affects. The
// lambdas capture nothing, which is what lets them convert to a plain function pointer.
Outcome With(void (*change)(Outcome&)) {
  Outcome o;
  change(o);
  return o;
}

const KeyCase kCases[] = {
    {"F4 doubles the window", 4, false, false, nullptr, 0, 1, With([](Outcome& o) { o.scale = 2.0; })},
    {"F4 forbidden by the game", 4, false, false, "key_window_size", 0, 1, Outcome{}},
    {"F5 steps the frame-rate mode", 5, false, false, nullptr, 0, 1, With([](Outcome& o) { o.frameRateMode = 1; })},
    {"F5 forbidden by the game", 5, false, false, "key_frame_rate", 0, 1, Outcome{}},
    {"F8 climbs from -10 to -1", 8, false, false, nullptr, 0, 1, With([](Outcome& o) { o.infoMode = -1; })},
    {"F8 forbidden by the game", 8, false, false, "key_title_info", 0, 1, Outcome{}},
    {"F11 outside test play maximises", 11, false, false, nullptr, 0, 1, With([](Outcome& o) {
       o.maximised = 1;
       o.kitWindowed = false;
     })},
    {"F11 forbidden outside test play", 11, false, false, "key_full_screen", 0, 1, Outcome{}},
    {"Shift+F11 in test play maximises even when byte 25 forbids", 11, true, true, "key_full_screen", 0, 1,
     With([](Outcome& o) {
       o.maximised = 1;
       o.kitWindowed = false;
     })},
    {"F11 alone in test play reloads the data", 11, false, true, nullptr, 0, 1,
     With([](Outcome& o) { o.resetInProgress = 1; })},
    {"F12 returns to the title", 12, false, false, nullptr, 0, 1, With([](Outcome& o) {
       // F11's reload in test play also sets resetInProgress but keeps gameState at 1, so
       // gameState 0 is what tells the return to the title apart.
       o.resetInProgress = 1;
       o.gameState = 0;
     })},
    {"F12 switched off by the player", 12, false, false, nullptr, 0, 0, Outcome{}},
    {"F12 forbidden by the game", 12, false, false, "key_reset", 0, 1, Outcome{}},
};

// Carries no state of its own: the setting byte and the command line differ per row, so the test
// body builds its own game.
class SystemKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SystemKeys, KeyChangesWindowAndGameState) {
  const KeyCase& c = GetParam();
  nlohmann::json settings = nlohmann::json::object();
  // The byte is written only when the row names one; otherwise the object stays empty and the
  // builder's default applies.
  if (c.settingByte) settings[c.settingByte] = c.byteValue;
  HeadlessGame game(debugtest::QuietGame(settings));
  ASSERT_TRUE(game.Start(c.testPlay ? std::vector<std::string>{"Test_Of_Main"} : std::vector<std::string>{}));
  game.RunFrames(2);
  // These come after the two frames, so each row starts from known values whatever start-up left
  // there. F8's row, for one, counts on starting at -10.
  GameIniSettings.F12_Reset = c.f12Reset;
  GameSystem.debugInfoMode = -10;
  GameSystem.resetInProgress = false;
  // No frame runs between the press and Observed(), so what is compared is the work of
  // HandleSystemKeys alone.
  debugtest::PressFunctionKey(c.key, c.shift);
  HandleSystemKeys();

  // All seven fields are compared for every row, so a key that does its job but also disturbs
  // something else still fails.
  const Outcome got = Observed();
  const Outcome& want = c.expected;
  EXPECT_DOUBLE_EQ(got.scale, want.scale);
  EXPECT_EQ(got.maximised, want.maximised);
  EXPECT_EQ(got.kitWindowed, want.kitWindowed);
  EXPECT_EQ(got.frameRateMode, want.frameRateMode);
  EXPECT_EQ(got.infoMode, want.infoMode);
  EXPECT_EQ(got.resetInProgress, want.resetInProgress);
  EXPECT_EQ(got.gameState, want.gameState);
  // Kept out of Outcome because no row may change it: even the maximising keys leave the stored
  // window mode at 1.
  EXPECT_EQ(GameIniSettings.WindowModeFlag, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, SystemKeys, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names and wants them unique, so two rows must still differ once
                           // stripped. "F8 climbs from -10 to -1" becomes "F8climbsfrom10to1".
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// Pressing one key again and again walks through its cycle.
class KeyCycles : public ::testing::Test {
 protected:
  // Done here and not in a constructor because ASSERT_TRUE needs a void function to return from; a
  // failure here also skips the test body.
  void SetUp() override {
    game_ = std::make_unique<HeadlessGame>(debugtest::QuietGame());
    ASSERT_TRUE(game_->Start());
  }
  void Press(int key) {
    debugtest::PressFunctionKey(key);
    HandleSystemKeys();
    // The pressed mark is cleared so that a later HandleSystemKeys call acts only on the key
    // pressed for it.
    GameInput.functionPressed[key] = 0;
  }
  std::unique_ptr<HeadlessGame> game_;
};

// Scale 2 needs 1280 x 960, which fits; scale 3 would need 1920 x 1440, taller than the display,
// so the second press maximises instead.
TEST_F(KeyCycles, F4WalksScalesThenMaximisesThenRestores) {
  // The headless display is 1920 x 1080: a 640 x 480 game fits at scale 2, not 3.
  Press(4);
  EXPECT_DOUBLE_EQ(GetWindowScale(), 2.0);
  Press(4);
  EXPECT_EQ(MainWindowMaximised, 1);
  EXPECT_FALSE(KitWindowed());
  Press(4);
  EXPECT_EQ(MainWindowMaximised, 0);
  EXPECT_TRUE(KitWindowed());
  // Restoring goes back to scale 1, not to the 2 in use before maximising.
  EXPECT_DOUBLE_EQ(GetWindowScale(), 1.0);
}

// The player maximises the window with its title bar, then presses F4 or
// F11: the window comes back, at scale 1 after F4 (its cycle's next step),
// at the scale it had after F11. Full-screen switches are the game's own;
// what the desktop reports about them changes nothing.
TEST_F(KeyCycles, AWindowTheDesktopMaximisedIsRestoredByF4AndF11) {
  for (const auto& [key, scale] : {std::pair{4, 1.0}, {11, 2.0}}) {
    SCOPED_TRACE(key);
    // Set again on each pass, because F4 leaves scale 1 behind and F11's case must start from 2 to
    // show that it keeps it.
    SetWindowScale(2.0, -1.0);
    kit::DesktopMaximised(true);
    EXPECT_EQ(MainWindowMaximised, 1);
    EXPECT_TRUE(IsMainWindowMaximised());
    Press(key);
    EXPECT_EQ(MainWindowMaximised, 0);
    EXPECT_FALSE(IsMainWindowMaximised());
    EXPECT_TRUE(KitWindowed());
    EXPECT_DOUBLE_EQ(GetWindowScale(), scale);
  }
  kit::DesktopMaximised(true);
  kit::DesktopMaximised(false);  // restored by the title bar, or from minimised
  EXPECT_EQ(MainWindowMaximised, 0);

  Press(11);  // the game's own full screen
  ASSERT_EQ(MainWindowMaximised, 1);
  ASSERT_FALSE(KitWindowed());
  // The flag is 1 as it was after the desktop's own report, but Press(11) set it this time, so the
  // same report must leave it alone.
  kit::DesktopMaximised(false);
  EXPECT_EQ(MainWindowMaximised, 1);
}

TEST_F(KeyCycles, F5AndF8Cycles) {
  // The mode starts at 0 and wraps after 2.
  const int rates[] = {1, 2, 0, 1};
  for (int want : rates) {
    Press(5);
    EXPECT_EQ(FrameRateMode, want);
  }
  GameSystem.debugInfoMode = -10;
  // -1 is passed only once, on the way up from -10; from then on the key alternates between 0 and
  // 1.
  const int modes[] = {-1, 0, 1, 0, 1};
  for (int want : modes) {
    Press(8);
    EXPECT_EQ(GameSystem.debugInfoMode, want);
  }
}

TEST_F(KeyCycles, FullScreenComesBackAfterTheWindowsKey) {
  GameIniSettings.WindowModeFlag = 0;
  // Scale 2 serves as a marker: a rebuild puts it back to 1, so the scale tells whether one has
  // run.
  SetWindowScale(2.0, -1.0);
  GameInput.windowsKeyPressed = 1;
  HandleSystemKeys();  // the key is noticed; nothing else yet
  EXPECT_DOUBLE_EQ(GetWindowScale(), 2.0);
  GameInput.windowsKeyPressed = 0;
  HandleSystemKeys();  // the window is active again: the screen is rebuilt at scale 1
  EXPECT_DOUBLE_EQ(GetWindowScale(), 1.0);
  SetWindowScale(2.0, -1.0);
  HandleSystemKeys();  // only once per press
  EXPECT_DOUBLE_EQ(GetWindowScale(), 2.0);
}

TEST_F(KeyCycles, F9SwitchesConfinementOnlyWhereAllowed) {
  GameSystem.cursor.confinementAllowed = 0;
  const int before = GameSystem.cursor.confinementOn;
  Press(9);
  EXPECT_EQ(GameSystem.cursor.confinementOn, before);
  GameSystem.cursor.confinementAllowed = 1;
  Press(9);
  EXPECT_EQ(GameSystem.cursor.confinementOn, 1 - before);
  EXPECT_EQ(GameSystem.debugInfoMode, -10);
}

// SetUp passes no Test_Of_Main argument, so this game runs outside test play.
TEST_F(KeyCycles, F3OutsideTestPlayOpensNoDebugWindow) {
  Press(3);
  EXPECT_FALSE(KitSideWindowOpen());
}

TEST_F(KeyCycles, F2CopiesTheSelectedChoiceOnlyWithBothClipboardSettings) {
  GameSystem.choice.selected = 1;
  GameSystem.choice.texts[1] = "Take the boat";
  // Set once, before the loop: the first two cases must leave it in place, so the one that copies
  // has to stay last.
  SetClipboardText("before");
  const struct {
    int f2, clipboard;
    const char* want;
  } cases[] = {{0, 1, "before"}, {1, 0, "before"}, {1, 1, "Take the boat"}};
  for (const auto& c : cases) {
    GameIniSettings.SelectedText_to_ClipBoard_F2 = c.f2;
    GameIniSettings.ClipBoard_Use = c.clipboard;
    Press(2);
    EXPECT_EQ(GetClipboardText(), c.want) << c.f2 << c.clipboard;
  }
}

TEST_F(KeyCycles, F2WithoutAChoiceCopiesTheStringPictureShownLast) {
  GameIniSettings.SelectedText_to_ClipBoard_F2 = 1;
  // -1 means no choice is selected, which sends F2 on to the pictures.
  GameSystem.choice.selected = -1;
  auto picture = [](int id, bool text, bool shown, const char* source) {
    Game_Picture p;
    p.id = id;
    p.stringPicture = text;
    p.hidden = !shown;
    p.text.sourceText = source;
    return p;
  };
  // The first case passes over a hidden string picture and a shown picture without text; in the
  // second, the later of two shown ones wins; in the third nothing qualifies and the clipboard
  // stays.
  const struct {
    PictureRecords pictures;
    const char* want;
  } cases[] = {
      {{picture(1, true, true, "Hello"), picture(2, true, false, "hidden"), picture(3, false, true, "")}, "Hello"},
      {{picture(1, true, true, "first"), picture(2, true, true, "second")}, "second"},
      {{picture(1, false, true, "")}, "unchanged"},
  };
  for (const auto& c : cases) {
    // Reset for every case, so text copied in an earlier one cannot pass for a fresh copy.
    SetClipboardText("unchanged");
    GamePictureList.pictures = c.pictures;
    Press(2);
    EXPECT_EQ(GetClipboardText(), c.want);
  }
}

}  // namespace
