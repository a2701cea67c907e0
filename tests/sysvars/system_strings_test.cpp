/*
 * Checks the system strings, which scripts reach as string variables at a base number plus an
 * index. Most tests write a text through GameVariables and compare what the same index reads back,
 * which may be cleaned, expanded, replaced by a marker or empty. The clipboard tests also capture
 * standard error, where the headless message box leaves its trace, to tell whether the player was
 * asked. One test runs a whole headless game, to see what outlasts a return to the title.
 */
#include <gtest/gtest.h>

#include <string>

#include "gamedata/basic_data.h"
#include "gamedata/startup_values.h"
#include "gamedata/variable_ids.h"
#include "interpreter/variables.h"
#include "mapworld/game_player.h"
#include "messages/messages.h"
#include "platform/kit_core.h"
#include "presentation/font_table.h"
#include "presentation/font_table_for_tests.h"
#include "presentation/game_screen.h"
#include "shell/game_reset.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_system.h"
#include "support/game_harness.h"
#include "support/temp_folder.h"

namespace {

class SystemStrings : public testing::Test {
 protected:
  void SetUp() override { FreshProgram(); }
  void TearDown() override { ResetProgramState(); }

  static std::string Read(int32_t index) { return GameVariables.GetString(VARID_SYSTEM_STRING_BASE + index); }
  static void Write(int32_t index, const std::string& text) {
    GameVariables.SetString(VARID_SYSTEM_STRING_BASE + index, text);
  }

