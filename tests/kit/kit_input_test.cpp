// Key codes of SDL key names and the scripted input of unattended runs.
#include <gtest/gtest.h>

#include "platform/kit.h"
#include "platform/kit_input_for_tests.h"
#include "support/headless_kit.h"
#include "support/temp_folder.h"

namespace {

// Checks that key names map to fixed numeric codes and that a text script drives KitInput() in
// place of a player. A test loads a script, and each SampleKitInput() call then plays one frame of
// it; the results are read by key code, so keys[200] is the Up of the first table. Held keys,
// pointer and frame count live in the kit between calls, so what a test may expect depends on how
// many samples it has taken.
TEST(KitKeys, SdlNamesGiveTheOriginalKeyCodes) {
  // The lower-case x among the capitals shows that the case of a letter does not change its code.
  const std::pair<const char*, int> cases[] = {
      {"Escape", 1},       {"1", 2},          {"0", 11},          {"Backspace", 14}, {"Tab", 15},
      {"Q", 16},           {"Return", 28},    {"Left Ctrl", 29},  {"A", 30},         {"Left Shift", 42},
      {"Z", 44},           {"x", 45},         {"Right Shift", 54}, {"Space", 57},     {"F1", 59},
      {"F10", 68},         {"Keypad 8", 72},  {"Keypad 0", 82},   {"F11", 87},       {"F12", 88},
      {"Keypad Enter", 156}, {"Right Ctrl", 157}, {"PrintScreen", 183}, {"Pause", 197}, {"Home", 199},
      {"Up", 200},         {"PageUp", 201},   {"Left", 203},      {"Right", 205},    {"End", 207},
      {"Down", 208},       {"PageDown", 209}, {"Insert", 210},    {"Delete", 211},
  };
  for (const auto& [name, code] : cases) EXPECT_EQ(KitKeyCodeFromName(name), code) << name;
  // Code 0 stands for no key, for an unknown name as for an empty one, so no real key may use it.
  EXPECT_EQ(KitKeyCodeFromName("NoSuchKey"), 0);
  EXPECT_EQ(KitKeyCodeFromName(""), 0);
}

// Adds nothing to the headless fixture and only gives these tests a suite of their own.
class ScriptedInput : public HeadlessKitTest {};

TEST_F(ScriptedInput, EventsApplyAtTheirFrameAndHoldUntilReleased) {
  std::string error;
  // The comment, the empty line and the spaces around the frame 2 line must not make the load
  // fail.
  ASSERT_TRUE(LoadKitInputScriptText(
      "# walk up, then confirm\n"
      "\n"
      "3 release Up\n"  // out of order: sorted by frame
      "1 press Up\n"
      "  2 press Return  \n"
      "2 press Left Shift\n"
      "4 release Return\n",
      &error))
      << error;
  SampleKitInput();  // frame 1
  EXPECT_EQ(KitInput().keys[200], 1);
  EXPECT_EQ(KitInput().keys[28], 0);
  SampleKitInput();  // frame 2
  EXPECT_EQ(KitInput().keys[200], 1);
  EXPECT_EQ(KitInput().keys[28], 1);
  EXPECT_EQ(KitInput().keys[42], 1);
  SampleKitInput();  // frame 3
  EXPECT_EQ(KitInput().keys[200], 0);
  // Frame 3 has no line for Return, so the press of frame 2 still holds.
  EXPECT_EQ(KitInput().keys[28], 1);
  SampleKitInput();  // frame 4
  EXPECT_EQ(KitInput().keys[28], 0);
  // No line releases Left Shift, so it stays down after the last event.
  EXPECT_EQ(KitInput().keys[42], 1);
  // No pad in a headless run, the mouse at rest.
  EXPECT_FALSE(KitInput().pad.connected);
  EXPECT_EQ(KitInput().pad.pov, -1);
  EXPECT_EQ(KitInput().pad.leftTrigger, -1);
  EXPECT_EQ(KitInput().mouse.buttons, 0);
}

TEST_F(ScriptedInput, PressAndReleaseInOneFrameEndsReleased) {
  // Lines of one frame count in written order, so the release wins. A caller that does not want
  // the reason passes null for the error.
  ASSERT_TRUE(LoadKitInputScriptText("1 press Z\n1 release Z\n", nullptr));
  SampleKitInput();
  EXPECT_EQ(KitInput().keys[44], 0);
}

TEST_F(ScriptedInput, BadScriptsAreRefusedWithTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"0 press Z\n", "line 1"},
      {"# ok\nx press Z\n", "line 2"},
      {"5 push Z\n", "push"},
      {"5 press\n", "no key"},
      {"5 press Banana\n", "Banana"},
      {"5 text   \n", "no text"},
      {"-3 press Z\n", "line 1"},
      {"12abc press Z\n", "12abc"},
      {"99999999999999999999999 press Z\n", "line 1"},
      {"5 mouse 10\n", "mouse X Y"},
      {"5 mouse 10 20 30\n", "10 20 30"},
      {"5 mouse ten 20\n", "ten 20"},
      {"5 mouse 99999999999 0\n", "line 1"},
      {"5 press MouseMiddle\n", "MouseMiddle"},
  };
  // Loaded first and not sampled until the loop is over, so its frame 1 press is still due at the
  // end.
  ASSERT_TRUE(LoadKitInputScriptText("1 press Up\n", nullptr));
  for (const auto& [text, mention] : cases) {
    std::string error;
    EXPECT_FALSE(LoadKitInputScriptText(text, &error)) << text;
    EXPECT_NE(error.find(mention), std::string::npos) << text << " -> " << error;
  }
  // A refused script leaves the one loaded before.
  SampleKitInput();
  EXPECT_EQ(KitInput().keys[200], 1);
}

