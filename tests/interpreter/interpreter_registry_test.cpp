// The tokens the layers below keep for interpreters: the registry resolves
// them, and the hooks the core installs reach an interpreter only through them.
#include <memory>

#include "interpreter/interpreter_registry.h"
#include "interpreter_fixture.h"

namespace interp_test {
namespace {

using InterpreterTokens = InterpreterTest;

TEST_F(InterpreterTokens, ATokenOutlivesItsInterpreterWithoutNamingAnother) {
  InterpreterRef gone;
  {
    Game_Interpreter first;
    gone = first.Ref();
    EXPECT_EQ(ResolveInterpreter(gone), &first);
  }
  // The next interpreter takes the freed slot, under a new serial.
  Game_Interpreter next;
  EXPECT_EQ(next.Ref().slot, gone.slot);
  EXPECT_EQ(ResolveInterpreter(gone), nullptr);
  EXPECT_EQ(ResolveInterpreter(next.Ref()), &next);
  EXPECT_EQ(ResolveInterpreter(InterpreterRef{}), nullptr);
  EXPECT_EQ(ResolveInterpreter(InterpreterRef{999999, 1}), nullptr);
}

TEST_F(InterpreterTokens, TheInstalledHooksResolveTheirTokens) {
  const InterpreterHooks& hooks = InstalledInterpreterHooks;
  Game_Interpreter outer;
  outer.mapEventId = 4;
  outer.line = 9;
  outer.callChain.push_back(std::make_unique<Game_Interpreter>());
  Game_Interpreter& inner = *outer.callChain.front();
  inner.parent = &outer;
  inner.commonEventId = 6;

  EXPECT_EQ(hooks.caller(inner.Ref()), outer.Ref());
  EXPECT_EQ(hooks.lastCalled(outer.Ref()), inner.Ref());
  EXPECT_TRUE(hooks.caller(outer.Ref()).empty());
  EXPECT_TRUE(hooks.lastCalled(inner.Ref()).empty());
  const std::optional<InterpreterPlace> place = hooks.place(outer.Ref());
  ASSERT_TRUE(place.has_value());
  EXPECT_EQ(place->mapEventId, 4);
  EXPECT_EQ(place->commonEventId, -1);
  EXPECT_EQ(place->line, 9);
  EXPECT_TRUE(place->hasCalled);

  outer.messageWait = 1;
  hooks.deliverChoice(outer.Ref(), 2, 7);
  EXPECT_EQ(outer.GetBranchSlot(2), 7);
  EXPECT_EQ(outer.messageWait, 0);
  outer.messageWait = 1;
  hooks.clearMessageWait(outer.Ref());
  EXPECT_EQ(outer.messageWait, 0);

  // A token whose interpreter is gone reaches nothing, not even the record
  // that now sits in its slot.
  const InterpreterRef gone = inner.Ref();
  outer.callChain.clear();
  Game_Interpreter successor;
  successor.messageWait = 1;
  hooks.clearMessageWait(gone);
  hooks.deliverChoice(gone, 2, 5);
  EXPECT_EQ(successor.messageWait, 1);
  EXPECT_EQ(successor.GetBranchSlot(2), 0);
  EXPECT_FALSE(hooks.place(gone).has_value());
  EXPECT_TRUE(hooks.caller(gone).empty());
  EXPECT_TRUE(hooks.lastCalled(outer.Ref()).empty());
}

}  // namespace
}  // namespace interp_test