  // As a member it exists before SetUp and outlives TearDown, so both run inside the temporary
  // folder.
  TempCurrentFolder here;
};

// Written text -> what the index reads back (the escaped backslash token is
// \x01\x02\x01).
TEST_F(SystemStrings, WrittenTextsReadBackAsTheTableSays) {
  GameInfo.strings[GISTR_Title] = "Quest";
  GameInfo.strings[GISTR_TitlePlus] = " Ver 1";
  struct Case {
    int32_t index;
    std::string written, readBack;
  };
  // Index 10 turns each pair of slashes into one in a single pass, so three become two. Indexes 20
  // and 21 end at the first line break. In index 60 the tags are filled in, <SOFT> giving nothing
  // here, and an unclosed tag stays as text. Indexes 25, 52, 66 and 99 do not give back what was
  // written.
  const Case cases[] = {
      {10, "chara\x01\x02\x01hero.png", "chara/hero.png"},
      {10, "chara//a///b.png", "chara/a//b.png"},
      {20, "proxy.example\r\nStart=5", "proxy.example"},
      {21, "8080\nx", "8080"},
      {26, "<<", "<<"},
      {27, ">>", ">>"},
      {30, "sky.png", "sky.png"},
      {51, "kept", "kept"},
      {60, "<TITLE><TITLE_PLUS>!<SOFT>", "Quest Ver 1!"},
      {60, "<TITLE_PLUS", "<TITLE_PLUS"},
      {25, "ignored", ""},
      {52, "ignored", DataFolder},
      {66, "ignored", ""},
      {99, "ignored", ""},
  };
  for (const auto& c : cases) {
    Write(c.index, c.written);
    EXPECT_EQ(Read(c.index), c.readBack) << c.index << " " << c.written;
  }
  EXPECT_EQ(GameSystem.debugInfoMode, -10);  // the title asks to be rebuilt
}

TEST_F(SystemStrings, TitleOverrideNamesSoftwareModeAndDoesNotExpandTheTitleAgain) {
  // The title itself looks like a tag. If the filled-in text were scanned again, both sides of the
  // bar would become the software mode label.
  GameInfo.strings[GISTR_Title] = "<SOFT>";
  GameIniSettings.SoftModeFlag = 1;
  Write(60, "<TITLE>|<SOFT>");
  EXPECT_EQ(Read(60), std::string("<SOFT>|") + TranslateText("【ソフトウェアモード】"));
}

TEST_F(SystemStrings, FontFaceReadsNotFoundForAFaceThatIsNotInstalled) {
  // Only the face check is replaced, so the result does not depend on the fonts of the machine:
  // "Present Sans" is the one face that exists.
  FontTableKitCalls calls = KitFontTableCalls();
  calls.faceExists = [](const char* face, int) { return std::string(face) == "Present Sans" ? 1 : 0; };
  SetFontTableKitCalls(calls);
  // An empty name reads back empty, not as missing, and index 66 reads empty even for a face that
  // exists.
  for (const auto& [index, written, readBack] :
       {std::tuple{62, "No Such Face", "<<NotFound>>"}, std::tuple{62, "", ""},
        std::tuple{65, "Present Sans", "Present Sans"}, std::tuple{67, "No Such Face", "<<NotFound>>"},
        std::tuple{66, "Present Sans", ""}}) {
    Write(index, written);
    EXPECT_EQ(Read(index), readBack) << index << " " << written;
  }
}

TEST_F(SystemStrings, CharacterGraphicReadsThePlayersName) {
  // The literal is split because a hex escape takes all the hex digits after it, and the b of
  // "b.png" would be one.
  Write(10, "a\x01\x02\x01" "b.png");
  ASSERT_NE(GamePlayer.PartyMember(0), nullptr);
  EXPECT_EQ(GamePlayer.PartyMember(0)->GraphicName(), "a/b.png");
}

// The first read outside test play asks once; No refuses for the rest of the run.
TEST_F(SystemStrings, ClipboardAsksOnceAndKeepsARefusal) {
  struct Case {
    int testPlay, use;
    const char* answer;
    std::string first, second;
  };
  const Case cases[] = {
      {0, 1, "no", "<<AccessDenied>>", "<<AccessDenied>>"},
      {0, 1, "yes", "<<StartClipBoard>>", "<<StartClipBoard>>"},
      {1, 1, "no", "<<StartClipBoard>>", "<<StartClipBoard>>"},
      {0, 0, "no", "", ""},
  };
  for (const auto& c : cases) {
    // A fresh program for each case keeps the refusal of the first from answering for the second.
    SetUp();
    TestPlayMode = c.testPlay;
    GameIniSettings.ClipBoard_Use = c.use;
    // The start text is made equal to the present clipboard, so a permitted read gives the
    // <<StartClipBoard>> marker and not the machine's own text.
    StartClipboardText = GetClipboardText();
    ASSERT_TRUE(SetKitMessageBoxAnswer(c.answer));
    testing::internal::CaptureStderr();
    EXPECT_EQ(Read(57), c.first) << c.testPlay << c.use << c.answer;
    EXPECT_EQ(Read(57), c.second) << c.testPlay << c.use << c.answer;
    const std::string boxes = testing::internal::GetCapturedStderr();
    // A box is expected only outside test play with the clipboard switched on; the other rows must
    // leave standard error empty.
    const bool asked = c.testPlay == 0 && c.use == 1;
    EXPECT_EQ(boxes.empty(), !asked) << boxes;
  }
}

// The player's answer holds for the whole run: a return to the title asks
// nothing again. The free text slot and the game's clipboard text are kept
// outside the records a title point replaces, so they last the run as well.
TEST(SystemStringsOfARun, ClipboardAnswerFreeSlotAndGameTextOutlastTheTitlePoint) {
  HeadlessGame g(script::Game({}));
  ASSERT_TRUE(g.Start());
  TestPlayMode = 0;
  ASSERT_TRUE(SetKitMessageBoxAnswer("no"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(g.String(VARID_SYSTEM_STRING_BASE + 57), "<<AccessDenied>>");
  GameVariables.SetString(VARID_SYSTEM_STRING_BASE + 51, "kept");
  // The refusal hides this text while the switch is on; it shows only once ClipBoard_Use is 0
  // below.
  GameVariables.SetString(VARID_SYSTEM_STRING_BASE + 57, "copied");
  GameSystem.gameState = 0;  // back to the title, as the return-to-title command does
  g.RunFrames(3);
  // The start made the first title point and the return the second.
  EXPECT_EQ(g.TitlePoints(), 2);
  EXPECT_EQ(g.String(VARID_SYSTEM_STRING_BASE + 57), "<<AccessDenied>>");
  EXPECT_EQ(g.String(VARID_SYSTEM_STRING_BASE + 51), "kept");
  GameIniSettings.ClipBoard_Use = 0;
  EXPECT_EQ(g.String(VARID_SYSTEM_STRING_BASE + 57), "copied");
  const std::string boxes = testing::internal::GetCapturedStderr();
  size_t asked = 0;
  // Three reads of index 57 happen with the switch on, yet the marker may appear just once, from
  // the first.
  for (size_t at = boxes.find("[message box]"); at != std::string::npos; at = boxes.find("[message box]", at + 1)) ++asked;
  EXPECT_EQ(asked, 1u) << boxes;
}

TEST_F(SystemStrings, ClipboardWriteIsTheGamesTextWhenTheSwitchIsOff) {
  GameIniSettings.ClipBoard_Use = 0;
  Write(57, "from the game");
  EXPECT_EQ(Read(57), "from the game");
}

}  // namespace