TEST_F(ScriptedInput, MouseLinesMoveThePointerAndHoldItsButtons) {
  std::string error;
  ASSERT_TRUE(LoadKitInputScriptText("2 mouse 100 50\n"
                                     "3 press MouseLeft\n"
                                     "3 press MouseRight\n"
                                     "4 release MouseLeft\n"
                                     "5 mouse -4 7\n"
                                     "6 release MouseRight\n",
                                     &error))
      << error;
  // One row for the state after each sample, frames 1 to 6. The right button stays held in frame 5
  // although the pointer has left the screen at x = -4.
  struct {
    int x, y, buttons;
    bool inside;
  } const frames[] = {
      {0, 0, 0, false},  // never moved: not over the screen
      {100, 50, 0, true},
      {100, 50, KIT_MOUSE_LEFT | KIT_MOUSE_RIGHT, true},
      {100, 50, KIT_MOUSE_RIGHT, true},
      {-4, 7, KIT_MOUSE_RIGHT, false},
      {-4, 7, 0, false},
  };
  int frame = 0;
  for (const auto& f : frames) {
    SampleKitInput();
    ++frame;
    EXPECT_EQ(KitInput().mouse.x, f.x) << frame;
    EXPECT_EQ(KitInput().mouse.y, f.y) << frame;
    EXPECT_EQ(KitInput().mouse.buttons, f.buttons) << frame;
    EXPECT_EQ(KitInput().mouse.inside, f.inside) << frame;
  }
}

// A script played after an input reset starts from frame 1 with nothing held
// and the pointer unplaced, as after a whole kit restart.
TEST_F(ScriptedInput, AnInputResetStartsTheNextScriptFromNothing) {
  ASSERT_TRUE(LoadKitInputScriptText("1 press Up\n1 mouse 10 10\n1 press MouseLeft\n3 press Z\n", nullptr));
  SampleKitInput();
  // The reset proves something only if a key was really held before it.
  ASSERT_EQ(KitInput().keys[200], 1);
  ResetKitInput();
  EXPECT_EQ(KitFramesSampled(), 0);
  ASSERT_TRUE(LoadKitInputScriptText("2 press Return\n", nullptr));
  SampleKitInput();  // frame 1 again
  EXPECT_EQ(KitFramesSampled(), 1);
  EXPECT_EQ(KitInput().keys[200], 0);
  EXPECT_EQ(KitInput().mouse.buttons, 0);
  EXPECT_FALSE(KitInput().mouse.inside);
  SampleKitInput();
  EXPECT_EQ(KitInput().keys[28], 1);
  SampleKitInput();  // the old script's frame-3 event is gone with it
  EXPECT_EQ(KitInput().keys[44], 0);
}

TEST_F(ScriptedInput, ScriptFilesAreRead) {
  TempFolder dir;
  const auto file = dir.Write("input.txt", "1 press F12\r\n");  // CR LF line ends too
  std::string error;
  ASSERT_TRUE(LoadKitInputScriptFile(file.string(), &error)) << error;
  SampleKitInput();
  EXPECT_EQ(KitInput().keys[88], 1);
  // A failed read has to name the file, so that a wrong path can be told from a bad script.
  EXPECT_FALSE(LoadKitInputScriptFile((dir.path() / "missing.txt").string(), &error));
  EXPECT_NE(error.find("missing.txt"), std::string::npos);
}

}  // namespace
