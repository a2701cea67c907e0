// The change-party command: member edits with their refusals, the image name
// from a string variable, the group operations, and the follower refresh
// that every path makes.
#include <array>
#include <string>
#include <vector>

#include "interpreter/interpreter_fixture.h"
#include "mapworld/game_player.h"

namespace interp_test {
namespace {

using Images = std::vector<std::string>;

// Runs the change-party command on a party of six image names and compares the names, follower
// settings, stored party and error reports it leaves. The order matters: Common fills event 0,
// Begin prepares the game, the test sets its state, and reserving event 0 makes the next frame run
// the command on that state. Run does this for a party and one command; tests that need other
// state repeat the steps by hand. In the flags, the lowest bits hold the operation, the bits from
// 4 a group operation, and bit 8 takes the name from a variable.
constexpr int32_t kNameFromVariable = 1 << 8;
// Operation 4 hands over to the group number in the bits from 4: group 11 gives 4 + 176 = 180.
// Group 15 gives 244, which still leaves bit 8 clear.
int32_t Group(int32_t group) { return 4 | (group << 4); }

class ChangeParty : public InterpreterTest {
 protected:
  static void SetParty(const Images& images) {
    // Reads six entries without a check, so the list must hold at least six.
    for (int i = 0; i < 6; ++i) GamePlayer.PartyMember(i)->SetGraphic(images[static_cast<size_t>(i)]);
  }
  static Images Party() {
    Images images;
    for (int i = 0; i < 6; ++i) images.push_back(GamePlayer.PartyMember(i)->GraphicName());
    return images;
  }
  // Runs one change-party command on a party of `before`.
  void Run(const Images& before, std::initializer_list<int32_t> args, std::vector<std::string> strings = {}) {
    Common(0, {Cmd(CMD_CHANGE_PARTY, args, 0, std::move(strings))});
    Begin();
    SetParty(before);
    // Reserved last, so that the party is in place when the frame runs the command.
    GameSystem.reservedCommonEvent = 0;
    Frame();
  }
};

const Images kSix = {"a", "b", "c", "d", "e", "f"};

TEST_F(ChangeParty, MemberOperations) {
  struct Case {
    const char* what;
    Images before;
    int32_t flags, n;
    std::string name;
    Images after;
  };
  // Operation 0 empties a place, 1 inserts, 2 sets and 3 removes by name. An insert at 3 moves c,
  // d and e back one place, and f drops off the end. Removing leaves gaps, and by name it respects
  // case: "c" does not remove "C".
  const Case cases[] = {
      {"remove member 3", kSix, 0, 3, "", {"a", "b", "", "d", "e", "f"}},
      {"insert at 1: everyone moves back, member 6 is lost", kSix, 1, 1, "x", {"x", "a", "b", "c", "d", "e"}},
      {"insert at 6 only sets member 6", kSix, 1, 6, "x", {"a", "b", "c", "d", "e", "x"}},
      {"insert at 3", kSix, 1, 3, "x", {"a", "b", "x", "c", "d", "e"}},
      {"set member 2", kSix, 2, 2, "x", {"a", "x", "c", "d", "e", "f"}},
      {"remove by name needs no member number", {"a", "c", "c", "d", "C", "c"}, 3, 0, "c", {"a", "", "", "d", "C", ""}},
      {"an operation above 4 changes nothing", kSix, 5, 1, "x", kSix},
      {"member 0 is refused", kSix, 2, 0, "x", kSix},
      {"member 7 is refused", kSix, 1, 7, "x", kSix},
      {"marker and doubled backslashes become one backslash", kSix, 2, 1, "p\x01\x02\x01\\\\q\\\\\\r",
       {"p\\q\\r", "b", "c", "d", "e", "f"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run(c.before, {c.flags, c.n}, {c.name});
    EXPECT_EQ(Party(), c.after);
  }
}

TEST_F(ChangeParty, MemberNumberOutsideOneToSixIsReportedWithItsPair) {
  struct Case {
    int32_t n;
    const char* first;
    const char* second;
  };
  // -5 gets the same text as 0: the report names the limit, not the number given.
  const Case cases[] = {
      {0, "キャラ操作エラー：「0」人目以下の値が指定されました", "この指定は「1」人目以上でなければなりません"},
      {-5, "キャラ操作エラー：「0」人目以下の値が指定されました", "この指定は「1」人目以上でなければなりません"},
      {7, "キャラ操作エラー：「7」人目以上の値が指定されました", "この指定は「6」人目以下でなければなりません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // Cleared for each case, or the report of the case before could satisfy the searches below.
    GameErrorContext.lastErrorText.clear();
    Run(kSix, {0, c.n});
    EXPECT_NE(GameErrorContext.lastErrorText.find(TranslateText(c.first)), std::string::npos);
    EXPECT_NE(GameErrorContext.lastErrorText.find(TranslateText(c.second)), std::string::npos);
    EXPECT_EQ(Party(), kSix);
  }
  // The member number is a value: a variable holding 2 names member 2.
  GameErrorContext.lastErrorText.clear();
  Common(0, {Set(V + 0, 2), Cmd(CMD_CHANGE_PARTY, {0, V + 0})});
  Begin();
  SetParty(kSix);
  GameSystem.reservedCommonEvent = 0;
  Frame();
  EXPECT_EQ(Party(), (Images{"a", "", "c", "d", "e", "f"}));
  EXPECT_TRUE(GameErrorContext.lastErrorText.empty());
}

TEST_F(ChangeParty, ImageNameFromAStringVariableOrFromTheVariableThatNamesIt) {
  struct Case {
    const char* what;
    int32_t source;
  };
  const Case cases[] = {
      {"the string variable itself", S + 2},
      {"a normal variable holding the string variable's ID", V + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The flags are 2 + 256 = 258: set member 4, with the name taken from the third argument. The
    // command's own string must then be passed over.
    Common(0, {Cmd(CMD_CHANGE_PARTY, {2 | kNameFromVariable, 4, c.source}, 0, {"ignored"})});
    Begin();
    SetParty(kSix);
    GameVariables.SetString(S + 2, "hero\x01\x02\x01one");
    // This variable holds an ID and no text; the command has to follow it to the string variable
    // to find the name.
    GameVariables.SetNumber(V + 1, S + 2);
    GameSystem.reservedCommonEvent = 0;
    Frame();
    EXPECT_EQ(Party(), (Images{"a", "b", "c", "hero\\one", "e", "f"}));
  }
}

TEST_F(ChangeParty, GroupOperationsOnImages) {
  struct Case {
    const char* what;
    Images before;
    int32_t group;
    Images after;
  };
  // Closing the gaps keeps the order: A in place 2 and B in place 4 become members 1 and 2.
  const Case cases[] = {
      {"close the gaps", {"", "A", "", "B", "", ""}, 0, {"A", "B", "", "", "", ""}},
      {"close the gaps of an empty party", {"", "", "", "", "", ""}, 0, {"", "", "", "", "", ""}},
      {"empty everyone", kSix, 1, {"", "", "", "", "", ""}},
      {"group operation 11 does nothing", kSix, 11, kSix},
      {"group operation 15 does nothing", kSix, 15, kSix},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The member number 0 would be refused when setting a member, but a group operation does not
    // use it.
    Run(c.before, {Group(c.group), 0});
    EXPECT_EQ(Party(), c.after);
  }
}

TEST_F(ChangeParty, StoreAndRestoreTheParty) {
  Run(kSix, {Group(7), 0});
  EXPECT_EQ(GameScreen.partyMembers, kSix);
  // Starting from an empty party shows that the names come from the stored list, which has to
  // outlast the Begin inside Run.
  Run({"", "", "", "", "", ""}, {Group(8), 0});
  EXPECT_EQ(Party(), kSix);
  // A shorter saved list leaves the places behind it empty; an empty list empties everyone.
  GameScreen.partyMembers = {"p", "q"};
  Run(kSix, {Group(8), 0});
  EXPECT_EQ(Party(), (Images{"p", "q", "", "", "", ""}));
  GameScreen.partyMembers.clear();
  Run(kSix, {Group(8), 0});
  EXPECT_EQ(Party(), (Images{"", "", "", "", "", ""}));
}

TEST_F(ChangeParty, GroupOperationsOnFollowerSettings) {
  struct Case {
    const char* what;
    int32_t group;
    uint8_t followInStep;
    int16_t opacity;
    uint8_t followersShown;
  };
  // Before each: follow in step 1 with a pending step, opacity 128, followers hidden.
  const Case cases[] = {
      {"follow in step on", 3, 1, 128, 0},
      {"follow in step off", 4, 0, 128, 0},
      {"everyone transparent", 5, 1, 0, 0},
      {"everyone opaque", 6, 1, 255, 0},
      {"followers shown", 9, 1, 128, 1},
      {"followers hidden", 10, 1, 128, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Common(0, {Cmd(CMD_CHANGE_PARTY, {Group(c.group), 0})});
    Begin();
    GamePlayer.followInStep = 1;
    // A value other than 0, so that the reset made by groups 3 and 4 can be seen.
    GamePlayer.pendingStep = 6;
    // 128 is neither transparent nor opaque, so both changes show, and so does an opacity left
    // alone.
    for (int i = 0; i < 6; ++i) GamePlayer.PartyMember(i)->opacity = 128;
    GameScreen.followersShown = 0;
    GameSystem.reservedCommonEvent = 0;
    Frame();
    EXPECT_EQ(GamePlayer.followInStep, c.followInStep);
    if (c.group == 3 || c.group == 4) { EXPECT_EQ(GamePlayer.pendingStep, 0); }
    for (int i = 0; i < 6; ++i) EXPECT_EQ(GamePlayer.PartyMember(i)->opacity, c.opacity) << "member " << i + 1;
    EXPECT_EQ(GameScreen.followersShown, c.followersShown);
  }
}

TEST_F(ChangeParty, GatherPutsTheFollowersOnThePlayer) {
  Common(0, {Cmd(CMD_CHANGE_PARTY, {Group(2), 0})});
  Begin();
  GamePlayer.x = 8;
  GamePlayer.y = 6;
  // The followers start away from the player at 8, 6, so equal positions afterwards can only come
  // from the gathering.
  for (Game_Character& f : GamePlayer.followers) f.x = f.y = 0;
  GameSystem.reservedCommonEvent = 0;
  Frame();
  for (const Game_Character& f : GamePlayer.followers) {
    EXPECT_EQ(f.x, 8);
    EXPECT_EQ(f.y, 6);
  }
}

TEST_F(ChangeParty, EveryPathRefreshesTheFollowers) {
  struct Case {
    const char* what;
    int32_t flags, n;
  };
  // The refused number and the unknown operation 9 change no member, yet they must reach the
  // refresh like the others.
  const Case cases[] = {
      {"a member edit", 2, 3}, {"a refused member number", 0, 0}, {"a group operation", Group(6), 0},
      {"an operation without effect", 9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run(kSix, {c.flags, c.n}, {"x"});
    // Fresh from Run: set what the command must overwrite, then run it again.
    GameScreen.heroShadow = 0x1234;
    for (Game_Character& f : GamePlayer.followers) {
      f.spriteByteSeen = 7;
      // The first entry is to be replaced by the shadow, while the 3 behind it must survive.
      f.contactRange = {9, 3};
    }
    // Reserving event 0 again repeats the command without another Begin, so the values set above
    // are still there when it runs.
    GameSystem.reservedCommonEvent = 0;
    Frame();
    for (const Game_Character& f : GamePlayer.followers) {
      EXPECT_EQ(f.spriteByteSeen, -1);
      EXPECT_EQ(f.contactRange, (std::vector<uint8_t>{0x34, 3}));  // only the first byte: the shadow
    }
  }
}

}  // namespace
}  // namespace interp_test
