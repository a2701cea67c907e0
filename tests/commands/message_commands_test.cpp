// The message and choice commands: what they leave for the windows, when they
// wait, and the choices taken along with a message.
#include "interpreter/interpreter_fixture.h"
#include "interpreter/world_hooks.h"
#include "shellstate/game_ini.h"

namespace interp_test {
namespace {

// Runs scripts with message and choice commands and checks the state they leave in GameSystem.
// CloseMessage and Choose play the part of the windows: they release the waiter or deliver a row,
// empty the pending text and clear the waiter. A test fills common event 0 with Common, starts it
// with Start, steps it with Frame or Frames, and calls these helpers between frames to let the
// script go on.
class MessageCommands : public InterpreterTest {
 protected:
  // What the message window does when it closes.
  static void CloseMessage() {
    // The release comes first, while the waiter is still recorded; the last line then replaces it
    // with kind -1 and an empty reference.
    GameSystem.message.ReleaseWaiter();
    GameSystem.message.pendingText.clear();
    GameSystem.message.SetWaiter(-1, InterpreterRef{});
  }
  // What the choice window does when row `row` is chosen.
  static void Choose(int row) {
    // Case numbers begin at 2, so row 0 delivers 2 and row 1 delivers 3, the numbers the CMD_CASE
    // entries of Branches carry.
    GameSystem.choice.DeliverResult(row + 2);
    GameSystem.choice.pendingText.clear();
    GameSystem.choice.SetWaiter(-1, InterpreterRef{});
  }
  static Data_EventCommand Message(const std::string& text, int indent = 0) {
    return Cmd(CMD_SHOW_MESSAGE, {}, indent, {text});
  }
  // count choices, cancel case, options.
  static Data_EventCommand Choices(std::vector<std::string> texts, int cancelCase = 0, int options = 0) {
    // The count sits in bits 0 to 3, the cancel case from bit 4 and the options from bit 8: two
    // texts with cancel case 3 give 2 + 48 = 50. The cancel case is not masked, so it must stay
    // below 16.
    const int32_t bits = static_cast<int32_t>(texts.size() & 15) | (cancelCase << 4) | (options << 8);
    return Cmd(CMD_SHOW_CHOICES, {bits}, 0, std::move(texts));
  }
  // Two rows and a cancel case (row 2), each setting v0 to its number.
  static EventCommandList Branches() {
    return {Cmd(CMD_CASE, {2}), Set(V + 0, 1, 1), Cmd(CMD_CASE, {3}), Set(V + 0, 2, 1),
            Cmd(CMD_CASE, {4}), Set(V + 0, 3, 1), Cmd(CMD_BRANCH_END)};
  }
};

TEST_F(MessageCommands, ASecondMessageWaitsUntilTheFirstCloses) {
  Common(0, {Message("one"), Message("two"), Set(V + 1, 5)});
  Start(0);
  Frame();
  EXPECT_EQ(GameSystem.message.pendingText, "one");
  EXPECT_EQ(GameSystem.message.waiterKind, 1);
  EXPECT_EQ(GameSystem.message.lastText, "one");
  // Further frames without a close must not let the second text overwrite the first.
  Frames(3);
  EXPECT_EQ(GameSystem.message.pendingText, "one");
  CloseMessage();
  Frame();
  EXPECT_EQ(GameSystem.message.pendingText, "two");
  // The assignment behind the second message has not run: an open message holds back other
  // commands too, not just another message.
  EXPECT_EQ(Var(1), 0);
  CloseMessage();
  Frame();
  EXPECT_EQ(Var(1), 5);
}

TEST_F(MessageCommands, AnInterruptClosesTheMessageOfACalledScript) {
  // The main script calls a common event that shows a message; a parallel
  // event interrupts while the message waits.
  int closes = 0;
  // The lambda captures nothing; it reaches the local count through this static pointer, which is
  // set again on each run of the test.
  static int* counter;
  counter = &closes;
  InstalledInterpreterWorldHooks.closeWindows = [] { ++*counter; };
  Common(0, {Cmd(CMD_CALL_EVENT, {500001}), Set(V + 0, 1)});
  Common(1, {Message("held"), Set(V + 1, 1)});
  // v9 guards the branch: it is set before the interrupt, so a repeat of the parallel event finds
  // it changed.
  Common(2, {If(V + 9, 2, 0), Cmd(CMD_CASE, {1}), Set(V + 9, 1, 1), Cmd(CMD_INTERRUPT_EVENT, {}, 1),
             Cmd(CMD_BRANCH_END)},
         0x03);
  Start(0);
  Frame();
  ASSERT_EQ(GameSystem.message.pendingText, "held");
  ASSERT_EQ(MainInterpreter().interruptRequest, 1);
  // The first frame only records the request; the windows are closed in the next one, when both
  // scripts end.
  EXPECT_EQ(closes, 0);
  Frame();
  EXPECT_TRUE(Idle());
  EXPECT_EQ(MainInterpreter().Child(), nullptr);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(Var(0), 0);
  EXPECT_EQ(Var(1), 0);
}

TEST_F(MessageCommands, TheShownTextOfEmptyAndFaceLines) {
  struct Case {
    std::string source, shown;
  };
  // An empty text and a lone face line become one space, which keeps pendingText from being empty,
  // the state that CloseMessage leaves.
  for (const Case& c : {Case{"", " "}, Case{"@7", " "}, Case{"@5\nwords", "words"}, Case{"plain", "plain"}}) {
    SCOPED_TRACE(c.source);
    Common(0, {Message(c.source)});
    Start(0);
    Frame();
    EXPECT_EQ(GameSystem.message.pendingText, c.shown);
    CloseMessage();
    Frames(2);
  }
}

TEST_F(MessageCommands, TheMessageDisplayWaitIsTakenAtTheCommand) {
  GameScreen.messageDisplayWait = 6;
  Common(0, {Message("a")});
  Start(0);
  Frame();
  EXPECT_EQ(GameSystem.message.displayWait, 6);
}

TEST_F(MessageCommands, ChoicesAfterAMessageAreTakenAlongAndRunOnce) {
  EventCommandList list = {Message("which?"), Choices({"yes", "no"}, 3)};
  for (auto& c : Branches()) list.push_back(c);
  list.push_back(Add(V + 2, 1));
  Common(0, list);
  Start(0);
  Frame();
  EXPECT_EQ(GameSystem.message.pendingText, "which?");
  EXPECT_EQ(GameSystem.choice.pendingText, "yes\nno\n");
  EXPECT_EQ(GameSystem.choice.withMessage, 1);
  EXPECT_EQ(GameSystem.choice.count, 2);
  // The cancel case is stored less 2, the offset that Choose adds: 3 - 2 = 1, the second row.
  EXPECT_EQ(GameSystem.choice.cancelSetting, 1);
  Choose(1);
  CloseMessage();
  Frames(2);
  EXPECT_EQ(Var(0), 2);
  // The choices were already taken with the message; a count of 1 shows that the script did not
  // pass here twice.
  EXPECT_EQ(Var(2), 1);
  EXPECT_TRUE(GameSystem.choice.pendingText.empty());
}

TEST_F(MessageCommands, ChoicesAloneWaitForThePendingMessageAndClearTheFlags) {
  EventCommandList list = {Choices({"a", "b"})};
  for (auto& c : Branches()) list.push_back(c);
  Common(0, list);
  Start(0);
  GameSystem.message.pendingText = "still open";
  // A leftover flag, which the choice command must reset to 0 when it shows its rows alone.
  GameSystem.choice.withMessage = true;
  Frame();
  EXPECT_TRUE(GameSystem.choice.pendingText.empty());
  GameSystem.message.pendingText.clear();
  Frame();
  EXPECT_EQ(GameSystem.choice.pendingText, "a\nb\n");
  EXPECT_EQ(GameSystem.choice.withMessage, 0);
  EXPECT_EQ(GameSystem.choice.cancelSetting, -2);
  Choose(0);
  Frames(2);
  EXPECT_EQ(Var(0), 1);
}

TEST_F(MessageCommands, AllEmptyChoicesGoStraightToTheCancelCase) {
  for (bool withMessage : {false, true}) {
    SCOPED_TRACE(withMessage);
    EventCommandList list;
    if (withMessage) list.push_back(Message("m"));
    // With no text in either row nothing is shown and no Choose is needed: cancel case 4 leads to
    // the third branch, which sets v0 to 3.
    list.push_back(Choices({"", ""}, 4));
    for (auto& c : Branches()) list.push_back(c);
    Common(0, list);
    Start(0);
    Frame();
    EXPECT_TRUE(GameSystem.choice.pendingText.empty());
    EXPECT_EQ(GameSystem.choice.withMessage, 0);
    if (withMessage) CloseMessage();
    Frames(2);
    EXPECT_EQ(Var(0), 3);
  }
}

TEST_F(MessageCommands, MoreThanTenChoicesJoinTheTextButNotTheList) {
  std::vector<std::string> texts;
  for (int i = 0; i < 12; ++i) texts.push_back("c" + std::to_string(i));
  Data_EventCommand c = Choices(texts);
  Common(0, {c});
  Start(0);
  Frame();
  std::string expected;
  for (const std::string& t : texts) expected += t + "\n";
  EXPECT_EQ(GameSystem.choice.pendingText, expected);
  EXPECT_EQ(GameSystem.choice.texts[9], "c9");
}

TEST_F(MessageCommands, TheCloseCommandsSetTheirRequests) {
  Common(0, {Cmd(CMD_CLOSE_MESSAGE), Cmd(CMD_CLOSE_CHOICES), Set(V + 1, 1)});
  Start(0);
  Frame();
  EXPECT_EQ(GameSystem.message.closeRequest, 1);
  EXPECT_EQ(GameSystem.choice.closeRequest, 1);
  EXPECT_EQ(Var(1), 1);
}

TEST_F(MessageCommands, TheMessageGoesToTheClipboardOnlyWithBothSwitches) {
  struct Case {
    int use, mainText;
    bool copied;
  };
  for (const Case& c : {Case{1, 1, true}, Case{0, 1, false}, Case{1, 0, false}, Case{2, 3, true}}) {
    // The trace shows both switches as one number: 2 and 3 give 23. That case also shows that
    // values other than 1 count as on.
    SCOPED_TRACE(c.use * 10 + c.mainText);
    SetClipboardText("before");
    GameIniSettings.ClipBoard_Use = c.use;
    GameIniSettings.MainText_to_ClipBoard = c.mainText;
    Common(0, {Message("plain \\c[2]text")});
    Start(0);
    Frame();
    EXPECT_EQ(GetClipboardText(), c.copied ? "plain text" : "before");
    CloseMessage();
    Frames(2);
  }
}

}  // namespace
}  // namespace interp_test
