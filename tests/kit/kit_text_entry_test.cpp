// The kit's text entries: typing from the input script, editing keys,
// confirm and cancel, the byte limit that never cuts a character, and the
// drawing of the entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_text_entry.h"
#include "platform/kit_text_entry_for_tests.h"
#include "platform/kit_window.h"
#include "support/headless_kit.h"

namespace {

// Tests text entries from the outside: a test opens an entry, plays a script whose samples feed it
// characters and keys, then reads its string and state. The state is 0 while typing goes on, 1
// once confirmed and 2 once cancelled. Entries, the active handle and the colours belong to the
// kit, so they carry over from one step of a test to the next. An entry has to be active before
// the samples that type, or the characters are lost to it.
class TextEntry : public HeadlessKitTest {
 protected:
  // Loads the script and takes `frames` input samples.
  static void Play(const std::string& script, int frames) {
    // A line for frame 1 takes effect at the first sample of this call, however many came before,
    // so a test can play several scripts in a row.
    std::string error;
    // ASSERT_TRUE leaves only this function: after a failed load the test itself goes on, without
    // the samples.
    ASSERT_TRUE(LoadKitInputScriptText(script, &error)) << error;
    for (int i = 0; i < frames; ++i) SampleKitInput();
  }
  // The newest entry becomes the active one, so a second call takes the typing away from the
  // first. The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
  static int32_t OpenEntry(int maxBytes, bool cancelAllowed) {
    const int32_t h = CreateTextEntry(maxBytes, cancelAllowed ? 1 : 0);
    EXPECT_GT(h, 0);
    EXPECT_EQ(ActivateTextEntry(h), 0);
    return h;
  }
};

TEST_F(TextEntry, ScriptedTypingAndEditingKeys) {
  struct Case {
    const char* what;
    const char* script;
    // May go past the last line of the script: Bob is typed in frame 1 and the entry must still be
    // open after frame 3.
    int frames;
    std::string text;
    int state;
  };
  // Left after "ac" puts the cursor between the two letters, so b gives "abc". Home before Delete
  // puts it in front of x, so "xab" becomes "ab". Cancelling keeps the text: Zed can still be read
  // in state 2.
  const Case cases[] = {
      {"typed and confirmed", "1 text Alice\n2 press Return\n", 2, "Alice", 1},
      {"typed over frames", "1 text Al\n3 text 日本\n4 press Return\n", 4, "Al日本", 1},
      {"still typing", "1 text Bob\n", 3, "Bob", 0},
      {"backspace takes a whole character", "1 text ab日\n2 press Backspace\n", 2, "ab", 0},
      {"cursor moved left, then typed", "1 text ac\n2 press Left\n3 text b\n", 3, "abc", 0},
      {"home and delete", "1 text xab\n2 press Home\n3 press Delete\n", 3, "ab", 0},
      {"end after home", "1 text ab\n2 press Home\n3 press End\n4 text c\n", 4, "abc", 0},
      {"escape cancels where allowed", "1 text Zed\n2 press Escape\n", 2, "Zed", 2},
      {"keypad enter confirms", "1 text 7\n2 press Keypad Enter\n", 2, "7", 1},
      {"typing after confirm is lost", "1 text a\n2 press Return\n3 text b\n", 3, "a", 1},
  };
  for (const Case& c : cases) {
    // These scripts never release their keys, so each case needs a fresh kit, or Return would
    // still be down from the case before. The backend is chosen again between reset and start.
    ResetKit();
    SelectKitBackend(KitBackend::Headless);
    ASSERT_EQ(InitKit(), 0);
    const int32_t h = OpenEntry(100, true);
    Play(c.script, c.frames);
    EXPECT_EQ(TextEntryString(h), c.text) << c.what;
    EXPECT_EQ(TextEntryState(h), c.state) << c.what;
  }
}

TEST_F(TextEntry, EscapeDoesNothingWhereCancellingIsNotAllowed) {
  const int32_t h = OpenEntry(100, false);
  // The third sample has Escape still held, which must not cancel either.
  Play("1 text Kay\n2 press Escape\n", 3);
  EXPECT_EQ(TextEntryState(h), 0);
  EXPECT_EQ(TextEntryString(h), "Kay");
}

TEST_F(TextEntry, AHeldBackspaceRepeats) {
  const int32_t h = OpenEntry(100, true);
  Play("1 text " + std::string(40, 'x') + "\n2 press Backspace\n", 2);
  // The press itself takes one character at once: 40 - 1 = 39.
  EXPECT_EQ(TextEntryString(h).size(), 39u);
  for (int i = 0; i < 60; ++i) SampleKitInput();
  const size_t left = TextEntryString(h).size();
  // At least five more have gone in 60 samples; the loose bound does not tie the test to an exact
  // repeat rate.
  EXPECT_LT(left, 35u);  // repeated while held
  // The length was read before this sample, so the frame of the release may not take a character
  // either.
  Play("1 release Backspace\n", 1);
  for (int i = 0; i < 30; ++i) SampleKitInput();
  EXPECT_EQ(TextEntryString(h).size(), left);  // and stops once released
}

TEST_F(TextEntry, TheByteLimitNeverCutsACharacter) {
  struct Case {
    int maxBytes;
    std::string typed, kept;
  };
  // A limit of 5 keeps one of two 3-byte characters, since 3 + 3 = 6 is too long, and leaves two
  // bytes unused. With 7, 2 + 4 + 1 fits and the d is dropped.
  const Case cases[] = {
      {4, "abcdef", "abcd"},
      {4, "a日本", "a日"},       // 1 + 3 bytes fit, the next 3 do not
      {5, "日本", "日"},
      {2, "日", ""},             // a character that cannot fit whole is left out
      {8, "ab😀cd", "ab😀cd"},  // the 4-byte character fits: 2 + 4 + 2
      {7, "ab😀cd", "ab😀c"},
  };
  for (const Case& c : cases) {
    const int32_t h = OpenEntry(c.maxBytes, true);
    Play("1 text " + c.typed + "\n", 1);
    EXPECT_EQ(TextEntryString(h), c.kept) << c.maxBytes << " " << c.typed;
    // Setting the text obeys the same limit and still returns 0 when characters are dropped, so
    // the result does not tell the caller of the loss.
    EXPECT_EQ(SetTextEntryString(c.typed.c_str(), h), 0);
    EXPECT_EQ(TextEntryString(h), c.kept) << "set: " << c.maxBytes << " " << c.typed;
    DeleteTextEntry(h);
  }
}

TEST_F(TextEntry, ControlCharactersAndBrokenBytesAreNotTyped) {
  const int32_t h = OpenEntry(100, true);
  // E3 81 is a three-byte character broken off by the d, and FF starts none. The literal is split
  // because c, d and e are hex digits: \x01c would be read as one escape.
  Play(std::string("1 text a\tb\x01" "c\xE3\x81" "d\xFF" "e\n"), 1);
  EXPECT_EQ(TextEntryString(h), "abcde");
}

TEST_F(TextEntry, OnlyTheActiveEntryTakesTyping) {
  const int32_t first = OpenEntry(100, true);
  const int32_t second = OpenEntry(100, true);
  Play("1 text x\n2 press Return\n", 2);
  EXPECT_EQ(TextEntryString(first), "");
  EXPECT_EQ(TextEntryState(first), 0);
  EXPECT_EQ(TextEntryString(second), "x");
  EXPECT_EQ(TextEntryState(second), 1);
  DeleteTextEntry(second);
  Play("1 text y\n", 1);  // no entry is active after the active one was deleted
  EXPECT_EQ(TextEntryString(first), "");
}

TEST_F(TextEntry, HandlesThatNameNoEntry) {
  EXPECT_EQ(CreateTextEntry(0, 1), -1);
  for (int32_t h : {0, -1, 12345}) {
    // An unknown handle reads as cancelled, so a loop waiting for the state to leave 0 also ends
    // when its entry is gone.
    EXPECT_EQ(TextEntryState(h), 2) << h;
    EXPECT_EQ(TextEntryString(h), "") << h;
    EXPECT_EQ(ActivateTextEntry(h), -1) << h;
    EXPECT_EQ(SetTextEntryString("x", h), -1) << h;
    EXPECT_EQ(DrawImeText(0, 0, h, 1), -1) << h;
    DeleteTextEntry(h);
  }
  const int32_t h = OpenEntry(10, true);
  DeleteTextEntry(h);
  EXPECT_EQ(TextEntryState(h), 2);
}

TEST_F(TextEntry, ColoursOfMinusOneStayAsTheyWere) {
  KitTextEntryColours set;
  set.fill(-1);
  set[KIT_TEC_NORMAL_TEXT] = PackColor(1, 2, 3);
  SetTextEntryColours(set);
  const KitTextEntryColours before = GetTextEntryColours();
  EXPECT_EQ(before[KIT_TEC_NORMAL_TEXT], PackColor(1, 2, 3));
  // The text colour is now -1 in the array passed in, so the value found afterwards can only come
  // from the first call.
  set.fill(-1);
  set[KIT_TEC_COMPOSITION_LINE] = PackColor(9, 9, 9);
  SetTextEntryColours(set);
  const KitTextEntryColours after = GetTextEntryColours();
  EXPECT_EQ(after[KIT_TEC_NORMAL_TEXT], PackColor(1, 2, 3));
  EXPECT_EQ(after[KIT_TEC_COMPOSITION_LINE], PackColor(9, 9, 9));
}

// Pixels of exactly `colour` inside a rectangle of the back screen.
int CountColour(uint32_t colour, int left, int top, int right, int bottom) {
  const KitSurface& back = KitBackScreen();
  int n = 0;
  // Right and bottom are exclusive and the rectangle is clipped to the screen, so parts outside it
  // count nothing. The top byte of a pixel is ignored.
  for (int y = std::max(top, 0); y < std::min(bottom, back.height); ++y)
    for (int x = std::max(left, 0); x < std::min(right, back.width); ++x)
      if ((back.Row(y)[x] & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
  return n;
}

TEST_F(TextEntry, DrawsTheTextAndTheCursorInTheEntryColours) {
  // The size fixes the line height the areas below rely on: rows 50 to 65 are 16 pixels.
  SetDefaultFontSize(16);
  SetDefaultFontStyle(KIT_FONT_PLAIN);
  const uint32_t text = PackColor(250, 10, 10), cursor = PackColor(10, 250, 10);
  KitTextEntryColours c;
  c.fill(-1);
  c[KIT_TEC_NORMAL_TEXT] = text;
  c[KIT_TEC_NORMAL_CURSOR] = cursor;
  SetTextEntryColours(c);
  const int32_t h = OpenEntry(100, true);
  Play("1 text WW\n", 1);
  ClearDrawScreen();
  ASSERT_EQ(DrawImeText(100, 50, h, 1), 0);
  const int width = MeasureTextDefaultFont("WW", -1);
  ASSERT_GT(width, 0);
  // How many pixels the letters fill depends on the font, so only a low bound is checked.
  EXPECT_GT(CountColour(text, 100, 50, 100 + width, 66), 10);
  // The cursor stands right after the text, two pixels wide and a line high.
  EXPECT_EQ(CountColour(cursor, 100 + width, 50, 100 + width + 2, 66), 2 * 16);
  EXPECT_EQ(CountColour(text, 0, 0, 640, 50) + CountColour(cursor, 0, 0, 640, 50), 0);
  // A confirmed entry is drawn without its cursor.
  Play("1 press Return\n", 1);
  // Without this clear the cursor drawn before would still be on the screen and be counted.
  ClearDrawScreen();
  DrawImeText(100, 50, h, 1);
  EXPECT_EQ(CountColour(cursor, 0, 0, 640, 480), 0);
  EXPECT_GT(CountColour(text, 100, 50, 100 + width, 66), 10);
}

TEST_F(TextEntry, ThePointerMovedByTheGameIsWhereTheNextSampleFindsIt) {
  // No script is loaded, so the sample must keep the moved position and not put the pointer back.
  MoveMouseCursor(123, 45);
  SampleKitInput();
  EXPECT_EQ(KitInput().mouse.x, 123);
  EXPECT_EQ(KitInput().mouse.y, 45);
}

}  // namespace
